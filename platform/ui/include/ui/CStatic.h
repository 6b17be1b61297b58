// Fixed text on a dialog page: a label, or the frame and title of a group of
// controls. The text is the window text.
#ifndef UI_CSTATIC_H
#define UI_CSTATIC_H

#include <string>

#include "ui/CWnd.h"

namespace ui {

// The id dialogs give to controls that nothing looks up.
constexpr int IDC_STATIC = -1;

class CStatic : public CWnd {
 public:
  enum class Kind { Label, GroupBox };

  CStatic(CWnd* parent, int id, const std::string& text, Kind kind = Kind::Label)
      : CWnd(parent, id), kind_(kind) {
    SetWindowText(text);
  }

  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

} // namespace ui

#endif
