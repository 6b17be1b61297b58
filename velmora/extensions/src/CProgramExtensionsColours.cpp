// The colour sheet joined to the main window: its scheme, its display and its
// widget groups.
#include "extensions/CProgramExtensions.h"

#include "acquisition/ScopeSettings.h"
#include "panel/CKxOscillographDlg.h"
#include "settings/ApplyChangedColours.h"
#include "settings/CKxOscPropSheet.h"

namespace velmora {

namespace {

// Lets ApplyChangedColours reach the main window through IColourTarget. It keeps only a reference,
// so the dialog must outlive it; EditColours makes one on the stack for a single call.
class MainWindowColours final : public IColourTarget {
 public:
  explicit MainWindowColours(CKxOscillographDlg& dlg) : dlg_(dlg) {}

  plotra::_DPlotra& Display() override { return dlg_.Display(); }
  // The qualified name is needed: inside the class, the plain one would find this member, which
  // hides the free function.
  int TriggerSourceChannel() const override { return velmora::TriggerSourceChannel(dlg_.Settings()); }
  void SetGroupColour(ColourGroup group, int number, ui::OleColor colour, bool enabled) override {
    dlg_.SetGroupColour(group, number, colour, enabled);
  }
  void RefreshChannelTexts() override {
    dlg_.Captions().TriggerCaption();
    dlg_.Captions().ScaleCaption(kChannel1);
    dlg_.Captions().ScaleCaption(kChannel2);
    dlg_.MeasureReader().LabelMeasureFields();
    dlg_.MeasureReader().RefreshMeasureFields();
  }

 private:
  CKxOscillographDlg& dlg_;
};

} // namespace

void CProgramExtensions::EditColours(CKxOscillographDlg& dlg) {
  CKxOscPropSheet sheet(dlg.Colours(), customColours_, &dlg);
  // Any result but OK leaves here, before a target exists, so no colour change is applied.
  if (sheet.DoModal() != ui::IDOK)
    return;
  MainWindowColours target(dlg);
  // The edited scheme and its change record are read from the sheet after its modal run, so the
  // sheet must still exist here.
  ApplyChangedColours(sheet.Scheme(), sheet.Changes(), dlg.Colours(), target);
}

} // namespace velmora
