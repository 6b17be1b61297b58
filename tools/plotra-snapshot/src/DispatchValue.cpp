/*
 * Converts between command-line words and variants. ParseValue tries the readings in a fixed
 * order, from the str: prefix over colour, integer and double to plain text, and the first that
 * fits the whole word wins; FormatValue turns a result back into text.
 */
#include "DispatchValue.h"

#include <com/PropertyBag.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace snapshot {

namespace {

bool AllHex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool ParseValue(const std::string& word, com::Variant* out) {
  if (word.rfind("str:", 0) == 0) {
    std::wstring text;
    if (!com::FromUtf8(word.substr(4), &text)) return false;
    *out = com::Variant(text);
    return true;
  }
  if (word.size() == 7 && word[0] == '#' && AllHex(word.substr(1))) {
    const uint32_t rgb = static_cast<uint32_t>(std::strtoul(word.c_str() + 1, nullptr, 16));
    // Swaps red and blue, as an OLE_COLOR has red in its lowest byte: #102030 becomes 0x302010.
    const uint32_t ole = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    *out = com::Variant(static_cast<int32_t>(ole));
    return true;
  }
  if (!word.empty()) {
    char* end = nullptr;
    errno = 0;
    // Base 0 also reads a leading 0 as octal, so 010 is 8; str:010 keeps the text.
    const long long n = std::strtoll(word.c_str(), &end, 0);
    if (errno == 0 && *end == '\0') {
      // 4294967295 becomes unsigned and 5000000000 a double.
      if (n >= INT32_MIN && n <= INT32_MAX) *out = com::Variant(static_cast<int32_t>(n));
      else if (n > 0 && n <= static_cast<long long>(UINT32_MAX)) *out = com::Variant(static_cast<uint32_t>(n));
      else *out = com::Variant(static_cast<double>(n));
      return true;
    }
    errno = 0;
    const double d = std::strtod(word.c_str(), &end);
    // Overflow, inf and nan fail here and end up as text.
    if (errno == 0 && *end == '\0' && std::isfinite(d)) {
      *out = com::Variant(d);
      return true;
    }
  }
  std::wstring text;
  if (!com::FromUtf8(word, &text)) return false;
  *out = com::Variant(text);
  return true;
}

std::string FormatValue(const com::Variant& v) {
  std::ostringstream s;
  switch (v.Type()) {
    case com::VarType::Empty: return "(none)";
    // 17 digits are enough to read the same double back.
    case com::VarType::F64: s.precision(17); s << v.F64(); return s.str();
    case com::VarType::Str: return com::ToUtf8(v.Str());
    case com::VarType::F64Ptr: return "(pointer)";
    default: s << v.AsInt64(); return s.str();
  }
}

}  // namespace snapshot
