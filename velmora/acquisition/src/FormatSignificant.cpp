/*
 * Prints a number with two, one or no decimals depending on its size, then corrects the choice if
 * rounding carried it into the next band.
 */
#include "acquisition/FormatSignificant.h"

#include <charconv>
#include <cmath>

namespace velmora {

namespace {

int DecimalsFor(double magnitude) {
  if (magnitude < 10.0)
    return 2;
  if (magnitude < 100.0)
    return 1;
  return 0;
}

std::string PrintFixed(double x, int decimals) {
  char buf[400];
  // The longest fixed double has 309 integer digits, so the buffer cannot run out.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

} // namespace

std::string FormatSignificant(double x) {
  const int d = DecimalsFor(std::fabs(x));
  std::string text = PrintFixed(x, d);
  if (!std::isfinite(x))
    return text;
  // 9.996 first prints as "10.00"; that reads back as 10, so it is printed again as "10.0".
  double readBack = 0.0;
  const char* first = text.data();
  if (*first == '-')
    ++first;
  std::from_chars(first, text.data() + text.size(), readBack);
  const int band = DecimalsFor(std::trunc(readBack));
  if (band != d)
    text = PrintFixed(x, band);
  return text;
}

} // namespace velmora
