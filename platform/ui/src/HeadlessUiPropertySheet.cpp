// The headless back end's property sheets and colour chooser: scripted users.
#include "ui/CPropertySheet.h"
#include "ui/HeadlessUi.h"

namespace ui {

void HeadlessUi::RunPropertySheet(CPropertySheet& sheet) {
  ++sheetRuns_;
  if (!sheetScripts_.empty()) {
    // Taken off the queue before it runs, so a script that opens another sheet gets the next
    // script and not itself again.
    PropertySheetScript script = std::move(sheetScripts_.front());
    sheetScripts_.pop_front();
    if (script)
      script(sheet);
    // Messages the script posted arrive before the check below, so a handler can still end the
    // sheet itself.
    DeliverPosted();
  }
  // The script is over: the user closes the sheet.
  if (!sheet.HasEnded())
    sheet.PressCancel();
}

ColourChooserAnswer HeadlessUi::ShowColourChooser(CWnd*, const ColourChooserRequest& request) {
  // The custom colours are copied before any answer is applied, so the record keeps the set as it
  // was on opening.
  ColourChooserRecord record{request.initial, request.fullOpen, request.customColours != nullptr, {}};
  if (request.customColours)
    record.customColours = *request.customColours;
  colourRecords_.push_back(record);
  if (colourAnswers_.empty())
    return {};
  const ColourScript answer = colourAnswers_.front();
  colourAnswers_.pop_front();
  if (answer.cancel)
    return {};
  // A slot outside the set stores nothing, but the colour is still returned as chosen.
  if (request.customColours && answer.customSlot >= 0 && answer.customSlot < kCustomColourCount)
    (*request.customColours)[static_cast<size_t>(answer.customSlot)] = answer.colour;
  return ColourChooserAnswer{true, answer.colour};
}

} // namespace ui
