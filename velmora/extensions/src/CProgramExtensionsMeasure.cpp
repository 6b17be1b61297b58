// The measurement dialog joined to the main window: its field table, mode,
// reader and display, and the panel's colours for its widgets.
#include "extensions/CProgramExtensions.h"

#include "WidgetColours.h"

#include "panel/CKxOscillographDlg.h"

namespace velmora {

static_assert(kMeasureDialogClosedMessage == kMsgMeasureClosed,
              "the dialog's close message is the one the main window releases the button on");

namespace {

MeasureDialogColours DialogColours(const PanelColourScheme& s) {
  MeasureDialogColours c;
  TakeWidgetColours(s, c);
  return c;
}

}  // namespace

bool CProgramExtensions::OpenMeasureDialog(CKxOscillographDlg& dlg) {
  if (!measureDlg_ || measureOwner_ != &dlg) {
    measureDlg_ = std::make_unique<CMeasureDlg>(dlg.MeasureFields(), dlg.MeasureMode(),
                                                dlg.MeasureReader(), dlg.Display(), &dlg);
    measureOwner_ = &dlg;
  }
  // The scheme may have changed since the last opening.
  measureDlg_->SetColours(DialogColours(dlg.Colours()));
  return measureDlg_->RunMeasureDialog();
}

CMeasureDlg* CProgramExtensions::OpenMeasureDlg() const {
  return measureDlg_ && measureDlg_->IsOpen() ? measureDlg_.get() : nullptr;
}

}  // namespace velmora
