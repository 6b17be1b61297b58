// The panel's text display: its text centred on its background, spaces kept.
#ifndef UI_QT_QTTEXTDISPVIEW_H
#define UI_QT_QTTEXTDISPVIEW_H

#include "ui/CTextdispctrl1.h"
#include "ui_qt/QtModelView.h"

namespace ui {

class QtTextDispView : public QtModelView {
 public:
  QtTextDispView(CTextdispctrl1& model, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  CTextdispctrl1& label_;
};

} // namespace ui

#endif
