// Common part of the panel widgets: a window with numbered colours and a small
// generic access by dispatch number, so that remote control and scripts can
// reach any property or method without knowing the widget's class.
#ifndef UI_CPANELCONTROL_H
#define UI_CPANELCONTROL_H

#include <map>
#include <vector>

#include "ui/CWnd.h"
#include "ui/DispValue.h"

namespace ui {

class CPanelControl : public CWnd {
 public:
  CPanelControl(CWnd* parent, int id, std::vector<int> colourNumbers);

  // Colours by the widget's own colour numbers; other numbers are refused.
  bool SetColour(int number, OleColor colour);
  // The colour held under number (0 when never set or not a colour number).
  OleColor GetColour(int number) const;
  bool IsColourNumber(int number) const;
  const std::vector<int>& ColourNumbers() const { return colourNumbers_; }

  // Generic access by dispatch number. Properties that are colours are handled
  // here; each widget adds its own.
  virtual DispStatus GetProperty(int dispid, DispValue& out) const;
  virtual DispStatus SetProperty(int dispid, const DispValue& value);
  virtual DispStatus Invoke(int dispid, const std::vector<DispValue>& args, DispValue* result);

 private:
  std::vector<int> colourNumbers_;
  std::map<int, OleColor> colours_;
};

} // namespace ui

#endif
