#pragma once
// Class factory of one of the module's classes (the control, its property
// page); one static instance per class lives in the module, so counting its
// references only keeps the module loaded.
#include <com/ClassFactory.h>

#include "PlotraModule.h"

#include <new>

namespace plotra {

template <class Object>
class CStaticClassFactory final : public com::IClassFactory {
public:
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
      *out = static_cast<com::IClassFactory*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  uint32_t AddRef() override {
    ModuleLock(true);
    return 2;
  }
  uint32_t Release() override {
    ModuleLock(false);
    return 1;
  }
  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (outer) return com::CLASS_E_NOAGGREGATION;
    Object* object = new (std::nothrow) Object;
    if (!object) return com::E_OUTOFMEMORY;
    const com::HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  com::HRESULT LockServer(bool lock) override {
    ModuleLock(lock);
    return com::S_OK;
  }

  static CStaticClassFactory& Instance() {
    static CStaticClassFactory factory;
    return factory;
  }
};

}  // namespace plotra
