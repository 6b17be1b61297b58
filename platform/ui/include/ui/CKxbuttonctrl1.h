// The panel's toggle button.
//
// A user click toggles the state, then raises Click; handlers read the state
// afterwards (1 = pressed). Setting the state from the program raises nothing.
#ifndef UI_CKXBUTTONCTRL1_H
#define UI_CKXBUTTONCTRL1_H

#include <functional>
#include <string>

#include "ui/CPanelControl.h"

namespace ui {

class CKxbuttonctrl1 : public CPanelControl {
 public:
  static constexpr int kDispState = 10;     // i32, get and set
  static constexpr int kDispCaption = -518; // text, set
  static constexpr int kColourText = 1;
  static constexpr int kColourBackground = 2;
  static constexpr int kColourPressed = 3;
  static constexpr int kEventClick = -600;

  explicit CKxbuttonctrl1(CWnd* parent = nullptr, int id = 0);

  int GetState() const { return state_; }
  // Any non-zero state means pressed and is held as 1.
  void SetState(int state);
  const std::string& GetCaption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // A user click: ignored while the button is disabled or hidden; otherwise the
  // state toggles and Click is raised. Returns whether the click was taken.
  bool Click();
  void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

  DispStatus GetProperty(int dispid, DispValue& out) const override;
  DispStatus SetProperty(int dispid, const DispValue& value) override;

 private:
  int state_ = 0;
  std::string caption_;
  std::function<void()> onClick_;
};

} // namespace ui

#endif
