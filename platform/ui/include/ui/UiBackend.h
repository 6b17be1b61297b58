// The seam between the window model and whatever runs it.
//
// Windows, dialogs and panel controls are plain objects; timers, posted messages,
// modal runs and message boxes need an event loop, which a back end supplies. The
// headless back end (HeadlessUi) drives them from a manual clock for tests; a
// toolkit back end maps timers onto its own timers and posted messages onto its
// event queue, and delivers both on the UI thread through CWnd::DeliverTimer and
// CWnd::WindowProc.
#ifndef UI_UIBACKEND_H
#define UI_UIBACKEND_H

#include <cstdint>
#include <string>

#include "ui/ColourChooser.h"
#include "ui/DialogUnits.h"
#include "ui/FileDialog.h"
#include "ui/ModelessWindow.h"

namespace ui {

class CWnd;
class CDialog;
class CPropertySheet;

// Dialog results and message box answers.
enum DialogResult : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

// Message box style: one button set ORed with one icon.
enum MessageBoxStyle : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};

constexpr unsigned kMessageBoxButtonMask = 0x0F;
constexpr unsigned kMessageBoxIconMask = 0xF0;

// First message number free for a program's own messages.
constexpr uint32_t WM_USER = 0x0400;

class UiBackend {
 public:
  virtual ~UiBackend() = default;

  // Milliseconds on the back end's clock (monotonic).
  virtual uint64_t NowMs() const = 0;

  // Starts or restarts timer id of wnd; it fires every periodMs through
  // wnd.DeliverTimer(id) until killed. False when the timer cannot be made.
  virtual bool StartTimer(CWnd& wnd, uintptr_t id, uint32_t periodMs) = 0;
  // Stops timer id of wnd; false when there was none.
  virtual bool StopTimer(CWnd& wnd, uintptr_t id) = 0;

  // Queues a message for wnd, delivered later on the UI thread through
  // wnd.WindowProc in the order posted. May be called from any thread.
  virtual bool Post(CWnd& wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

  // Runs dlg modally: calls its OnInitDialog, then processes events until it
  // calls EndDialog; returns the result it ended with.
  virtual int RunModal(CDialog& dlg) = 0;
  // Told by CDialog::EndDialog so that the modal run can return.
  virtual void EndModal(CDialog& dlg) = 0;

  // Shows a message box and returns the button chosen (IDOK, IDCANCEL, ...).
  virtual int ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption,
                             unsigned style) = 0;

  // Shows the save-file dialog modally and returns what the user chose;
  // cancelled where the back end has no such dialog.
  virtual SaveFileAnswer ShowSaveFileDialog(CWnd* /*owner*/, const SaveFileRequest& /*request*/) {
    return {};
  }

  // Makes the window of a modeless dialog owned by owner (may be null): calls
  // its OnInitDialog, and from then on the window is shown whenever the dialog
  // is visible (CWnd::ShowWindow) until the dialog is destroyed. False where
  // the back end has no such window.
  virtual bool CreateModeless(CDialog& /*dlg*/, CWnd* /*owner*/, const ModelessStyle& /*style*/) {
    return false;
  }

  // A window is going away: drop its timers and its queued messages.
  virtual void ForgetWindow(CWnd& wnd) = 0;

  // Metrics of the dialog font that converts dialog units to pixels. The
  // default (6 × 13) is that of an 8 pt sans face at 96 dots per inch.
  virtual DialogBaseUnits BaseUnits() const { return DialogBaseUnits{}; }

  // --- property sheets and colour chooser ---
  // Shows a running sheet and returns once the user has ended it (through its
  // PressOK or PressCancel); a back end without sheets returns at once, which
  // the sheet takes as a cancel.
  virtual void RunPropertySheet(CPropertySheet& /*sheet*/) {}
  // The colour chooser, modal; cancelled where the back end has none.
  virtual ColourChooserAnswer ShowColourChooser(CWnd* /*owner*/, const ColourChooserRequest& /*request*/) {
    return {};
  }
  // --- end of property sheets and colour chooser ---
};

// The back end every window uses; null when none is installed, in which case
// timers, posting and modal runs fail and message boxes answer IDCANCEL.
UiBackend* CurrentBackend();
// Installs b (may be null) and returns the previous one.
UiBackend* SetCurrentBackend(UiBackend* b);

// A message box without an owner window.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style);

} // namespace ui

#endif
