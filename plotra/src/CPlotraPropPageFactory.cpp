/*
 * Hands out property pages through one static factory that holds no state of its own. Its
 * references and server locks all go to the module's lock count, so a client holding the factory
 * keeps the library loaded.
 */
#include "CPlotraPropPageFactory.h"

#include "CPlotraPropPage.h"
#include "PlotraModule.h"

#include <new>

namespace plotra {

com::HRESULT CPlotraPropPageFactory::QueryInterface(const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
    *out = static_cast<com::IClassFactory*>(this);
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

uint32_t CPlotraPropPageFactory::AddRef() {
  ModuleLock(true);
  // A constant, since nobody deletes the static instance and no real count exists.
  return 2;
}

uint32_t CPlotraPropPageFactory::Release() {
  ModuleLock(false);
  return 1;
}

com::HRESULT CPlotraPropPageFactory::CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  CPlotraPropPage* page = new (std::nothrow) CPlotraPropPage;
  if (!page) return com::E_OUTOFMEMORY;
  const com::HRESULT hr = page->QueryInterface(iid, out);
  // Gives up the factory's own reference: after a successful query the caller's remains, after a
  // failed one none does.
  page->Release();
  return hr;
}

com::HRESULT CPlotraPropPageFactory::LockServer(bool lock) {
  ModuleLock(lock);
  return com::S_OK;
}

CPlotraPropPageFactory& CPlotraPropPageFactory::Instance() {
  static CPlotraPropPageFactory factory;
  return factory;
}

}  // namespace plotra
