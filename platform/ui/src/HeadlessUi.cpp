/*
 * A user interface back end without a screen, where time moves only through Advance and queued
 * scripts and answers stand in for the user. Creating it makes it the current back end, and
 * destroying it puts the previous one back, so nested instances must end in reverse order. Windows
 * reach it for timers, posted messages and dialogs, and ForgetWindow removes a dying window from
 * its lists.
 */
#include "ui/HeadlessUi.h"

#include <algorithm>

#include "ui/CDialog.h"
#include "ui/CWnd.h"
#include "ui/TopLevelShow.h"

namespace ui {

HeadlessUi::HeadlessUi() : previous_(SetCurrentBackend(this)) {}

HeadlessUi::~HeadlessUi() {
  SetCurrentBackend(previous_);
}

HeadlessUi::Timer* HeadlessUi::FindTimer(const CWnd& wnd, uintptr_t id) {
  for (Timer& t : timers_)
    if (t.wnd == &wnd && t.id == id)
      return &t;
  return nullptr;
}

const HeadlessUi::Timer* HeadlessUi::FindTimer(const CWnd& wnd, uintptr_t id) const {
  for (const Timer& t : timers_)
    if (t.wnd == &wnd && t.id == id)
      return &t;
  return nullptr;
}

// Picks the earliest timer due at or before the limit; equal times go to the one started first.
// The pointer is good only until timers_ changes.
HeadlessUi::Timer* HeadlessUi::NextDue(uint64_t limit) {
  Timer* best = nullptr;
  for (Timer& t : timers_) {
    if (t.due > limit)
      continue;
    if (!best || t.due < best->due || (t.due == best->due && t.order < best->order))
      best = &t;
  }
  return best;
}

// Steps the clock from tick to tick. From 0 with a 10 ms timer, Advance(25) fires at 10 and 20 and
// stops at 25, leaving the next tick due at 30.
void HeadlessUi::Advance(uint64_t ms) {
  const uint64_t target = now_ + ms;
  DeliverPosted();
  while (Timer* t = NextDue(target)) {
    now_ = std::max(now_, t->due);
    // Set before the callback runs, so a restart made inside the callback is not overwritten.
    // Adding to the due time, not to the clock, keeps the ticks evenly spaced.
    t->due += t->period;
    CWnd* wnd = t->wnd;
    uintptr_t id = t->id;
    wnd->DeliverTimer(id); // may set, kill or destroy: t is not used after this
    // Messages posted by this tick are handled before the next timer fires.
    DeliverPosted();
  }
  now_ = std::max(now_, target);
  DeliverPosted();
}

// Runs until the queue is empty, so messages posted by handlers are delivered and counted in the
// same call.
size_t HeadlessUi::DeliverPosted() {
  size_t delivered = 0;
  for (;;) {
    Posted p;
    {
      // The lock covers only the removal. A handler may post again, and Post takes this same
      // non-recursive mutex.
      std::lock_guard<std::mutex> lock(postedLock_);
      if (posted_.empty())
        break;
      p = posted_.front();
      posted_.pop_front();
    }
    p.wnd->WindowProc(p.msg, p.wParam, p.lParam);
    ++delivered;
  }
  return delivered;
}

size_t HeadlessUi::PendingMessages() const {
  std::lock_guard<std::mutex> lock(postedLock_);
  return posted_.size();
}

bool HeadlessUi::TimerActive(const CWnd& wnd, uintptr_t id) const {
  return FindTimer(wnd, id) != nullptr;
}

uint32_t HeadlessUi::TimerPeriod(const CWnd& wnd, uintptr_t id) const {
  const Timer* t = FindTimer(wnd, id);
  // 0 can only mean that there is no such timer, because StartTimer raises periods to at least 1.
  return t ? t->period : 0;
}

bool HeadlessUi::StartTimer(CWnd& wnd, uintptr_t id, uint32_t periodMs) {
  // A zero period would fire without end on a manual clock.
  const uint32_t period = std::max<uint32_t>(periodMs, 1);
  // Restarting an existing timer reuses its entry, counts the period afresh from now and puts it
  // behind others due at the same time.
  Timer* t = FindTimer(wnd, id);
  if (!t) {
    timers_.push_back(Timer{&wnd, id, period, 0, 0});
    t = &timers_.back();
  }
  t->period = period;
  t->due = now_ + period;
  t->order = timerOrder_++;
  return true;
}

bool HeadlessUi::StopTimer(CWnd& wnd, uintptr_t id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.wnd == &wnd && t.id == id; });
  if (it == timers_.end())
    return false;
  timers_.erase(it);
  return true;
}

// Only queues the message; the window sees it at the next DeliverPosted.
bool HeadlessUi::Post(CWnd& wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> lock(postedLock_);
  posted_.push_back(Posted{&wnd, msg, wParam, lParam});
  return true;
}

// Plays a whole modal run in one call: initialise, present, run one queued script, then close
// whatever is still open. A dialog that ends itself during initialisation or presentation uses up
// no script.
int HeadlessUi::RunModal(CDialog& dlg) {
  ++modalRuns_;
  modal_.push_back(&dlg);
  dlg.OnInitDialog();
  if (!dlg.HasEnded())
    PresentDialog(dlg);
  if (!dlg.HasEnded() && !scripts_.empty()) {
    ModalScript script = std::move(scripts_.front());
    // Removed before it runs, so a dialog opened from inside the script takes the next one in the
    // queue.
    scripts_.pop_front();
    if (script)
      script(dlg);
    // Messages the script posted get their chance to end the dialog before it is closed below.
    DeliverPosted();
  }
  // The script is over: the user closes the dialog with its close box.
  if (!dlg.HasEnded())
    dlg.OnClose();
  // OnClose may leave the dialog open; this makes sure that the run ends with a result.
  if (!dlg.HasEnded())
    dlg.EndDialog(IDCANCEL);
  modal_.erase(std::find(modal_.begin(), modal_.end(), &dlg));
  return dlg.Result();
}

// Nothing to do: RunModal checks HasEnded itself and has no loop to break.
void HeadlessUi::EndModal(CDialog&) {}

// Records the box, then takes the next queued answer. With none queued it answers IDYES for boxes
// with yes and no buttons and IDOK for the others.
int HeadlessUi::ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption,
                               unsigned style) {
  boxes_.push_back(MessageBoxRecord{owner, text, caption, style});
  if (!answers_.empty()) {
    int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  const unsigned buttons = style & kMessageBoxButtonMask;
  return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

// --- modeless windows ---
bool HeadlessUi::CreateModeless(CDialog& dlg, CWnd* owner, const ModelessStyle&) {
  // The two lists run in parallel, with the same index for a dialog and its owner. Both are filled
  // before OnInitDialog, so ModelessOwner already works inside it.
  modeless_.push_back(&dlg);
  modelessOwners_.push_back(owner);
  dlg.OnInitDialog();
  return true;
}

CWnd* HeadlessUi::ModelessOwner(const CDialog& dlg) const {
  for (size_t i = 0; i < modeless_.size(); ++i)
    if (modeless_[i] == &dlg)
      return modelessOwners_[i];
  return nullptr;
}
// --- end of modeless windows ---

void HeadlessUi::ForgetWindow(CWnd& wnd) {
  // Walking backwards keeps the indexes still to be visited valid after an erase.
  for (size_t i = modeless_.size(); i-- > 0;)
    if (modeless_[i] == &wnd) {
      modeless_.erase(modeless_.begin() + static_cast<long>(i));
      modelessOwners_.erase(modelessOwners_.begin() + static_cast<long>(i));
    }
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.wnd == &wnd; }),
      timers_.end());
  // Queued messages hold plain window pointers, so any left here would make DeliverPosted call a
  // destroyed window.
  std::lock_guard<std::mutex> lock(postedLock_);
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [&](const Posted& p) { return p.wnd == &wnd; }),
                posted_.end());
}

} // namespace ui
