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

  // Message boxes: the answers are used in order; without one a box answers its
  // first button (IDOK or IDYES).
  void PushMessageBoxAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  void ClearMessageBoxes() { boxes_.clear(); }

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
  std::deque<int> answers_;
  std::vector<MessageBoxRecord> boxes_;
  // --- modeless windows ---
  std::vector<CDialog*> modeless_;
  std::vector<CWnd*> modelessOwners_;
};

} // namespace ui

#endif
