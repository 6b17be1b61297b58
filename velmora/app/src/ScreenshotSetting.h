// VELMORA_SCREENSHOT=file.png[:ms]: where to save the main window and how long
// after it appears (default 2000 ms).
#ifndef APP_SCREENSHOTSETTING_H
#define APP_SCREENSHOTSETTING_H

#include <string>

namespace velmora {

struct ScreenshotSetting {
  std::string path;
  int delayMs = 2000;
};

// False with *error set for a malformed value: an empty file name, or a delay
// after the last ':' that is not a whole number of milliseconds up to 600000.
bool ParseScreenshotSetting(const std::string& text, ScreenshotSetting* out, std::string* error);

} // namespace velmora

#endif
