/*
 * Scales registered child controls with their parent window. Register comes first, then Capture,
 * which looks up the windows and stores the starting sizes, then Relayout on each size change.
 * Relayout works from the captured rectangles, so rounding doesn't build up over repeated resizes.
 */
#include "panel/CCtrlResize.h"

namespace velmora {

void CCtrlResize::Register(int id, unsigned flags) {
  CControlInfo info;
  info.id = id;
  info.flags = flags;
  controls_.push_back(info);
}

void CCtrlResize::Capture() {
  if (!parent_)
    return;
  const ui::Rect r = parent_->GetWindowRect();
  client_ = ui::Rect{0, 0, r.Width(), r.Height()};
  for (CControlInfo& c : controls_) {
    c.wnd = parent_->GetDlgItem(c.id);
    // An id without a window stays null here and is skipped by the later loops.
    if (c.wnd)
      c.initial = c.wnd->GetWindowRect();
  }
}

void CCtrlResize::Relayout() {
  if (!parent_ || !parent_->IsWindowVisible())
    return;
  const int w0 = client_.right, h0 = client_.bottom;
  if (w0 <= 0 || h0 <= 0)
    return; // never captured: nothing to scale from
  const ui::Rect now = parent_->GetWindowRect();
  const int left1 = 0, top1 = 0, w = now.Width(), h = now.Height();
  const float a = static_cast<float>(w) / static_cast<float>(w0);
  const float b = static_cast<float>(h) / static_cast<float>(h0);
  const int left0 = client_.left, top0 = client_.top;
  for (CControlInfo& c : controls_) {
    if (!c.wnd)
      continue;
    const ui::Rect& i = c.initial;
    ui::Rect r;
    // With w0 1000, w 1500 and a control from 800 to 900, kAnchorRight gives 1500 - 100 * 1.5 =
    // 1350.
    r.right = (c.flags & kAnchorRight) ? static_cast<int>(w - (w0 - i.right - left0) * a) : i.right;
    r.bottom =
        (c.flags & kAnchorBottom) ? static_cast<int>(h - (h0 - i.bottom - top0) * b) : i.bottom;
    r.top = (c.flags & kAnchorTop) ? static_cast<int>(i.top * b + top1) : r.bottom - i.Height();
    // Needs r.right first: without kAnchorLeft the width stays, here 800 + 1350 - 900 = 1250; with
    // it, left is 1200 and the width grows to 150.
    r.left = (c.flags & kAnchorLeft) ? static_cast<int>(i.left * a + left1) : i.left + r.right - i.right;
    c.wnd->MoveWindow(r);
    c.wnd->Invalidate();
  }
}

void CCtrlResize::ShowAll(bool show) {
  for (CControlInfo& c : controls_)
    if (c.wnd)
      c.wnd->ShowWindow(show);
}

void CCtrlResize::RedrawAll() {
  for (CControlInfo& c : controls_)
    if (c.wnd)
      c.wnd->Invalidate();
}

} // namespace velmora
