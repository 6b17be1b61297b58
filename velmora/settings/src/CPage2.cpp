/*
 * Edits the shell colours of the sheet's scheme, driven by two tables: kGroups places the frames,
 * and Roles ties each swatch id to a colour group, slot and state. The constructor walks both in
 * step to build the controls. After that, clicks and redraws work from Roles: Choose writes a
 * colour and its change flag to the sheet, and ShowColours copies the scheme into the swatches.
 */
#include "settings/CPage2.h"

#include "PageLayout.h"
#include "settings/CKxOscPropSheet.h"

namespace velmora {

using page_layout::Place;

namespace {

struct GroupPlace {
  int id;
  const char* title;
  int x, y, width;
  int swatches; // how many of the roles, in order, the group holds
};

// Two rows of three groups; the last column has the longest title.
constexpr GroupPlace kGroups[] = {
    {1217, "Заголовочные кнопки", 7, 7, 82, 3},  {1221, "Кнопки", 93, 7, 82, 3},
    {1218, "Надписи", 179, 7, 94, 2},            {1219, "Поля ввода", 7, 66, 82, 2},
    {1220, "Поля выбора", 93, 66, 82, 2},        {CPage2::kIdDisabledGroup, "Неактивные элементы", 179, 66, 94, 2},
};
constexpr int kGroupHeight = 54;

const char* SlotCaption(ColourSlot s) {
  return s == ColourSlot::Text ? "Цвет текста" : s == ColourSlot::Background ? "Цвет фона" : "Цвет нажатой";
}

} // namespace

// The order must follow kGroups, whose swatch counts 3, 3, 2, 2, 2 and 2 add up to the 14 roles
// here. The two disabled roles name HeadButtons only as the group to read the shown colour from;
// Choose writes all disabled groups through SetDisabledColour.
const std::vector<CPage2::SwatchRole>& CPage2::Roles() {
  using G = ColourGroup;
  using S = ColourSlot;
  static const std::vector<SwatchRole> roles = {
      {1199, false, G::HeadButtons, S::Text}, {1200, false, G::HeadButtons, S::Background},
      {1201, false, G::HeadButtons, S::Pressed},
      {1208, false, G::Buttons, S::Text},     {1209, false, G::Buttons, S::Background},
      {1210, false, G::Buttons, S::Pressed},
      {1202, false, G::Labels, S::Text},      {1203, false, G::Labels, S::Background},
      {1204, false, G::Knobs, S::Text},       {1205, false, G::Knobs, S::Background},
      {1206, false, G::Lists, S::Text},       {1207, false, G::Lists, S::Background},
      {kIdDisabledTextSwatch, true, G::HeadButtons, S::Text},
      {kIdDisabledBackgroundSwatch, true, G::HeadButtons, S::Background},
  };
  return roles;
}

CPage2::CPage2(CKxOscPropSheet& sheet)
    : ui::CPropertyPage(&sheet, kTemplateId, "Цвета оболочки"),
      sheet_(sheet),
      controls_([this] {
        // Frames first, so the swatches lie above them.
        std::vector<std::unique_ptr<ui::CWnd>> made;
        for (const GroupPlace& g : kGroups) {
          made.push_back(std::make_unique<ui::CStatic>(this, g.id, g.title, ui::CStatic::Kind::GroupBox));
          Place(*made.back(), g.x, g.y, g.width, kGroupHeight);
        }
        // The swatches of each group follow the roles in order.
        size_t role = 0;
        // The role index runs on across groups: the second group starts at role 3, the text colour
        // of the buttons, with its swatch at x 99, y 19.
        for (const GroupPlace& g : kGroups) {
          for (int i = 0; i < g.swatches; ++i, ++role) {
            const SwatchRole& r = Roles()[role];
            // In the top row the swatches start at y 19, 33 and 47; the third ends at 58, just
            // inside the frame's lower edge at 61.
            const int y = g.y + 12 + 14 * i;
            made.push_back(std::make_unique<ui::CColourSwatch>(this, r.id));
            Place(*made.back(), g.x + 6, y, 16, 11);
            made.push_back(std::make_unique<ui::CStatic>(this, ui::IDC_STATIC, SlotCaption(r.slot)));
            Place(*made.back(), g.x + 26, y + 1, g.width - 28, 10);
          }
        }
        return made;
      }()),
      presets_(*this, 126, page_layout::kPageWidth - 14,
               [this](const COscColor& s) { sheet_.TakeScheme(s); }) {
  Place(*this, 0, 0, page_layout::kPageWidth, page_layout::kPageHeight);
  // Capturing r by reference works because it names an element of the static list in Roles, which
  // outlives the page.
  for (const SwatchRole& r : Roles())
    Swatch(r.id).SetOnClick([this, &r] { Choose(r); });
}

void CPage2::OnInitDialog() {}

void CPage2::OnSetActive() { ShowColours(); }

// The cast is unchecked and the pointer is used at once, so the id must belong to a swatch that
// the constructor has already made.
ui::CColourSwatch& CPage2::Swatch(int id) { return *static_cast<ui::CColourSwatch*>(GetDlgItem(id)); }

void CPage2::ShowColours() {
  const COscColor& s = sheet_.Scheme();
  // Slot's result is dereferenced untested, so no role may pair the pressed slot with a group that
  // lacks one.
  for (const SwatchRole& r : Roles())
    Swatch(r.id).ShowColour(*s.Slot(r.group, !r.disabled, r.slot));
}

void CPage2::Choose(const SwatchRole& role) {
  ui::CColourSwatch& swatch = Swatch(role.id);
  swatch.SetState(0); // a swatch is pressed only while it is clicked
  ui::OleColor colour = 0;
  if (!sheet_.ChooseColour(swatch, colour))
    return;
  COscColor& s = sheet_.Scheme();
  ColourChanges& changes = sheet_.Changes();
  if (!role.disabled) {
    *s.Slot(role.group, true, role.slot) = colour;
    changes.Enabled(role.group, role.slot) = true;
    return;
  }
  // One colour covers all disabled groups, so a single flag for text and one for background are
  // enough.
  s.SetDisabledColour(role.slot, colour);
  (role.slot == ColourSlot::Text ? changes.disabledText : changes.disabledBackground) = true;
}

} // namespace velmora
