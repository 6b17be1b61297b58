// "Цвета оболочки": the front panel's colours, one group per kind of widget
// with its text, background and (buttons only) pressed colour, and one group
// for the disabled text and background that every kind shares.
#ifndef SETTINGS_CPAGE2_H
#define SETTINGS_CPAGE2_H

#include <memory>
#include <vector>

#include "settings/ColourGroup.h"
#include "settings/SchemePresetButtons.h"
#include "ui/CColourSwatch.h"
#include "ui/CPropertyPage.h"
#include "ui/CStatic.h"

namespace velmora {

class CKxOscPropSheet;

class CPage2 : public ui::CPropertyPage {
 public:
  static constexpr int kTemplateId = 148;
  static constexpr int kIdDisabledGroup = 1227;
  static constexpr int kIdDisabledTextSwatch = 1225;
  static constexpr int kIdDisabledBackgroundSwatch = 1226;

  // What a swatch of this page edits: an enabled group's slot, or one of the
  // two disabled colours (disabled set, group unused).
  struct SwatchRole {
    int id;
    bool disabled;
    ColourGroup group;
    ColourSlot slot;
  };
  static const std::vector<SwatchRole>& Roles();

  explicit CPage2(CKxOscPropSheet& sheet);

  void OnInitDialog() override;
  void OnSetActive() override;

  ui::CColourSwatch& Swatch(int id);

 private:
  void ShowColours();
  void Choose(const SwatchRole& role);

  CKxOscPropSheet& sheet_;
  std::vector<std::unique_ptr<ui::CWnd>> controls_;
  SchemePresetButtons presets_;
};

} // namespace velmora

#endif
