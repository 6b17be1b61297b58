// The panel's numeric knob: shows its value with its decimals; the wheel turns
// it by one step (Shift ten, Ctrl a hundred), dragging up or down turns it by a
// step per pixel, and typing enters a value within its digits and decimals
// (Enter takes it, Escape drops it).
#ifndef UI_QT_QTINDICATORVIEW_H
#define UI_QT_QTINDICATORVIEW_H

#include "ui/CKxindicatorctrl1.h"
#include "ui/KnobEntry.h"
#include "ui_qt/QtModelView.h"

namespace ui {

class QtIndicatorView : public QtModelView {
 public:
  QtIndicatorView(CKxindicatorctrl1& model, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void TurnBy(double steps);
  static double StepFactor(Qt::KeyboardModifiers m);

  CKxindicatorctrl1& knob_;
  KnobEntry entry_;
  bool editing_ = false;
  bool dragging_ = false;
  int dragStartY_ = 0;
  float dragStartValue_ = 0.0f;
  int wheelRest_ = 0;
};

} // namespace ui

#endif
