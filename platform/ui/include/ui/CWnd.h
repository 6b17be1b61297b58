// A window of the model: identity, parent and children, enabled, visible and
// rectangle, window timers and messages.
//
// All members are for the UI thread, except PostMessage, which any thread may
// call while the window exists. Destroying a window stops its timers and drops
// the messages still queued for it.
#ifndef UI_CWND_H
#define UI_CWND_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/Rect.h"

namespace ui {

class CWnd;

using TimerCallback = std::function<void(uintptr_t id)>;
using MessageHandler = std::function<intptr_t(uintptr_t wParam, intptr_t lParam)>;
using ChangeObserver = std::function<void(CWnd& wnd)>;

class CWnd {
 public:
  explicit CWnd(CWnd* parent = nullptr, int id = 0);
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  int GetDlgCtrlID() const { return id_; }
  void SetDlgCtrlID(int id) { id_ = id; }
  CWnd* GetParent() const { return parent_; }
  // First child with this id, or null.
  CWnd* GetDlgItem(int id) const;
  const std::vector<CWnd*>& Children() const { return children_; }

  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return enabled_; }
  void ShowWindow(bool show);
  bool IsWindowVisible() const { return visible_; }
  void MoveWindow(const Rect& r);
  Rect GetWindowRect() const { return rect_; }
  void SetWindowText(const std::string& text);
  const std::string& GetWindowText() const { return text_; }

  // Starts (or restarts) timer id; it fires every periodMs until KillTimer. With a
  // callback the tick goes there, otherwise to OnTimer. False without a back end.
  bool SetTimer(uintptr_t id, uint32_t periodMs, TimerCallback callback = {});
  bool KillTimer(uintptr_t id);
  bool HasTimer(uintptr_t id) const { return timers_.count(id) != 0; }

  // Queues msg for later delivery through WindowProc on the UI thread.
  bool PostMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Delivers msg at once.
  intptr_t SendMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Binds a handler to msg (replacing an earlier one); WindowProc calls it.
  void OnMessage(uint32_t msg, MessageHandler handler);

  // Entry points of the back end.
  virtual intptr_t WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  void DeliverTimer(uintptr_t id);

  // Asks the window's view to draw it again now.
  void Invalidate() { NotifyChanged(); }

  // A view of this window is told whenever something it shows has changed.
  void SetChangeObserver(ChangeObserver observer) { observer_ = std::move(observer); }

 protected:
  virtual void OnTimer(uintptr_t id);
  // Messages without a bound handler end here.
  virtual intptr_t DefWindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  virtual void OnEnable(bool enabled);
  void NotifyChanged();

 private:
  void AddChild(CWnd* child);
  void RemoveChild(CWnd* child);

  CWnd* parent_;
  int id_;
  std::vector<CWnd*> children_;
  bool enabled_ = true;
  bool visible_ = true;
  Rect rect_;
  std::string text_;
  std::map<uintptr_t, TimerCallback> timers_;
  std::map<uint32_t, MessageHandler> handlers_;
  ChangeObserver observer_;
};

} // namespace ui

#endif
