/*
 * Maps class and type library ids to shared libraries in a tab-separated text file and creates
 * objects from the libraries found there. Registering and unregistering go through Update, which
 * rewrites the whole file under a lock; lookups read the file afresh without that lock. Creating
 * an object runs from ProgID to CLSID, to library path, to a loaded handle, to the library's class
 * factory. Handles stay in a map shared under g_libraryMutex until CoFreeUnusedLibraries drops
 * them.
 */
#include <com/PropertyBag.h>
#include <com/Registry.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace com {

namespace {

// One line of the registry file: kind, identifier and up to three fields.
struct Record {
  std::string kind;  // "CLSID" or "TYPELIB"
  std::string id;    // the guid text
  // For a CLSID: ProgID, type name, library path, threading model, insertable flag, misc status.
  // For a TYPELIB: version, library path. Readers go by position, so new fields belong at the end.
  std::vector<std::string> fields;
};

std::string Narrow(const std::wstring& w) { return ToUtf8(w); }

// Tab and newline separate columns and records in the file, so text that holds them would break
// its layout.
bool HasControlChars(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// Creates each level in turn: /a/b makes /a, then /a/b. A level that already exists is no error.
bool MakeDirs(const std::string& dir) {
  std::string partial;
  std::stringstream ss(dir);
  std::string part;
  if (!dir.empty() && dir[0] == '/') partial = "/";
  while (std::getline(ss, part, '/')) {
    if (part.empty()) continue;
    partial += part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    partial += '/';
  }
  return true;
}

// An absent or unreadable file gives an empty list, the same as no registrations. Empty columns in
// the middle of a line are kept, so the later fields hold their positions.
std::vector<Record> ReadRecords(const std::string& path) {
  std::vector<Record> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // Lines that do not parse are skipped: a damaged entry only hides itself.
    if (cols.size() < 2 || (cols[0] != "CLSID" && cols[0] != "TYPELIB")) continue;
    Record r{cols[0], cols[1], {cols.begin() + 2, cols.end()}};
    records.push_back(std::move(r));
  }
  return records;
}

bool WriteRecords(const std::string& path, const std::vector<Record>& records) {
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    for (const auto& r : records) {
      out << r.kind << '\t' << r.id;
      for (const auto& f : r.fields) out << '\t' << f;
      out << '\n';
    }
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  // Readers take no lock; the rename lets them see either the old file or the new one, not a
  // half-written one.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// Serialises read-modify-write of the file between processes.
class FileLock {
public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  bool Held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

// Replaces (or with an empty record, removes) the record of kind and id.
HRESULT Update(const std::string& kind, const std::string& id, const Record* replacement) {
  const std::string dir = RegistryDirectory();
  if (dir.empty() || !MakeDirs(dir)) return STG_E_WRITEFAULT;
  const std::string path = RegistryFilePath();
  // The lock sits on a file of its own because WriteRecords replaces the registry file by a
  // rename, and a lock on the old file wouldn't hold back a process that opens the new one. It
  // must be taken before ReadRecords, or a change made by another process in between would be
  // lost.
  FileLock lock(path + ".lock");
  if (!lock.Held()) return STG_E_WRITEFAULT;
  std::vector<Record> records = ReadRecords(path);
  std::vector<Record> kept;
  for (auto& r : records)
    if (!(r.kind == kind && r.id == id)) kept.push_back(std::move(r));
  // A replaced record moves to the end of the file. Removing one that doesn't exist still returns
  // S_OK.
  if (replacement) kept.push_back(*replacement);
  return WriteRecords(path, kept) ? S_OK : STG_E_WRITEFAULT;
}

// The result points into records, so the list must outlive it.
const Record* Find(const std::vector<Record>& records, const std::string& kind, const std::string& id) {
  for (const auto& r : records)
    if (r.kind == kind && r.id == id) return &r;
  return nullptr;
}

// Libraries loaded by CoGetClassObject, kept until CoFreeUnusedLibraries.
std::mutex g_libraryMutex;
// Built on first use; callers hold g_libraryMutex for as long as they use the map.
std::map<std::string, void*>& LoadedLibraries() {
  static std::map<std::string, void*> libraries;
  return libraries;
}

// Opens a path once and then hands out the stored handle, so the one dlclose in
// CoFreeUnusedLibraries balances it.
HRESULT LoadLibraryHandle(const std::string& path, void** handle) {
  std::lock_guard<std::mutex> guard(g_libraryMutex);
  auto& libs = LoadedLibraries();
  auto it = libs.find(path);
  if (it != libs.end()) {
    *handle = it->second;
    return S_OK;
  }
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return CO_E_DLLNOTFOUND;
  libs[path] = h;
  *handle = h;
  return S_OK;
}

HRESULT RunEntry(const std::string& path, const char* entry) {
  if (path.empty() || path[0] != '/') return E_INVALIDARG;
  // dlopen counts references, so this open and its dlclose leave a handle held in LoadedLibraries
  // usable.
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<DllRegisterServerFn>(::dlsym(h, entry));
  HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
  ::dlclose(h);
  return hr;
}

}  // namespace

std::string RegistryDirectory() {
  // An empty variable counts as unset, and XDG_CONFIG_HOME must also be an absolute path. An empty
  // result means that no folder is known, which makes Update fail.
  if (const char* dir = std::getenv("VELMORA_COM_REGISTRY_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
    return std::string(xdg) + "/Tessarin";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/Tessarin";
  return std::string();
}

std::string RegistryFileProblem() {
  const std::string path = RegistryFilePath();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? std::string() : path + ": " + std::strerror(errno);
  if (S_ISDIR(st.st_mode))
    return path + ": " + std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode))
    return path + ": not a regular file";
  // Opening comes after the type checks: a directory opens for reading without an error, and
  // opening a FIFO could block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return path + ": " + std::strerror(errno);
  ::close(fd);
  return std::string();
}

std::string RegistryFilePath() {
  const std::string dir = RegistryDirectory();
  return dir.empty() ? std::string() : dir + "/com-registry";
}

HRESULT RegisterClassObject(const CLSID& clsid, const std::wstring& progId, const std::wstring& typeName,
                            const std::string& libraryPath, const ClassAttributes& attributes) {
  const std::string prog = Narrow(progId);
  const std::string type = Narrow(typeName);
  const std::string threading = Narrow(attributes.threadingModel);
  // The type name may be empty, the ProgID may not.
  if (prog.empty() || HasControlChars(prog) || HasControlChars(type) || libraryPath.empty() ||
      libraryPath[0] != '/' || HasControlChars(libraryPath) || HasControlChars(threading))
    return E_INVALIDARG;
  const std::string id = Narrow(GuidToString(clsid));
  // A ProgID names one class: drop a stale entry of another class first.
  CLSID previous;
  if (CLSIDFromProgID(progId, &previous) == S_OK && previous != clsid) {
    HRESULT hr = Update("CLSID", Narrow(GuidToString(previous)), nullptr);
    if (Failed(hr)) return hr;
  }
  Record r{"CLSID", id,
           {prog, type, libraryPath, threading, attributes.insertable ? "1" : "0",
            std::to_string(attributes.miscStatus)}};
  return Update("CLSID", id, &r);
}

HRESULT UnregisterClassObject(const CLSID& clsid) {
  return Update("CLSID", Narrow(GuidToString(clsid)), nullptr);
}

HRESULT RegisterTypeLib(const Guid& libid, uint16_t major, uint16_t minor, const std::string& libraryPath) {
  if (libraryPath.empty() || libraryPath[0] != '/' || HasControlChars(libraryPath)) return E_INVALIDARG;
  const std::string id = Narrow(GuidToString(libid));
  Record r{"TYPELIB", id, {std::to_string(major) + "." + std::to_string(minor), libraryPath}};
  return Update("TYPELIB", id, &r);
}

HRESULT UnregisterTypeLib(const Guid& libid) {
  return Update("TYPELIB", Narrow(GuidToString(libid)), nullptr);
}

HRESULT CLSIDFromProgID(const std::wstring& progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  const std::string prog = Narrow(progId);
  for (const auto& r : ReadRecords(RegistryFilePath())) {
    // A record whose id isn't a valid GUID is passed over, and the search goes on.
    if (r.kind == "CLSID" && !r.fields.empty() && r.fields[0] == prog) {
      std::wstring wid;
      if (FromUtf8(r.id, &wid) && GuidFromString(wid, clsid)) return S_OK;
    }
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT LibraryOfClass(const CLSID& clsid, std::string* libraryPath) {
  if (!libraryPath) return E_POINTER;
  auto records = ReadRecords(RegistryFilePath());
  const Record* r = Find(records, "CLSID", Narrow(GuidToString(clsid)));
  // The file can hold short or edited lines, so the path is checked again before it is handed out
  // for loading.
  if (!r || r->fields.size() < 3 || r->fields[2].empty() || r->fields[2][0] != '/') return REGDB_E_CLASSNOTREG;
  *libraryPath = r->fields[2];
  return S_OK;
}

HRESULT AttributesOfClass(const CLSID& clsid, ClassAttributes* attributes) {
  if (!attributes) return E_POINTER;
  auto records = ReadRecords(RegistryFilePath());
  const Record* r = Find(records, "CLSID", Narrow(GuidToString(clsid)));
  if (!r) return REGDB_E_CLASSNOTREG;
  ClassAttributes a;
  // Cleared so that a record without a threading model field reports none, and not the value
  // ClassAttributes starts with.
  a.threadingModel.clear();
  if (r->fields.size() > 3 && !FromUtf8(r->fields[3], &a.threadingModel)) a.threadingModel.clear();
  a.insertable = r->fields.size() > 4 && r->fields[4] == "1";
  // strtoul gives 0 for text that isn't a number; a missing field keeps the initial value.
  if (r->fields.size() > 5) a.miscStatus = static_cast<uint32_t>(std::strtoul(r->fields[5].c_str(), nullptr, 10));
  *attributes = a;
  return S_OK;
}

bool IsTypeLibRegistered(const Guid& libid) {
  auto records = ReadRecords(RegistryFilePath());
  return Find(records, "TYPELIB", Narrow(GuidToString(libid))) != nullptr;
}

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string path;
  HRESULT hr = LibraryOfClass(clsid, &path);
  if (Failed(hr)) return hr;
  void* handle = nullptr;
  hr = LoadLibraryHandle(path, &handle);
  if (Failed(hr)) return hr;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  // iid names the interface wanted from the class object, not from the objects it creates;
  // CoCreateInstance passes IID_IClassFactory here.
  return getClassObject(&clsid, &iid, out);
}

HRESULT CoCreateInstance(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  // A library could report success and yet leave the pointer null.
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  return hr;
}

HRESULT CoCreateInstance(const std::wstring& progId, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (Failed(hr)) return hr;
  return CoCreateInstance(clsid, iid, out);
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> guard(g_libraryMutex);
  auto& libs = LoadedLibraries();
  for (auto it = libs.begin(); it != libs.end();) {
    // A library without DllCanUnloadNow stays loaded, since nothing tells whether its objects are
    // still in use. The entry runs with g_libraryMutex held, so it must not call back into
    // CoGetClassObject.
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(it->second, "DllCanUnloadNow"));
    if (canUnload && canUnload() == S_OK) {
      ::dlclose(it->second);
      // erase returns the next entry, so the loop doesn't step on from a removed one.
      it = libs.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT RegisterServerLibrary(const std::string& libraryPath) { return RunEntry(libraryPath, "DllRegisterServer"); }
HRESULT UnregisterServerLibrary(const std::string& libraryPath) {
  return RunEntry(libraryPath, "DllUnregisterServer");
}

}  // namespace com
