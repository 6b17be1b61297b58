// The panel's text display (captions and labels).
#ifndef UI_CTEXTDISPCTRL1_H
#define UI_CTEXTDISPCTRL1_H

#include <cstdint>
#include <string>

#include "ui/CPanelControl.h"

namespace ui {

class CTextdispctrl1 : public CPanelControl {
 public:
  static constexpr int kColourBackground = 1;
  static constexpr int kColourText = 2;
  static constexpr int kMethodSetText = 10; // (text) -> u8

  explicit CTextdispctrl1(CWnd* parent = nullptr, int id = 0);

  // Shows text exactly as given (leading and trailing spaces included); 1 = done.
  uint8_t SetText(const std::string& text);
  const std::string& GetText() const { return text_; }

  DispStatus Invoke(int dispid, const std::vector<DispValue>& args, DispValue* result) override;

 private:
  std::string text_;
};

} // namespace ui

#endif
