// The About box: the program's version line and an OK button.
#ifndef PANEL_CABOUTDLG_H
#define PANEL_CABOUTDLG_H

#include <string>

#include "ui/CDialog.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/CTextdispctrl1.h"

namespace velmora {

// The program's own version in four parts (the project version).
struct ProgramVersion {
  int majorHigh, majorLow, minorHigh, minorLow;
};
ProgramVersion CurrentProgramVersion();
// "Velmora версия 0.1.0.0".
std::string VersionLine(const ProgramVersion& v);

class CAboutDlg : public ui::CDialog {
 public:
  static constexpr int kWidthDu = 235;
  static constexpr int kHeightDu = 55;

  explicit CAboutDlg(ui::CWnd* parent = nullptr);
  bool OnInitDialog() override;

  const ui::CTextdispctrl1& VersionText() const { return version_; }
  ui::CKxbuttonctrl1& OkButton() { return ok_; }

 private:
  ui::CTextdispctrl1 version_;
  ui::CKxbuttonctrl1 ok_;
};

} // namespace velmora

#endif
