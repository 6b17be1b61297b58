#pragma once
// The small variant that the generic invoke carries: the argument and result
// types the controls of this system use. Strings are std::wstring (one element
// per character, so Russian texts need no decoding), colours are U32
// 0x00BBGGRR, sample arrays are borrowed pointers to doubles.
#include <cstdint>
#include <string>
#include <variant>

namespace com {

enum class VarType : uint8_t { Empty, I16, I32, U8, U32, F64, Str, F64Ptr };

class Variant {
public:
  Variant() = default;
  Variant(int16_t v) : value_(v) {}
  Variant(int32_t v) : value_(v) {}
  Variant(uint8_t v) : value_(v) {}
  Variant(uint32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(std::wstring v) : value_(std::move(v)) {}
  Variant(const wchar_t* v) : value_(std::wstring(v ? v : L"")) {}
  // The caller keeps the array alive for the duration of the call.
  Variant(const double* v) : value_(v) {}

  VarType Type() const { return static_cast<VarType>(value_.index()); }
  bool IsEmpty() const { return Type() == VarType::Empty; }

  // Exact reads: the type must match, otherwise the fallback comes back.
  int16_t I16(int16_t fallback = 0) const { return Get<int16_t>(fallback); }
  int32_t I32(int32_t fallback = 0) const { return Get<int32_t>(fallback); }
  uint8_t U8(uint8_t fallback = 0) const { return Get<uint8_t>(fallback); }
  uint32_t U32(uint32_t fallback = 0) const { return Get<uint32_t>(fallback); }
  double F64(double fallback = 0.0) const { return Get<double>(fallback); }
  std::wstring Str() const {
    const auto* p = std::get_if<std::wstring>(&value_);
    return p ? *p : std::wstring();
  }
  const double* F64Ptr() const { return Get<const double*>(nullptr); }

  // Whether the value is one of the integer types (I16, I32, U8, U32).
  bool IsInteger() const {
    VarType t = Type();
    return t == VarType::I16 || t == VarType::I32 || t == VarType::U8 || t == VarType::U32;
  }
  // Any integer type widened to 64 bits; 0 for the other types.
  int64_t AsInt64() const {
    switch (Type()) {
      case VarType::I16: return std::get<int16_t>(value_);
      case VarType::I32: return std::get<int32_t>(value_);
      case VarType::U8: return std::get<uint8_t>(value_);
      case VarType::U32: return std::get<uint32_t>(value_);
      default: return 0;
    }
  }

  bool operator==(const Variant& other) const { return value_ == other.value_; }
  bool operator!=(const Variant& other) const { return !(*this == other); }

private:
  template <typename T>
  T Get(T fallback) const {
    const auto* p = std::get_if<T>(&value_);
    return p ? *p : fallback;
  }

  std::variant<std::monostate, int16_t, int32_t, uint8_t, uint32_t, double, std::wstring,
               const double*>
      value_;
};

}  // namespace com
