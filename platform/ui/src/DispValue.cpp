/*
 * Reads a variant value as the wanted type, or gives nullopt. Numbers convert between integer and
 * real; text and numbers do not mix.
 */
#include "ui/DispValue.h"

#include <cmath>

namespace ui {

std::optional<int64_t> AsInteger(const DispValue& v) {
  if (auto i = std::get_if<int64_t>(&v))
    return *i;
  if (auto d = std::get_if<double>(&v)) {
    // Takes 3.0 but not 3.5, NaN or infinity. The limit lies just below the int64_t maximum, so
    // the cast cannot overflow.
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
      return static_cast<int64_t>(*d);
  }
  return std::nullopt;
}

std::optional<double> AsReal(const DispValue& v) {
  if (auto d = std::get_if<double>(&v))
    return *d;
  if (auto i = std::get_if<int64_t>(&v))
    return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<std::string> AsText(const DispValue& v) {
  if (auto s = std::get_if<std::string>(&v))
    return *s;
  return std::nullopt;
}

} // namespace ui
