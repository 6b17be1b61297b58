// Keeps a list of controls with their rectangles at one moment and scales them
// with the parent's client area afterwards.
#ifndef PANEL_CCTRLRESIZE_H
#define PANEL_CCTRLRESIZE_H

#include <vector>

#include "ui/CWnd.h"

namespace velmora {

// Anchor flags: which edges scale with the parent.
enum AnchorFlags : unsigned {
  kAnchorTop = 1,
  kAnchorLeft = 2,
  kAnchorRight = 4,
  kAnchorBottom = 8,
  kAnchorAll = 15,
};

struct CControlInfo {
  int id = 0;
  unsigned flags = 0;
  ui::Rect initial; // in the parent's client coordinates
  ui::CWnd* wnd = nullptr;
};

class CCtrlResize {
 public:
  explicit CCtrlResize(ui::CWnd* parent = nullptr) : parent_(parent) {}
  void SetParent(ui::CWnd* parent) { parent_ = parent; }

  void Register(int id, unsigned flags);
  // Remembers the parent's client rectangle and every control's rectangle now.
  void Capture();
  // Scales every control from its captured rectangle to the parent's size now;
  // nothing when the parent is missing or hidden, or nothing was captured.
  void Relayout();
  void ShowAll(bool show);
  void RedrawAll();

  const std::vector<CControlInfo>& Controls() const { return controls_; }
  const ui::Rect& CapturedClient() const { return client_; }

 private:
  ui::CWnd* parent_;
  ui::Rect client_;
  std::vector<CControlInfo> controls_;
};

} // namespace velmora

#endif
