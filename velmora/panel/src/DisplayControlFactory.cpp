/*
 * Creates the display control through the component registry and words the message for a failure.
 * CreateDisplayControl first points an existing registration at the given library, then creates
 * the object, registering the library and trying once more if the class or its library was not
 * found. DefaultDisplayLibraryPath looks for the library around the program's directory.
 */
#include "panel/DisplayControlFactory.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <com/Registry.h>

namespace velmora {

namespace {

com::HRESULT Create(plotra::_DPlotra** out) {
  void* obj = nullptr;
  const com::HRESULT hr =
      com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj);
  *out = hr == com::S_OK ? static_cast<plotra::_DPlotra*>(obj) : nullptr;
  return hr;
}

} // namespace

com::HRESULT CreateDisplayControl(const std::string& libraryPath, plotra::_DPlotra** out) {
  if (!out)
    return com::E_POINTER;
  // The program uses the control it ships with: an entry left by another copy
  // of the program (another build folder, say) is replaced by ours.
  com::CLSID clsid{};
  std::string registered;
  // The paths are compared as text, so libraryPath should be in the same absolute form as the
  // registry keeps. The entry is replaced only if our library can be read.
  if (com::CLSIDFromProgID(plotra::kPlotraProgId, &clsid) == com::S_OK &&
      com::LibraryOfClass(clsid, &registered) == com::S_OK && registered != libraryPath &&
      ::access(libraryPath.c_str(), R_OK) == 0)
    com::RegisterServerLibrary(libraryPath);
  com::HRESULT hr = Create(out);
  // Registering can only help with these two results; others go straight back to the caller.
  if (hr == com::REGDB_E_CLASSNOTREG || hr == com::CO_E_DLLNOTFOUND) {
    const com::HRESULT reg = com::RegisterServerLibrary(libraryPath);
    if (reg != com::S_OK)
      return reg;
    hr = Create(out);
  }
  return hr;
}

std::string DisplayControlFailure(com::HRESULT hr, const std::string& libraryPath) {
  // A registry problem is reported ahead of hr, with its own reason instead of the code.
  const std::string registry = com::RegistryFileProblem();
  if (!registry.empty())
    return "Реестр компонентов " + registry;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  if (hr == com::CO_E_DLLNOTFOUND || hr == com::CO_E_ERRORINDLL || hr == com::REGDB_E_CLASSNOTREG)
    return "Библиотека элемента отображения " + libraryPath + " (" + code + ")";
  return std::string("Элемент отображения: ") + code;
}

std::string DefaultDisplayLibraryPath(const std::string& programDirectory) {
  // The registry keeps absolute paths only.
  for (const std::string& candidate :
       {programDirectory + "../lib/libplotra.so", programDirectory + "libplotra.so"}) {
    char resolved[PATH_MAX];
    if (::realpath(candidate.c_str(), resolved))
      return resolved;
  }
  // Neither candidate exists, so the unresolved path is returned and later messages can still name
  // it.
  return programDirectory + "libplotra.so";
}

} // namespace velmora
