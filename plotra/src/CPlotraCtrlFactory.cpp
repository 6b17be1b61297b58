/*
 * Hands out new controls through one static class factory. References to the factory and
 * LockServer calls both go to ModuleLock, so each lock needs its matching unlock.
 */
#include "CPlotraCtrlFactory.h"

#include "CPlotraCtrl.h"
#include "PlotraModule.h"

#include <new>

namespace plotra {

com::HRESULT CPlotraCtrlFactory::QueryInterface(const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
    *out = static_cast<com::IClassFactory*>(this);
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

uint32_t CPlotraCtrlFactory::AddRef() {
  ModuleLock(true);
  // A fixed value, like the 1 from Release: neither is a real count.
  return 2;
}

uint32_t CPlotraCtrlFactory::Release() {
  ModuleLock(false);
  return 1;
}

com::HRESULT CPlotraCtrlFactory::CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  CPlotraCtrl* ctrl = new (std::nothrow) CPlotraCtrl;
  if (!ctrl) return com::E_OUTOFMEMORY;
  const com::HRESULT hr = ctrl->QueryInterface(iid, out);
  // Drops the creation reference. After a successful QueryInterface the caller's reference keeps
  // the control alive; after a failed one nothing does.
  ctrl->Release();
  return hr;
}

com::HRESULT CPlotraCtrlFactory::LockServer(bool lock) {
  ModuleLock(lock);
  return com::S_OK;
}

CPlotraCtrlFactory& CPlotraCtrlFactory::Instance() {
  static CPlotraCtrlFactory factory;
  return factory;
}

}  // namespace plotra
