/*
 * Formats a value through the scale table, but when the printed number reads as zero, prints it
 * again in the unit that suits the resolution.
 */
#include "acquisition/FormatScaledRes.h"

#include <charconv>

#include "acquisition/FormatSignificant.h"

namespace velmora {

namespace {

// Text that does not parse counts as nonzero, which makes the caller keep the table's own text.
bool ReadsAsZero(const std::string& number) {
  double v = 1.0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
  return r.ec == std::errc() && v == 0.0;
}

}  // namespace

std::string FormatScaledRes(const CScaleTable& table, double x, double resolution) {
  std::string text = table.FormatScaled(x);
  if (text.empty()) return text;
  // Without a blank, find gives npos and the whole text is tested.
  const size_t blank = text.find(' ');
  if (!ReadsAsZero(text.substr(0, blank))) return text;
  const auto& factors = table.UnitFactors();
  const size_t u = static_cast<size_t>(table.UnitIndexFor(resolution));
  std::string number = FormatSignificant(x / double(factors[u]));
  // A tiny negative value would print as "-0.00"; zero has no sign on a scope.
  if (!number.empty() && number[0] == '-') number.erase(0, 1);
  return number + " " + table.UnitLabels()[u];
}

}  // namespace velmora
