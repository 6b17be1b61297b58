// The panel's list selector: shows the current item between two arrows; a
// click on the left or right half, the wheel and the arrow keys step through
// the items (stopping at the ends), Home and End jump to the first and last.
#ifndef UI_QT_QTREGULATORVIEW_H
#define UI_QT_QTREGULATORVIEW_H

#include "ui/CKxregulatorctrl1.h"
#include "ui_qt/QtModelView.h"

namespace ui {

class QtRegulatorView : public QtModelView {
 public:
  QtRegulatorView(CKxregulatorctrl1& model, QWidget* parent);

  // Moves the selection by delta items, held inside the list; a user choice.
  void StepBy(int delta);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CKxregulatorctrl1& list_;
  int wheelRest_ = 0;
};

} // namespace ui

#endif
