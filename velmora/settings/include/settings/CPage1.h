// "Цвета дисплея": the display's colours. Two lists choose which channel and
// which cursor colour their swatches show; three more swatches hold the delay
// marker, background and grid colours.
#ifndef SETTINGS_CPAGE1_H
#define SETTINGS_CPAGE1_H

#include "settings/SchemePresetButtons.h"
#include "ui/CColourSwatch.h"
#include "ui/CComboBox.h"
#include "ui/CPropertyPage.h"
#include "ui/CStatic.h"

namespace velmora {

class CKxOscPropSheet;

class CPage1 : public ui::CPropertyPage {
 public:
  static constexpr int kTemplateId = 147;
  static constexpr int kIdChannelGroup = 1248;
  static constexpr int kIdChannelList = 1231;
  static constexpr int kIdChannelSwatch = 1211;
  static constexpr int kIdMarkerGroup = 1249;
  static constexpr int kIdMarkerList = 1232;
  static constexpr int kIdMarkerSwatch = 1212;
  static constexpr int kIdDelaySwatch = 1228;
  static constexpr int kIdDelayLabel = 1250;
  static constexpr int kIdBackgroundSwatch = 1213;
  static constexpr int kIdBackgroundLabel = 1251;
  static constexpr int kIdGridSwatch = 1214;
  static constexpr int kIdGridLabel = 1252;

  explicit CPage1(CKxOscPropSheet& sheet);

  void OnInitDialog() override;
  void OnSetActive() override;

  ui::CComboBox& ChannelList() { return channelList_; }
  ui::CComboBox& MarkerList() { return markerList_; }
  ui::CColourSwatch& Swatch(int id);

 private:
  // The display colour entry a swatch shows now.
  int EntryOf(int swatchId) const;
  void ShowColours();
  void Choose(ui::CColourSwatch& swatch);

  CKxOscPropSheet& sheet_;
  ui::CStatic channelGroup_, markerGroup_;
  ui::CComboBox channelList_, markerList_;
  ui::CColourSwatch channelSwatch_, markerSwatch_, delaySwatch_, backgroundSwatch_, gridSwatch_;
  ui::CStatic delayLabel_, backgroundLabel_, gridLabel_;
  SchemePresetButtons presets_;
};

} // namespace velmora

#endif
