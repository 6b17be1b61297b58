/*
 * Saves or restores named settings through one set of calls: loading_ picks the direction, so the
 * same sequence of calls serves both. The typed wrappers fix the VarType and pass on to the
 * Exchange template, which either writes the value to bag_ or reads it back.
 */
#include <com/PropExchange.h>

#include <type_traits>

namespace com {

template <typename T>
void PropExchange::Exchange(const wchar_t* name, T& value, T defaultValue, VarType type) {
  if (!loading_) {
    bag_.Write(name, Variant(value));
    return;
  }
  Variant stored;
  // The type must match exactly: a name stored as I16 but asked for as I32 counts as absent, so
  // value takes the default and not a converted number.
  if (bag_.Read(name, &stored) == S_OK && stored.Type() == type) {
    if constexpr (std::is_same_v<T, std::wstring>) value = stored.Str();
    else if constexpr (std::is_same_v<T, double>) value = stored.F64();
    else value = static_cast<T>(stored.AsInt64());
  } else {
    value = defaultValue;
  }
}

void PropExchange::Version(uint32_t& version, uint32_t defaultVersion) {
  Exchange<uint32_t>(L"_Version", version, defaultVersion, VarType::U32);
}
void PropExchange::Long(const wchar_t* name, int32_t& value, int32_t defaultValue) {
  Exchange<int32_t>(name, value, defaultValue, VarType::I32);
}
void PropExchange::Short(const wchar_t* name, int16_t& value, int16_t defaultValue) {
  Exchange<int16_t>(name, value, defaultValue, VarType::I16);
}
void PropExchange::Color(const wchar_t* name, uint32_t& value, uint32_t defaultValue) {
  Exchange<uint32_t>(name, value, defaultValue, VarType::U32);
}
void PropExchange::Double(const wchar_t* name, double& value, double defaultValue) {
  Exchange<double>(name, value, defaultValue, VarType::F64);
}
void PropExchange::String(const wchar_t* name, std::wstring& value, const std::wstring& defaultValue) {
  Exchange<std::wstring>(name, value, defaultValue, VarType::Str);
}

}  // namespace com
