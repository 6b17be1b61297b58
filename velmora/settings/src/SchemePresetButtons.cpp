/*
 * Lays out a framed pair of buttons on a page and, on a click, passes the matching ready colour
 * scheme to the callback the page supplied.
 */
#include "settings/SchemePresetButtons.h"

#include "PageLayout.h"
#include "settings/ColourPresets.h"

namespace velmora {

SchemePresetButtons::SchemePresetButtons(ui::CWnd& page, int top, int width,
                                         std::function<void(const COscColor&)> onPick)
    : group_(&page, kIdPresetGroup, "Готовые схемы", ui::CStatic::Kind::GroupBox),
      standard_(&page, kIdPresetDefault, "Стандартная"),
      light_(&page, kIdPresetLight, "Светлая (для печати)") {
  using page_layout::Place;
  Place(group_, 7, top, width, 30);
  // Takes off three gaps of 7 units, left, middle and right: a width of 266 gives (266 - 21) / 2 =
  // 122.
  const int button = (width - 21) / 2;
  Place(standard_, 14, top + 11, button, 14);
  Place(light_, 21 + button, top + 11, button, 14);
  standard_.SetOnClick([onPick] { onPick(DefaultColourScheme()); });
  light_.SetOnClick([onPick] { onPick(LightPrintColourScheme()); });
}

} // namespace velmora
