// The row of built-in schemes at the foot of each colour page: a group with
// one button per scheme. Pressing one hands that scheme to the handler.
#ifndef SETTINGS_SCHEMEPRESETBUTTONS_H
#define SETTINGS_SCHEMEPRESETBUTTONS_H

#include <functional>

#include "settings/COscColor.h"
#include "ui/CPushButton.h"
#include "ui/CStatic.h"

namespace velmora {

constexpr int kIdPresetGroup = 1260;
constexpr int kIdPresetDefault = 1261;
constexpr int kIdPresetLight = 1262;

class SchemePresetButtons {
 public:
  // top is in dialog units, like the page layouts.
  SchemePresetButtons(ui::CWnd& page, int top, int width, std::function<void(const COscColor&)> onPick);

 private:
  ui::CStatic group_;
  ui::CPushButton standard_;
  ui::CPushButton light_;
};

} // namespace velmora

#endif
