// The save-file dialog: what a program asks for and what the user answered.
// A back end shows it (UiBackend::ShowSaveFileDialog); without one it is
// cancelled.
#ifndef UI_FILEDIALOG_H
#define UI_FILEDIALOG_H

#include <string>
#include <utility>
#include <vector>

namespace ui {

class CWnd;

// Dialog flags, with the framework's numbers.
enum FileDialogFlags : unsigned {
  OFN_OVERWRITEPROMPT = 0x2,  // ask before replacing an existing file
  OFN_HIDEREADONLY = 0x4,
  OFN_PATHMUSTEXIST = 0x800,  // the chosen folder must exist
  OFN_EXPLORER = 0x80000,
};

struct SaveFileRequest {
  std::string title;
  std::string initialFolder;    // with or without a trailing '/'
  std::string proposedName;     // the file name shown at first
  std::string defaultExtension; // without the dot; added to a name typed without one
  // Filters in the framework's form: "Name(*.a)|*.a|Other(*.*)|*.*|".
  std::string filter;
  unsigned flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
};

struct SaveFileAnswer {
  bool accepted = false;
  std::string path; // the full path chosen, when accepted
};

// The filter text as (name, patterns) pairs: "A(*.a)|*.a|" → {"A(*.a)", "*.a"}.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter);

// The path a dialog returns for what the user typed: a name without folder goes
// into folder; a name without extension gets the default one.
std::string ResolveChosenPath(const std::string& typed, const std::string& folder,
                              const std::string& defaultExtension);

} // namespace ui

#endif
