/*
 * Edits the display colours of the sheet's scheme: two lists pick a channel and a cursor kind, and
 * five swatches show the matching colours. A click asks the sheet for a colour and, if one is
 * chosen, stores it at the index that EntryOf gives. A list change or page activation reads the
 * scheme into the swatches again, so the page keeps no scheme of its own.
 */
#include "settings/CPage1.h"

#include "PageLayout.h"
#include "settings/CKxOscPropSheet.h"

namespace velmora {

using page_layout::Place;

CPage1::CPage1(CKxOscPropSheet& sheet)
    : ui::CPropertyPage(&sheet, kTemplateId, "Цвета дисплея"),
      sheet_(sheet),
      channelGroup_(this, kIdChannelGroup, "Канал", ui::CStatic::Kind::GroupBox),
      markerGroup_(this, kIdMarkerGroup, "Курсоры", ui::CStatic::Kind::GroupBox),
      channelList_(this, kIdChannelList),
      markerList_(this, kIdMarkerList),
      channelSwatch_(this, kIdChannelSwatch),
      markerSwatch_(this, kIdMarkerSwatch),
      delaySwatch_(this, kIdDelaySwatch),
      backgroundSwatch_(this, kIdBackgroundSwatch),
      gridSwatch_(this, kIdGridSwatch),
      delayLabel_(this, kIdDelayLabel, "Цвет маркера задержки"),
      backgroundLabel_(this, kIdBackgroundLabel, "Цвет фона"),
      gridLabel_(this, kIdGridLabel, "Цвет сетки"),
      presets_(*this, 126, page_layout::kPageWidth - 14,
               [this](const COscColor& s) { sheet_.TakeScheme(s); }) {
  Place(*this, 0, 0, page_layout::kPageWidth, page_layout::kPageHeight);
  Place(channelGroup_, 7, 7, 110, 36);
  Place(channelList_, 14, 20, 58, 14);
  Place(channelSwatch_, 80, 20, 28, 14);
  Place(markerGroup_, 125, 7, 148, 36);
  Place(markerList_, 132, 20, 96, 14);
  Place(markerSwatch_, 236, 20, 28, 14);
  int y = 54;
  // Rows lie 22 units apart, at y 54, 76 and 98, and each label starts 3 units below the top of
  // its swatch.
  for (auto [swatch, label] : {std::pair{&delaySwatch_, &delayLabel_}, std::pair{&backgroundSwatch_, &backgroundLabel_},
                               std::pair{&gridSwatch_, &gridLabel_}}) {
    Place(*swatch, 14, y, 28, 14);
    Place(*label, 50, y + 3, 150, 10);
    y += 22;
  }
  channelList_.SetOnSelChange([this] { ShowColours(); });
  markerList_.SetOnSelChange([this] { ShowColours(); });
  // The pointer s is captured by value, because the loop variable is gone by the time the handler
  // runs.
  for (ui::CColourSwatch* s : {&channelSwatch_, &markerSwatch_, &delaySwatch_, &backgroundSwatch_, &gridSwatch_})
    s->SetOnClick([this, s] { Choose(*s); });
}

void CPage1::OnInitDialog() {
  // Emptying the list first keeps the items from doubling if the dialog is initialised again.
  channelList_.ResetContent();
  for (const char* item : {" Матем", "1", "2"})
    channelList_.AddString(item);
  channelList_.SetCurSel(1);
  markerList_.ResetContent();
  for (const char* item : {"Вертикальные", "Горизонтальные"})
    markerList_.AddString(item);
  markerList_.SetCurSel(0);
}

void CPage1::OnSetActive() { ShowColours(); }

ui::CColourSwatch& CPage1::Swatch(int id) {
  switch (id) {
  case kIdChannelSwatch: return channelSwatch_;
  case kIdMarkerSwatch: return markerSwatch_;
  case kIdDelaySwatch: return delaySwatch_;
  case kIdBackgroundSwatch: return backgroundSwatch_;
  default: return gridSwatch_;
  }
}

// Maps a swatch to its index in the display colours. The channel list's row is itself that index,
// so the item order must match the display entries; with no row selected, channel 1 is used. For
// the cursors, row 1 gives kDispMarkerY and every other row, or none, kDispMarkerX.
int CPage1::EntryOf(int swatchId) const {
  switch (swatchId) {
  case kIdChannelSwatch: return channelList_.GetCurSel() < 0 ? kDispChannel1 : channelList_.GetCurSel();
  case kIdMarkerSwatch: return markerList_.GetCurSel() == 1 ? kDispMarkerY : kDispMarkerX;
  case kIdDelaySwatch: return kDispDelay;
  case kIdBackgroundSwatch: return kDispBackground;
  default: return kDispGrid;
  }
}

void CPage1::ShowColours() {
  for (int id : {kIdChannelSwatch, kIdMarkerSwatch, kIdDelaySwatch, kIdBackgroundSwatch, kIdGridSwatch})
    Swatch(id).ShowColour(sheet_.Scheme().display[static_cast<size_t>(EntryOf(id))]);
}

void CPage1::Choose(ui::CColourSwatch& swatch) {
  swatch.SetState(0); // a swatch is pressed only while it is clicked
  ui::OleColor colour = 0;
  if (!sheet_.ChooseColour(swatch, colour))
    return;
  // Colour and flag share one index. The flag is set even if the chosen colour equals the old one.
  const auto entry = static_cast<size_t>(EntryOf(swatch.GetDlgCtrlID()));
  sheet_.Scheme().display[entry] = colour;
  sheet_.Changes().display[entry] = true;
}

} // namespace velmora
