// Values passed to a panel control by dispatch number: nothing, an integer, a
// real or a text. Colours travel as integers (0x00BBGGRR).
#ifndef UI_DISPVALUE_H
#define UI_DISPVALUE_H

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ui {

using DispValue = std::variant<std::monostate, int64_t, double, std::string>;

enum class DispStatus {
  Ok,
  UnknownMember, // no property or method with that number
  BadArgument,   // wrong type or count of arguments, or read-only/write-only use
};

// An integer, or a real with no fraction inside the int64 range.
std::optional<int64_t> AsInteger(const DispValue& v);
// A real, or an integer.
std::optional<double> AsReal(const DispValue& v);
std::optional<std::string> AsText(const DispValue& v);

} // namespace ui

#endif
