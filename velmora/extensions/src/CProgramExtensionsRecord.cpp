// Recording joined to the main window: its settings, geometry, display buffers,
// volts-per-division steps, texts, result folder and path service go to the
// recorder of velmora/settings.
#include "extensions/CProgramExtensions.h"
#include "panel/CKxOscillographDlg.h"

namespace velmora {

namespace {

RecordTexts TextsOf(const PanelTextTable& table) {
  RecordTexts t;
  const std::vector<std::string>& r = table.recording;
  // Title, date, time, channel, math channel, µs, dialog title, all files, result files.
  if (r.size() >= 9) {
    t.title = r[0];
    t.date = r[1];
    t.time = r[2];
    t.channel = r[3];
    t.mathChannel = r[4];
    t.microseconds = r[5];
    t.dialogTitle = r[6];
    t.allFiles = r[7];
    t.resultFiles = r[8];
  }
  if (table.voltageUnits.size() > 1)
    t.millivolts = table.voltageUnits[1];
  if (!table.windowTitle.empty())
    t.messageCaption = table.windowTitle;
  return t;
}

} // namespace

void CProgramExtensions::SetRecordStrings(const CWriteSignalSaves& strings) {
  recordStrings_ = strings;
  recordStringsSet_ = true;
}

void CProgramExtensions::WriteSignal(CKxOscillographDlg& dlg) {
  if (!recordStringsSet_)
    SetRecordStrings(DefaultWriteSignalSaves(dlg.Environment().resultDirectory));
  CSignalRecorder recorder(recordStrings_, dlg.PathService(), TextsOf(dlg.Texts()),
                           dlg.Environment().resultDirectory);
  if (recordClock_)
    recorder.SetClock(recordClock_);
  RecordSource source;
  source.settings = &dlg.Settings();
  source.geometry = &dlg.Geometry();
  source.buffers = &dlg.Buffers();
  for (int ch = 0; ch < kChannelCount; ++ch)
    source.voltsPerDivStep[static_cast<size_t>(ch)] =
        dlg.VoltsTable(ch).ValueAtIndex(dlg.Settings().voltsPerDivIndex[static_cast<size_t>(ch)]);
  recorder.ChooseRecordFile(&dlg, source);
}

} // namespace velmora
