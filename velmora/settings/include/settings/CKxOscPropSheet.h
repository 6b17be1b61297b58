// The colour sheet: "Свойства" with the display colours and the panel colours
// on two pages, both working on the sheet's copy of the scheme. OK leaves the
// copy and its change flags for the caller to apply; Cancel leaves nothing.
#ifndef SETTINGS_CKXOSCPROPSHEET_H
#define SETTINGS_CKXOSCPROPSHEET_H

#include "settings/COscColor.h"
#include "settings/CPage1.h"
#include "settings/CPage2.h"
#include "settings/ColourChanges.h"
#include "ui/CColourSwatch.h"
#include "ui/CPropertySheet.h"
#include "ui/ColourChooser.h"

namespace velmora {

class CKxOscPropSheet : public ui::CPropertySheet {
 public:
  // customColours is the run's one set for the colour chooser; owner is the
  // window the chooser belongs to (may be null).
  CKxOscPropSheet(const COscColor& scheme, ui::CustomColours& customColours, ui::CWnd* owner = nullptr);

  COscColor& Scheme() { return scheme_; }
  const COscColor& Scheme() const { return scheme_; }
  ColourChanges& Changes() { return changes_; }
  const ColourChanges& Changes() const { return changes_; }
  CPage1& DisplayPage() { return page1_; }
  CPage2& ShellPage() { return page2_; }

  // The colour chooser for a swatch, starting at its colour: on OK the swatch
  // shows the choice, which is returned in colour.
  bool ChooseColour(ui::CColourSwatch& swatch, ui::OleColor& colour);
  // A built-in scheme replaces the copy, every colour marked changed.
  void TakeScheme(const COscColor& scheme);

 private:
  COscColor scheme_;
  ColourChanges changes_;
  ui::CustomColours& customColours_;
  ui::CWnd* owner_;
  CPage1 page1_;
  CPage2 page2_;
};

} // namespace velmora

#endif
