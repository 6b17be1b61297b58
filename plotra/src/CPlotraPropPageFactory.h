#pragma once
#include <com/ClassFactory.h>

namespace plotra {

// Class factory of the page; one static instance lives in the module.
class CPlotraPropPageFactory final : public com::IClassFactory {
public:
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override;
  com::HRESULT LockServer(bool lock) override;

  static CPlotraPropPageFactory& Instance();
};

}  // namespace plotra
