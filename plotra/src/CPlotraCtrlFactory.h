#pragma once
// Class factory of the control; one static instance lives in the module.
#include <com/ClassFactory.h>

namespace plotra {

class CPlotraCtrlFactory final : public com::IClassFactory {
public:
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override;
  // The factory is static: counting only keeps the module loaded.
  uint32_t AddRef() override;
  uint32_t Release() override;
  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override;
  com::HRESULT LockServer(bool lock) override;

  static CPlotraCtrlFactory& Instance();
};

}  // namespace plotra
