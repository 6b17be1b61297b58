#pragma once
// The root interface of every component object: interface lookup and
// reference counting. An object is deleted when its last reference goes.
#include <com/ComTypes.h>

namespace com {

// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
  // On success *out holds an added reference to the requested interface.
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  ~IUnknown() = default;
};

}  // namespace com
