/*
 * Splits the setting at its last colon into path and delay, and writes the result only once both
 * are accepted.
 */
#include "ScreenshotSetting.h"

namespace velmora {

bool ParseScreenshotSetting(const std::string& text, ScreenshotSetting* out, std::string* error) {
  constexpr long kMaxDelayMs = 600000;
  ScreenshotSetting s;
  s.path = text;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    const std::string delay = text.substr(colon + 1);
    long ms = 0;
    // Six digits keep ms at 999999 or less, so the sum below cannot overflow before the range
    // check refuses 600001 and up.
    bool ok = !delay.empty() && delay.size() <= 6;
    for (char c : delay) {
      ok = ok && c >= '0' && c <= '9';
      if (ok)
        ms = ms * 10 + (c - '0');
    }
    if (!ok || ms > kMaxDelayMs) {
      *error = "the delay after ':' must be a whole number of milliseconds from 0 to 600000, not '" +
               delay + "'";
      return false;
    }
    s.delayMs = static_cast<int>(ms);
    s.path.resize(colon);
  }
  if (s.path.empty()) {
    *error = "no file name before the delay";
    return false;
  }
  *out = s;
  return true;
}

} // namespace velmora
