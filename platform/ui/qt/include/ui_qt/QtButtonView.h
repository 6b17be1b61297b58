// The panel button: background, or the pressed colour while pressed; a click
// with the mouse, Space or Enter toggles it through the model.
#ifndef UI_QT_QTBUTTONVIEW_H
#define UI_QT_QTBUTTONVIEW_H

#include "ui/CKxbuttonctrl1.h"
#include "ui_qt/QtModelView.h"

namespace ui {

class QtButtonView : public QtModelView {
 public:
  QtButtonView(CKxbuttonctrl1& model, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CKxbuttonctrl1& button_;
  bool down_ = false;
};

} // namespace ui

#endif
