/*
 * Holds the colour scheme that both property pages edit, together with the record of what changed.
 * The pages call it to run the colour chooser for a swatch or to take over a whole preset.
 */
#include "settings/CKxOscPropSheet.h"

namespace velmora {

CKxOscPropSheet::CKxOscPropSheet(const COscColor& scheme, ui::CustomColours& customColours,
                                 ui::CWnd* owner)
    : ui::CPropertySheet("Свойства"),
      scheme_(scheme),
      customColours_(customColours),
      owner_(owner),
      page1_(*this),
      page2_(*this) {
  AddPage(page1_);
  AddPage(page2_);
  SetStartPage(0);
}

bool CKxOscPropSheet::ChooseColour(ui::CColourSwatch& swatch, ui::OleColor& colour) {
  ui::ColourChooserRequest request;
  request.initial = swatch.Colour();
  request.fullOpen = true;
  request.customColours = &customColours_;
  const ui::ColourChooserAnswer answer = ui::ChooseColour(owner_, request);
  // A cancelled chooser leaves swatch and colour untouched, so callers must test the result before
  // they store the colour.
  if (!answer.chosen)
    return false;
  swatch.ShowColour(answer.colour);
  colour = answer.colour;
  return true;
}

void CKxOscPropSheet::TakeScheme(const COscColor& scheme) {
  scheme_ = scheme;
  // A new scheme may differ in any colour, so all of them count as changed.
  changes_.MarkAll();
  if (ui::CPropertyPage* page = ActivePage())
    page->OnSetActive(); // the other page shows the copy when it is next activated
}

} // namespace velmora
