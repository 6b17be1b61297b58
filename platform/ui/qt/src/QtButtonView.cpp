/*
 * Draws a push button from its model and turns a left click or the space bar into the model's
 * Click(). A mouse press is remembered in down_ until the release, and painting combines it with
 * the model's own state, so either one gives the pressed look.
 */
#include "ui_qt/QtButtonView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

QtButtonView::QtButtonView(CKxbuttonctrl1& model, QWidget* parent)
    : QtModelView(model, parent), button_(model) {
  setFocusPolicy(Qt::StrongFocus);
}

void QtButtonView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool pressed = button_.GetState() != 0 || down_;
  const QRect r = rect();
  p.fillRect(r, ToQColor(button_.GetColour(pressed ? CKxbuttonctrl1::kColourPressed
                                                  : CKxbuttonctrl1::kColourBackground)));
  DrawBevel(p, r, pressed);
  if (pressed)
    DrawBevel(p, r.adjusted(1, 1, -1, -1), true);
  const QString text = QString::fromStdString(button_.GetCaption());
  p.setFont(FittingFont(text, r, 0.5));
  p.setPen(ToQColor(button_.GetColour(CKxbuttonctrl1::kColourText)));
  // The caption shifts one pixel right and down along with the sunken edge.
  p.drawText(pressed ? r.translated(1, 1) : r, Qt::AlignCenter, text);
  if (hasFocus()) {
    p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
}

void QtButtonView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return QtModelView::mousePressEvent(e);
  down_ = true;
  update();
}

void QtButtonView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !down_)
    return QtModelView::mouseReleaseEvent(e);
  down_ = false;
  update();
  // down_ is already cleared here, so releasing outside the button abandons the press without a
  // click.
  if (rect().contains(e->position().toPoint()))
    button_.Click(); // may end the dialog: nothing of this view is used after it
}

void QtButtonView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space) {
    button_.Click();
    return;
  }
  QtModelView::keyPressEvent(e);
}

} // namespace ui
