// The headless back end: a manual clock for tests.
//
// Nothing happens on its own. Advance(ms) moves the clock forward and, in time
// order, fires every timer that falls due (each at its own due time, ties in the
// order the timers were set) and delivers the posted messages, which always go
// before the next timer tick. Modal runs call OnInitDialog, then a script the
// test queued (it plays the user and may Advance the clock, press buttons, end
// the dialog), then close the dialog through OnClose if it is still open.
// Message boxes are recorded and answered from a queue of scripted answers.
//
// Constructing one installs it as the current back end; destroying it puts the
// previous one back.
#ifndef UI_HEADLESSUI_H
#define UI_HEADLESSUI_H

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/UiBackend.h"

namespace ui {

class HeadlessUi : public UiBackend {
 public:
  struct MessageBoxRecord {
    CWnd* owner;
    std::string text;
    std::string caption;
    unsigned style;
  };
  using ModalScript = std::function<void(CDialog& dlg)>;

  HeadlessUi();
  ~HeadlessUi() override;
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  // Clock.
  uint64_t NowMs() const override { return now_; }
  void Advance(uint64_t ms);
  // Delivers the queued messages (also those posted while delivering); returns
  // how many were delivered.
  size_t DeliverPosted();
  size_t PendingMessages() const;

  // Timers.
  size_t ActiveTimers() const { return timers_.size(); }
  bool TimerActive(const CWnd& wnd, uintptr_t id) const;
  // Period of a running timer, 0 when it does not run.
  uint32_t TimerPeriod(const CWnd& wnd, uintptr_t id) const;

  // Modal runs: scripts are used in the order queued, one per modal run.
  void PushModalScript(ModalScript script) { scripts_.push_back(std::move(script)); }
  size_t ModalDepth() const { return modal_.size(); }
  CDialog* TopModal() const { return modal_.empty() ? nullptr : modal_.back(); }
  size_t ModalRuns() const { return modalRuns_; }

  // --- property sheets and colour chooser ---
  // A sheet runs its first page, then the next queued script, which plays the
  // user (switching pages, choosing in lists, clicking swatches) and ends it
  // with PressOK or PressCancel; a sheet still open afterwards, or one without
  // a script, is cancelled.
  using PropertySheetScript = std::function<void(CPropertySheet& sheet)>;
  void PushPropertySheetScript(PropertySheetScript script) { sheetScripts_.push_back(std::move(script)); }
  size_t PropertySheetRuns() const { return sheetRuns_; }
  // Each colour chooser answer plays the user once: a colour taken with OK,
  // optionally also added to custom slot customSlot first, or a cancel.
  // Without an answer the chooser is cancelled.
  struct ColourScript {
    bool cancel = false;
    OleColor colour = 0;
    int customSlot = -1;
  };
  static ColourScript PickColour(OleColor colour, int customSlot = -1) {
    return ColourScript{false, colour, customSlot};
  }
  static ColourScript CancelColour() { return ColourScript{true, 0, -1}; }
  void PushColourAnswer(ColourScript answer) { colourAnswers_.push_back(answer); }
  // What each chooser was opened with, the custom colours as they were then.
  struct ColourChooserRecord {
    OleColor initial;
    bool fullOpen;
    bool hasCustomColours;
    CustomColours customColours;
  };
  const std::vector<ColourChooserRecord>& ColourChoosers() const { return colourRecords_; }
  void RunPropertySheet(CPropertySheet& sheet) override;
  ColourChooserAnswer ShowColourChooser(CWnd* owner, const ColourChooserRequest& request) override;
  // --- end of property sheets and colour chooser ---

  // Message boxes: the answers are used in order; without one a box answers its
  // first button (IDOK or IDYES).
  void PushMessageBoxAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  void ClearMessageBoxes() { boxes_.clear(); }

  // --- save-file dialogs ---
  // Each scripted answer plays the user once: a name (relative to the dialog's
  // folder, or absolute) or a cancel. Choosing an existing file when the
  // request asks before overwriting records the question and takes `replace`
  // as the answer; a "no", like a folder that does not exist when the request
  // needs one, leaves the user in the dialog, which then plays the next
  // answer. Without an answer the dialog is cancelled.
  struct SaveFileScript {
    bool cancel = false;
    std::string name;
    bool replace = true;
  };
  struct FileDialogQuestion {
    enum Kind { Overwrite, MissingFolder } kind;
    std::string path;
  };
  static SaveFileScript ChooseFile(std::string name, bool replace = true) {
    return SaveFileScript{false, std::move(name), replace};
  }
  static SaveFileScript CancelFile() { return SaveFileScript{true, {}, true}; }
  void PushSaveFileAnswer(SaveFileScript answer) { fileAnswers_.push_back(std::move(answer)); }
  const std::vector<SaveFileRequest>& SaveFileRequests() const { return fileRequests_; }
  const std::vector<FileDialogQuestion>& FileDialogQuestions() const { return fileQuestions_; }
  SaveFileAnswer ShowSaveFileDialog(CWnd* owner, const SaveFileRequest& request) override;
  // --- end of save-file dialogs ---
  // --- modeless windows ---
  // Creating one runs its OnInitDialog at once; the window counts as shown
  // while the dialog is visible. The test plays the user on the dialog itself
  // (its close box is OnClose).
  bool CreateModeless(CDialog& dlg, CWnd* owner, const ModelessStyle& style) override;
  const std::vector<CDialog*>& ModelessWindows() const { return modeless_; }
  CWnd* ModelessOwner(const CDialog& dlg) const;
  // --- end of modeless windows ---

  // UiBackend.
  bool StartTimer(CWnd& wnd, uintptr_t id, uint32_t periodMs) override;
  bool StopTimer(CWnd& wnd, uintptr_t id) override;
  bool Post(CWnd& wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  int RunModal(CDialog& dlg) override;
  void EndModal(CDialog& dlg) override;
  int ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption,
                     unsigned style) override;
  void ForgetWindow(CWnd& wnd) override;

 private:
  struct Timer {
    CWnd* wnd;
    uintptr_t id;
    uint32_t period;
    uint64_t due;
    uint64_t order;
  };
  struct Posted {
    CWnd* wnd;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
  };

  Timer* FindTimer(const CWnd& wnd, uintptr_t id);
  const Timer* FindTimer(const CWnd& wnd, uintptr_t id) const;
  Timer* NextDue(uint64_t limit);

  UiBackend* previous_;
  uint64_t now_ = 0;
  uint64_t timerOrder_ = 0;
  std::vector<Timer> timers_;
  mutable std::mutex postedLock_;
  std::deque<Posted> posted_;
  std::deque<ModalScript> scripts_;
  std::vector<CDialog*> modal_;
  size_t modalRuns_ = 0;
  // --- property sheets and colour chooser ---
  std::deque<PropertySheetScript> sheetScripts_;
  size_t sheetRuns_ = 0;
  std::deque<ColourScript> colourAnswers_;
  std::vector<ColourChooserRecord> colourRecords_;
  std::deque<int> answers_;
  std::vector<MessageBoxRecord> boxes_;
  // --- save-file dialogs ---
  std::deque<SaveFileScript> fileAnswers_;
  std::vector<SaveFileRequest> fileRequests_;
  std::vector<FileDialogQuestion> fileQuestions_;
  // --- modeless windows ---
  std::vector<CDialog*> modeless_;
  std::vector<CWnd*> modelessOwners_;
};

} // namespace ui

#endif
