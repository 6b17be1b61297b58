// The headless save-file dialog: scripted answers with the questions a real
// dialog asks (replace an existing file, a folder that is not there).
#include <sys/stat.h>

#include "ui/HeadlessUi.h"

namespace ui {

namespace {

// An empty path counts as the current directory, because a name without any slash leaves an empty
// folder part in ShowSaveFileDialog.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// Each scripted step is used up, accepted or not. A refused step moves on to the next one, and
// running out of steps counts as cancelling.
SaveFileAnswer HeadlessUi::ShowSaveFileDialog(CWnd*, const SaveFileRequest& request) {
  fileRequests_.push_back(request);
  while (!fileAnswers_.empty()) {
    const SaveFileScript step = fileAnswers_.front();
    fileAnswers_.pop_front();
    if (step.cancel)
      return {};
    const std::string path =
        ResolveChosenPath(step.name, request.initialFolder, request.defaultExtension);
    // An empty result or one ending in a slash names no file, so the step is dropped without
    // recording a question.
    if (path.empty() || path.back() == '/')
      continue;
    // The slash stays: "/d/x.dtu" gives "/d/". With no slash, npos + 1 wraps to 0 and the folder
    // is empty.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if ((request.flags & OFN_PATHMUSTEXIST) && !IsDirectory(folder)) {
      fileQuestions_.push_back(FileDialogQuestion{FileDialogQuestion::MissingFolder, path});
      continue;
    }
    if ((request.flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
      fileQuestions_.push_back(FileDialogQuestion{FileDialogQuestion::Overwrite, path});
      if (!step.replace)
        continue;
    }
    return SaveFileAnswer{true, path};
  }
  return {};
}

} // namespace ui
