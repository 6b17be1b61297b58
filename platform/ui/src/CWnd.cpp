/*
 * Base for windows: a tree of parent and child links, state whose setters notify the observer only
 * on a real change, and dispatch of timers and messages. Timers and posted messages are handed to
 * the current back end and come back through DeliverTimer and WindowProc, while SendMessage calls
 * WindowProc at once. The tree does not own its windows.
 */
#include "ui/CWnd.h"

#include <algorithm>

#include "ui/UiBackend.h"

namespace ui {

CWnd::CWnd(CWnd* parent, int id) : parent_(parent), id_(id) {
  if (parent_)
    parent_->AddChild(this);
}

// The back end forgets the window first, so that no queued message or tick can reach it
// afterwards. Children are not deleted, only cut loose, which keeps their own destructors from
// calling a dead parent.
CWnd::~CWnd() {
  if (UiBackend* b = CurrentBackend())
    b->ForgetWindow(*this);
  for (CWnd* c : children_)
    c->parent_ = nullptr;
  if (parent_)
    parent_->RemoveChild(this);
}

// Searches direct children only; with duplicate ids the one added first wins.
CWnd* CWnd::GetDlgItem(int id) const {
  for (CWnd* c : children_)
    if (c->id_ == id)
      return c;
  return nullptr;
}

void CWnd::AddChild(CWnd* child) {
  children_.push_back(child);
}

void CWnd::RemoveChild(CWnd* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void CWnd::EnableWindow(bool enable) {
  if (enabled_ == enable)
    return;
  enabled_ = enable;
  // The hook runs with enabled_ already changed and before the observer is told.
  OnEnable(enable);
  NotifyChanged();
}

void CWnd::ShowWindow(bool show) {
  if (visible_ == show)
    return;
  visible_ = show;
  NotifyChanged();
}

void CWnd::MoveWindow(const Rect& r) {
  if (rect_ == r)
    return;
  rect_ = r;
  NotifyChanged();
}

void CWnd::SetWindowText(const std::string& text) {
  if (text_ == text)
    return;
  text_ = text;
  NotifyChanged();
}

bool CWnd::SetTimer(uintptr_t id, uint32_t periodMs, TimerCallback callback) {
  UiBackend* b = CurrentBackend();
  if (!b || !b->StartTimer(*this, id, periodMs))
    return false;
  // Stored only once the back end has accepted the timer, so a failed start keeps an earlier
  // callback. Reusing an id replaces its callback.
  timers_[id] = std::move(callback);
  return true;
}

bool CWnd::KillTimer(uintptr_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end())
    return false;
  // Once the entry is gone, DeliverTimer ignores a tick for this id.
  timers_.erase(it);
  if (UiBackend* b = CurrentBackend())
    b->StopTimer(*this, id);
  return true;
}

void CWnd::DeliverTimer(uintptr_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end())
    return; // killed while its tick was on the way
  // Copy: the callback may kill or restart its own timer.
  TimerCallback cb = it->second;
  // A timer set with an empty callback goes to the virtual OnTimer instead.
  if (cb)
    cb(id);
  else
    OnTimer(id);
}

bool CWnd::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  UiBackend* b = CurrentBackend();
  return b && b->Post(*this, msg, wParam, lParam);
}

intptr_t CWnd::SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return WindowProc(msg, wParam, lParam);
}

void CWnd::OnMessage(uint32_t msg, MessageHandler handler) {
  handlers_[msg] = std::move(handler);
}

// A bound handler replaces the default handling entirely. An id with no handler, or an empty one,
// goes to DefWindowProc, which answers 0 unless overridden.
intptr_t CWnd::WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto it = handlers_.find(msg);
  if (it != handlers_.end() && it->second) {
    MessageHandler h = it->second; // the handler may rebind itself
    return h(wParam, lParam);
  }
  return DefWindowProc(msg, wParam, lParam);
}

void CWnd::OnTimer(uintptr_t) {}

intptr_t CWnd::DefWindowProc(uint32_t, uintptr_t, intptr_t) {
  return 0;
}

void CWnd::OnEnable(bool) {}

void CWnd::NotifyChanged() {
  if (observer_)
    observer_(*this);
}

} // namespace ui
