/*
 * Builds the About box and the version text it shows. The constructor places, colours and wires
 * the two child controls; the version line gets its text only in OnInitDialog.
 */
#include "panel/CAboutDlg.h"

#include <cstdio>

#include "panel/PanelColourScheme.h"
#include "panel/PanelIds.h"
#include "panel/PanelTexts.h"
#include "ui/DialogUnits.h"

#ifndef VELMORA_VERSION_MAJOR
// Only the major number is tested, so a build that defines it has to define the other three as
// well.
#define VELMORA_VERSION_MAJOR 0
#define VELMORA_VERSION_MINOR 0
#define VELMORA_VERSION_PATCH 0
#define VELMORA_VERSION_TWEAK 0
#endif

namespace velmora {

ProgramVersion CurrentProgramVersion() {
  return ProgramVersion{VELMORA_VERSION_MAJOR, VELMORA_VERSION_MINOR, VELMORA_VERSION_PATCH,
                        VELMORA_VERSION_TWEAK};
}

std::string VersionLine(const ProgramVersion& v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, kStrVersionFormat, v.majorHigh, v.majorLow, v.minorHigh,
                v.minorLow);
  return buf;
}

CAboutDlg::CAboutDlg(ui::CWnd* parent)
    : ui::CDialog(parent, 100), version_(this, kIdAboutVersion), ok_(this, kIdOk) {
  const ui::DialogBaseUnits base = ui::CurrentDialogBaseUnits();
  MoveWindow(ui::DialogRectToPixels(0, 0, kWidthDu, kHeightDu, base));
  SetWindowText("About Velmora");
  version_.MoveWindow(ui::DialogRectToPixels(40, 10, 150, 12, base));
  ok_.MoveWindow(ui::DialogRectToPixels(178, 34, 50, 14, base));
  ok_.SetCaption("OK");
  // Colours come from the default scheme, so changes to the main window's scheme don't show here.
  const PanelColourScheme s = DefaultColourScheme();
  version_.SetColour(ui::CTextdispctrl1::kColourText, s.labels.text);
  version_.SetColour(ui::CTextdispctrl1::kColourBackground, kWindowBackground);
  ok_.SetColour(ui::CKxbuttonctrl1::kColourText, s.buttons.text);
  ok_.SetColour(ui::CKxbuttonctrl1::kColourBackground, s.buttons.background);
  ok_.SetColour(ui::CKxbuttonctrl1::kColourPressed, s.buttons.pressed);
  // Ends the modal loop with IDOK as its result.
  ok_.SetOnClick([this] { EndDialog(ui::IDOK); });
}

bool CAboutDlg::OnInitDialog() {
  version_.SetText(VersionLine(CurrentProgramVersion()));
  return true;
}

} // namespace velmora
