/*
 * Finds the network driver's shared library at run time and fills a table of function pointers
 * from it. The first call of Get does the search and the binding; later calls reuse that outcome,
 * whether success or failure. Callers get the table only when every function was found.
 */
#include "lanclient/LanxApi.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace lanclient {
namespace {

// Asks the loader which file contains this function's own address. The result keeps its trailing
// slash, or is empty when the path is unknown or has no directory.
std::string DirectoryOfThisLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DirectoryOfThisLibrary), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* OpenLibrary(std::string* why) {
  // A named file is the sole candidate: if it fails to load, the other places are not tried. An
  // empty variable counts as unset.
  if (const char* named = std::getenv("VELMORA_LANX5716_LIBRARY"); named != nullptr && *named) {
    void* h = dlopen(named, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) *why = std::string("cannot load ") + named + ": " + dlerror();
    return h;
  }
  const std::string beside = DirectoryOfThisLibrary() + "liblanx5716.so";
  // A failure here is not reported; the message comes from the last attempt.
  if (void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  void* h = dlopen("liblanx5716.so", RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) *why = std::string("cannot load liblanx5716.so: ") + dlerror();
  return h;
}

template <typename F>
bool Bind(void* h, const char* name, F& slot, std::string* why) {
  // The slot's own type drives the cast, so nothing checks that the symbol really has that
  // signature.
  slot = reinterpret_cast<F>(dlsym(h, name));
  if (slot == nullptr) *why = std::string("liblanx5716.so lacks ") + name;
  return slot != nullptr;
}

}  // namespace

const LanxApi* LanxApi::Get(std::string* error) {
  static std::once_flag once;
  static LanxApi api;
  static bool loaded = false;
  static std::string why;
  std::call_once(once, [] {
    void* h = OpenLibrary(&why);
    if (h == nullptr) return;
    // The chain stops at the first missing function, so the message names that one. Slots bound
    // before it stay filled, which is why loaded, not the table, decides what Get returns.
    loaded = Bind(h, "LanxOpen_5716", api.Open, &why) &&
             Bind(h, "LanxClose_5716", api.Close, &why) &&
             Bind(h, "LanxGetReady_5716", api.GetReady, &why) &&
             Bind(h, "LanxGetData_5716", api.GetData, &why) &&
             Bind(h, "LanxGetInfo_5716", api.GetInfo, &why) &&
             Bind(h, "LanxPutInfo_5716", api.PutInfo, &why) &&
             Bind(h, "LanxStart_5716", api.Start, &why) &&
             Bind(h, "LanxStop_5716", api.Stop, &why) &&
             Bind(h, "LanxBuffer_5716", api.Buffer, &why) &&
             Bind(h, "LanxRemBuffer_5716", api.RemBuffer, &why) &&
             Bind(h, "LanxBufferSize_5716", api.BufferSize, &why);
  });
  if (!loaded) {
    if (error != nullptr) *error = why;
    return nullptr;
  }
  return &api;
}

}  // namespace lanclient
