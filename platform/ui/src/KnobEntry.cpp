/*
 * Builds a signed decimal number one typed character at a time and turns numbers back into text
 * with an explicit sign. Typing and deleting change one shared text, which is parsed only when its
 * value is asked for. A character that would not fit is refused and leaves the text as it was.
 */
#include "ui/KnobEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui {

// The digits count both sides of the point: (4, 2) leaves two before it. At least one integer
// digit remains, so (2, 2) still takes one.
KnobEntry::KnobEntry(int digits, int decimals)
    : integerDigits_(std::max(1, digits - std::max(0, decimals))), decimals_(std::max(0, decimals)) {}

bool KnobEntry::Type(char c) {
  if (c == ',')
    c = '.';
  const size_t point = text_.find('.');
  const size_t signLen = (!text_.empty() && (text_[0] == '-' || text_[0] == '+')) ? 1 : 0;
  if (c == '-' || c == '+') {
    if (!text_.empty())
      return false;
    text_ += c;
    return true;
  }
  if (c == '.') {
    if (point != std::string::npos || decimals_ == 0)
      return false;
    text_ += c;
    return true;
  }
  if (c < '0' || c > '9')
    return false;
  if (point == std::string::npos) {
    if (static_cast<int>(text_.size() - signLen) >= integerDigits_)
      return false;
  } else if (static_cast<int>(text_.size() - point - 1) >= decimals_) {
    return false;
  }
  text_ += c;
  return true;
}

void KnobEntry::Backspace() {
  if (!text_.empty())
    text_.pop_back();
}

std::optional<float> KnobEntry::Value() const {
  // Without a digit, as in "-" or "-.", strtod would give 0, which could not be told from a typed
  // zero.
  if (text_.find_first_of("0123456789") == std::string::npos)
    return std::nullopt;
  return static_cast<float>(std::strtod(text_.c_str(), nullptr));
}

std::string FormatKnobValue(float value, int decimals) {
  decimals = std::max(0, decimals);
  char buf[64];
  const double scale = std::pow(10.0, decimals);
  const double v = std::round(static_cast<double>(value) * scale) / scale;
  // Rounding -0.0001 to two decimals gives -0.0. That equals 0.0 and is replaced by it, so the
  // text is "+0.00" and not "-0.00".
  std::snprintf(buf, sizeof buf, "%+.*f", decimals, v == 0.0 ? 0.0 : v);
  std::string s(buf);
  for (char& ch : s)
    if (ch == ',')
      ch = '.';
  return s;
}

} // namespace ui
