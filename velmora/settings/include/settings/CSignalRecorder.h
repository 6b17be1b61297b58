// Recording of the displayed signals: the save dialog with its folder rule and
// proposed name, then the file. A file is written whole or not at all; a
// failure is told to the user with the file and the system's reason.
#ifndef SETTINGS_CSIGNALRECORDER_H
#define SETTINGS_CSIGNALRECORDER_H

#include <ctime>
#include <functional>
#include <string>

#include "path/CDOrlixPath.h"
#include "settings/CWriteSignalSaves.h"
#include "settings/RecordTexts.h"
#include "settings/SignalRecordFormat.h"
#include "ui/FileDialog.h"

namespace ui {
class CWnd;
}

namespace velmora {

class CSignalRecorder {
 public:
  // NoSignal: nothing has reached the display to record; the user is told.
  enum class Outcome { Cancelled, Written, Failed, NoSignal };
  using Clock = std::function<std::tm()>;

  // startupResultFolder: the result folder the main window took at start-up;
  // the dialog opens there when the recording folder has gone.
  CSignalRecorder(CWriteSignalSaves& strings, const path::CDOrlixPath& pathService,
                  RecordTexts texts, std::string startupResultFolder);

  // Local time by default.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // The dialog the next recording shows (creates the start-up result folder
  // when the dialog is to open there and it is missing).
  ui::SaveFileRequest BuildRequest() const;

  // Shows the dialog; on OK keeps the chosen path and folder, writes the file
  // from source and resets the prefix. A failure shows a message box owned by
  // owner.
  Outcome ChooseRecordFile(ui::CWnd* owner, const RecordSource& source);

  // The whole file for source at the moment now.
  std::string FormatRecord(const RecordSource& source, const std::tm& now) const;

  const std::string& LastError() const { return lastError_; }
  const RecordTexts& Texts() const { return texts_; }

 private:
  CWriteSignalSaves& strings_;
  const path::CDOrlixPath& pathService_;
  RecordTexts texts_;
  std::string startupResultFolder_;
  Clock clock_;
  std::string lastError_;
};

} // namespace velmora

#endif
