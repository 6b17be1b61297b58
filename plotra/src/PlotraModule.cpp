// Module object and the four exported entry points of libplotra.so.
#include "PlotraModule.h"

#include "CPlotraCtrl.h"
#include "CPlotraPropPage.h"
#include "CStaticClassFactory.h"
#include "PlotraResources.h"

#include <com/Registry.h>
#include <plotra/DPlotra.h>

#include <atomic>
#include <dlfcn.h>
#include <string>

namespace plotra {

namespace {
// Objects and locks are counted apart, and both counts must be zero before the library may go.
std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

// The file this module was loaded from.
std::string ModulePath() {
  Dl_info info{};
  // dladdr finds the library that contains a given address, so a function of this module leads to
  // the module's own file.
  if (::dladdr(reinterpret_cast<void*>(&ModuleCanUnload), &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  // Makes the path absolute and free of symbolic links, so that what gets registered does not
  // depend on the current directory. If that fails, the loader's name is used as it stands.
  if (::realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}
}  // namespace

void ModuleObjectCreated() { ++g_objects; }
void ModuleObjectDestroyed() { --g_objects; }
// Calls must come in pairs. A surplus false would take the count below zero, and that blocks
// unloading just as a held lock does.
void ModuleLock(bool lock) { g_locks += lock ? 1 : -1; }
bool ModuleCanUnload() { return g_objects == 0 && g_locks == 0; }

}  // namespace plotra

COM_EXPORT com::HRESULT DllGetClassObject(const com::CLSID* clsid, const com::IID* iid, void** out) {
  if (!clsid || !iid || !out) return com::E_POINTER;
  *out = nullptr;
  // The factory's QueryInterface takes a module lock when it succeeds, so DllCanUnloadNow answers
  // S_FALSE until the client releases the factory. For an unsupported interface the out pointer
  // stays null.
  if (*clsid == plotra::CLSID_Plotra) return plotra::CStaticClassFactory<plotra::CPlotraCtrl>::Instance().QueryInterface(*iid, out);
  if (*clsid == plotra::CLSID_PlotraPropPage)
    return plotra::CStaticClassFactory<plotra::CPlotraPropPage>::Instance().QueryInterface(*iid, out);
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

COM_EXPORT com::HRESULT DllCanUnloadNow() { return plotra::ModuleCanUnload() ? com::S_OK : com::S_FALSE; }

// Works in the order type library, control, property page and stops at the first failure, whose
// code tells which kind of step failed. Steps already done stay registered.
COM_EXPORT com::HRESULT DllRegisterServer() {
  const std::string path = plotra::ModulePath();
  if (com::RegisterTypeLib(plotra::LIBID_PlotraLib, 1, 0, path) != com::S_OK) return com::SELFREG_E_TYPELIB;
  com::ClassAttributes attributes;  // insertable, apartment threading
  attributes.insertable = true;
  // Activate when visible, set client site first, inside-out, can't link inside, recompose on resize.
  attributes.miscStatus = 131473;
  if (com::RegisterClassObject(plotra::CLSID_Plotra, plotra::kPlotraProgId,
                              plotra::LoadResourceString(plotra::kIdsPlotra), path, attributes) != com::S_OK)
    return com::SELFREG_E_CLASS;
  // The property page beside the control, under its page name.
  if (com::RegisterClassObject(plotra::CLSID_PlotraPropPage, plotra::kPlotraPropPageProgId,
                              plotra::LoadResourceString(plotra::kIdsPlotraPpg), path) != com::S_OK)
    return com::SELFREG_E_CLASS;
  return com::S_OK;
}

// Stops at the first failure too, so a type library that cannot be unregistered leaves both
// classes registered.
COM_EXPORT com::HRESULT DllUnregisterServer() {
  if (com::UnregisterTypeLib(plotra::LIBID_PlotraLib) != com::S_OK) return com::SELFREG_E_TYPELIB;
  if (com::UnregisterClassObject(plotra::CLSID_Plotra) != com::S_OK) return com::SELFREG_E_CLASS;
  if (com::UnregisterClassObject(plotra::CLSID_PlotraPropPage) != com::S_OK) return com::SELFREG_E_CLASS;
  return com::S_OK;
}
