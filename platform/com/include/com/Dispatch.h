#pragma once
// Late-bound access to an object: members are reached by dispatch id, with
// arguments and result carried as Variant. Arguments are passed left to right
// (args[0] is the first argument of the member's signature).
#include <com/Unknown.h>
#include <com/Variant.h>

#include <cstddef>
#include <string>

namespace com {

// {00020400-0000-0000-C000-000000000046}
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

enum class InvokeKind : uint8_t {
  Method = 1,
  PropertyGet = 2,
  PropertyPut = 4,
};

class IDispatch : public IUnknown {
public:
  // Integer arguments are converted between the integer types when the value
  // fits (DISP_E_OVERFLOW otherwise); doubles, strings and pointers must have
  // their own type (DISP_E_TYPEMISMATCH). A wrong count gives
  // DISP_E_BADPARAMCOUNT, an unknown id or kind DISP_E_MEMBERNOTFOUND.
  // result may be null when the caller does not want it.
  virtual HRESULT Invoke(DISPID id, InvokeKind kind, const Variant* args, size_t argCount,
                         Variant* result) = 0;
  // The dispatch id of a member by its name (case sensitive).
  virtual HRESULT GetIDOfName(const std::wstring& name, DISPID* id) = 0;

protected:
  ~IDispatch() = default;
};

}  // namespace com
