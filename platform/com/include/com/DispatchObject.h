#pragma once
// The reference counting and QueryInterface every plain dispatch object needs
// (event sinks, small served objects): it answers IUnknown and IDispatch, starts
// with one reference held by its creator and deletes itself when the last one
// goes. A derived class supplies Invoke and GetIDOfName.
#include <com/Dispatch.h>

#include <atomic>
#include <cstdint>

namespace com {

class DispatchObject : public IDispatch {
public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    const uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

protected:
  DispatchObject() = default;
  virtual ~DispatchObject() = default;

private:
  std::atomic<uint32_t> refs_{1};
};

}  // namespace com
