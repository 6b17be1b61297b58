#pragma once
// The class registry: maps ProgIDs and class ids to the shared library that
// serves them, and creates objects from it.
//
// The registry is a text file "com-registry" in the user's configuration
// folder: $VELMORA_COM_REGISTRY_DIR when set (tests point it at a temporary
// folder), else $XDG_CONFIG_HOME/Tessarin, else ~/.config/Tessarin. Lines:
//   CLSID <tab> {guid} <tab> progid <tab> type name <tab> /library.so <tab> threading <tab> 0|1 insertable <tab> misc status
//   TYPELIB <tab> {guid} <tab> major.minor <tab> /library.so
#include <com/ClassFactory.h>

#include <string>

namespace com {

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in upper case, and its parse.
std::wstring GuidToString(const Guid& guid);
bool GuidFromString(const std::wstring& text, Guid* guid);

// Folder and file of the registry as they are resolved now.
std::string RegistryDirectory();
std::string RegistryFilePath();
// Why the registry file cannot be used, as "<path>: <reason>" (a directory or
// anything else in its place, a file that cannot be read); empty when it is
// absent or a readable file.
std::string RegistryFileProblem();

// What a class records besides its ProgID, type name and library.
struct ClassAttributes {
  std::wstring threadingModel = L"Apartment";
  bool insertable = false;
  uint32_t miscStatus = 0;  // the control's miscellaneous status bits
};

// Registration records, written by a library's DllRegisterServer. The library
// path must be absolute. S_OK on success, E_INVALIDARG for bad arguments,
// STG_E_WRITEFAULT when the file cannot be written.
HRESULT RegisterClassObject(const CLSID& clsid, const std::wstring& progId,
                            const std::wstring& typeName, const std::string& libraryPath,
                            const ClassAttributes& attributes = ClassAttributes());
// The attributes a class was registered with.
HRESULT AttributesOfClass(const CLSID& clsid, ClassAttributes* attributes);
HRESULT UnregisterClassObject(const CLSID& clsid);
HRESULT RegisterTypeLib(const Guid& libid, uint16_t major, uint16_t minor,
                        const std::string& libraryPath);
HRESULT UnregisterTypeLib(const Guid& libid);

// Look-ups: REGDB_E_CLASSNOTREG when absent.
HRESULT CLSIDFromProgID(const std::wstring& progId, CLSID* clsid);
HRESULT LibraryOfClass(const CLSID& clsid, std::string* libraryPath);
bool IsTypeLibRegistered(const Guid& libid);

// Loads the class's library (once per process), asks its DllGetClassObject
// for the factory and creates an object. CO_E_DLLNOTFOUND when the library
// cannot be loaded, CO_E_ERRORINDLL when it lacks the entry point.
HRESULT CoCreateInstance(const CLSID& clsid, const IID& iid, void** out);
HRESULT CoCreateInstance(const std::wstring& progId, const IID& iid, void** out);
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out);

// Unloads every loaded library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// Runs a library's DllRegisterServer or DllUnregisterServer by file path.
HRESULT RegisterServerLibrary(const std::string& libraryPath);
HRESULT UnregisterServerLibrary(const std::string& libraryPath);

}  // namespace com
