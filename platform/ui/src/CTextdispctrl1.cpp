/*
 * Holds one text that callers set by method number, and leaves other numbers to CPanelControl.
 */
#include "ui/CTextdispctrl1.h"

namespace ui {

CTextdispctrl1::CTextdispctrl1(CWnd* parent, int id)
    : CPanelControl(parent, id, {kColourBackground, kColourText}) {}

// Answers 1 whether or not the text changed; only a change notifies observers. Invoke hands this
// number back as an integer result.
uint8_t CTextdispctrl1::SetText(const std::string& text) {
  if (text != text_) {
    text_ = text;
    NotifyChanged();
  }
  return 1;
}

DispStatus CTextdispctrl1::Invoke(int dispid, const std::vector<DispValue>& args,
                                  DispValue* result) {
  if (dispid != kMethodSetText)
    return CPanelControl::Invoke(dispid, args, result);
  if (args.size() != 1)
    return DispStatus::BadArgument;
  auto t = AsText(args[0]);
  if (!t)
    return DispStatus::BadArgument;
  const uint8_t r = SetText(*t);
  if (result)
    *result = static_cast<int64_t>(r);
  return DispStatus::Ok;
}

} // namespace ui
