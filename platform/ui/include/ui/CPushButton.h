// A push button on a dialog page; the caption is the window text.
#ifndef UI_CPUSHBUTTON_H
#define UI_CPUSHBUTTON_H

#include <functional>
#include <string>

#include "ui/CWnd.h"

namespace ui {

class CPushButton : public CWnd {
 public:
  CPushButton(CWnd* parent, int id, const std::string& caption) : CWnd(parent, id) {
    SetWindowText(caption);
  }

  // A user click: ignored while disabled or hidden; returns whether it was taken.
  bool Click() {
    if (!IsWindowEnabled() || !IsWindowVisible())
      return false;
    if (onClick_) {
      auto handler = onClick_; // the handler may replace itself
      handler();
    }
    return true;
  }
  void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

 private:
  std::function<void()> onClick_;
};

} // namespace ui

#endif
