/*
 * Asks the user for a file and writes the captured signal to it as text. ChooseRecordFile first
 * makes sure there are points to record, then shows the dialog described by BuildRequest, formats
 * header and data, and passes the text to ReplaceFile. The chosen path and folder are kept in
 * strings_, so the next dialog starts from them.
 */
#include "settings/CSignalRecorder.h"

#include "settings/ReplaceFile.h"
#include "ui/UiBackend.h"

namespace velmora {

namespace {

// The initial value of clock_, which supplies the time for the record header.
std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  ::localtime_r(&t, &now);
  return now;
}

// Keeps the slash: "/a/b.dtu" gives "/a/", and a path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

CSignalRecorder::CSignalRecorder(CWriteSignalSaves& strings, const path::CDOrlixPath& pathService,
                                 RecordTexts texts, std::string startupResultFolder)
    : strings_(strings), pathService_(pathService), texts_(std::move(texts)),
      startupResultFolder_(std::move(startupResultFolder)), clock_(LocalNow) {}

ui::SaveFileRequest CSignalRecorder::BuildRequest() const {
  // The remembered folder counts only while it exists; otherwise the startup result folder takes
  // its place.
  std::string folder = strings_.folder;
  if (!IsFolder(folder)) {
    folder = startupResultFolder_;
    // A first recording just works: the default result folder is made.
    if (!folder.empty() && !IsFolder(folder))
      MakeFolders(folder);
  }
  folder = path::WithTrailingSlash(folder);
  ui::SaveFileRequest r;
  r.title = texts_.dialogTitle;
  r.initialFolder = folder;
  // Pairs of label and pattern, each part closed by a bar, with one more bar at the end of the
  // list.
  r.filter = texts_.resultFiles + "(*.dtu)|*.dtu|" + texts_.allFiles + "(*.*)|*.*|";
  r.proposedName = pathService_.ProposeFileName(folder, strings_.prefix, kRecordExtension);
  r.defaultExtension = "dtu";
  r.flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT | ui::OFN_PATHMUSTEXIST | ui::OFN_EXPLORER;
  return r;
}

std::string CSignalRecorder::FormatRecord(const RecordSource& source, const std::tm& now) const {
  std::string out = FormatRecordHeader(texts_, *source.settings, now);
  AppendRecordData(out, source, RecordedChannels(*source.settings));
  return out;
}

CSignalRecorder::Outcome CSignalRecorder::ChooseRecordFile(ui::CWnd* owner,
                                                           const RecordSource& source) {
  // Cleared first, so that an earlier failure's text does not linger after a later success or
  // cancel.
  lastError_.clear();
  ui::UiBackend* backend = ui::CurrentBackend();
  // A file of zeros would pass for a flat 0 V input.
  if (PointsToRecord(*source.geometry, *source.buffers).count == 0) {
    if (backend)
      backend->ShowMessageBox(owner, texts_.noSignal, texts_.messageCaption,
                              ui::MB_OK | ui::MB_ICONWARNING);
    return Outcome::NoSignal;
  }
  const ui::SaveFileAnswer answer =
      backend ? backend->ShowSaveFileDialog(owner, BuildRequest()) : ui::SaveFileAnswer{};
  if (!answer.accepted || answer.path.empty())
    return Outcome::Cancelled;
  // Kept before writing, so a failed write still remembers the user's choice, while a cancelled
  // dialog changes nothing.
  strings_.lastFilePath = answer.path;
  strings_.folder = FolderOf(answer.path);
  const bool written = ReplaceFile(answer.path, FormatRecord(source, clock_()), &lastError_);
  // Goes back to the default after every attempt, written or not, so a different prefix shapes the
  // proposed name only until then.
  strings_.prefix = kRecordPrefix;
  if (written)
    return Outcome::Written;
  // Said out loud: a recording the user believes made but is not there is worse
  // than the interruption.
  if (backend)
    backend->ShowMessageBox(owner,
                            "Не удалось записать сигнал в файл\n" + answer.path + "\n" + lastError_,
                            texts_.messageCaption, ui::MB_OK | ui::MB_ICONERROR);
  return Outcome::Failed;
}

} // namespace velmora
