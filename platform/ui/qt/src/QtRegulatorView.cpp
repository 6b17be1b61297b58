/*
 * Shows the current item of a list with an arrow on either side, and turns clicks, wheel and keys
 * into steps through the list. The input handlers here pass a signed step to StepBy, which keeps
 * it within the list and hands the new index to the model. Painting reads text, colours and index
 * from the model again, so the view keeps no selection of its own.
 */
#include "ui_qt/QtRegulatorView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace ui {

QtRegulatorView::QtRegulatorView(CKxregulatorctrl1& model, QWidget* parent)
    : QtModelView(model, parent), list_(model) {
  setFocusPolicy(Qt::StrongFocus);
}

// Moves the selection by delta and stops at the ends rather than wrapping. An empty list is left
// alone, since clamp needs an upper bound of at least 0. A negative index counts as item 0, so a
// first step of 1 selects item 1.
void QtRegulatorView::StepBy(int delta) {
  const int count = list_.GetItemCount();
  if (count == 0)
    return;
  const int current = std::max(list_.GetSelectedIndex(), 0);
  const int next = std::clamp(current + delta, 0, count - 1);
  // At an end the clamped index equals the present one, and the model hears nothing.
  if (next != list_.GetSelectedIndex())
    list_.UserSelect(next);
}

void QtRegulatorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect r = rect();
  const QColor text = ToQColor(list_.GetColour(CKxregulatorctrl1::kColourText));
  p.fillRect(r, ToQColor(list_.GetColour(CKxregulatorctrl1::kColourBackground)));
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawBevel(p, r, true);
  p.setRenderHint(QPainter::Antialiasing, true);

  const int arrow = std::max(3, r.height() / 6);
  const int cy = r.center().y();
  const int count = list_.GetItemCount(), index = list_.GetSelectedIndex();
  auto drawArrow = [&](int tipX, int dir, bool active) {
    QPainterPath path;
    path.moveTo(tipX, cy);
    path.lineTo(tipX - dir * arrow, cy - arrow);
    path.lineTo(tipX - dir * arrow, cy + arrow);
    path.closeSubpath();
    QColor c = text;
    if (!active)
      c.setAlpha(70);
    p.fillPath(path, c);
  };
  drawArrow(r.left() + 3, -1, index > 0);
  drawArrow(r.right() - 3, 1, index >= 0 && index < count - 1);

  const QString item = QString::fromStdString(list_.GetCurrentText());
  // The text starts 3 pixels inside the arrows: at height 30 an arrow is 5 wide and spans 3 to 8,
  // and the text begins at 11.
  const QRect textRect = r.adjusted(arrow + 6, 0, -(arrow + 6), 0);
  p.setFont(FittingFont(item, textRect, 0.52));
  p.setPen(text);
  p.drawText(textRect, Qt::AlignCenter, item);
  if (hasFocus()) {
    p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
}

void QtRegulatorView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return QtModelView::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  // The whole half of the view counts, not just the painted arrow.
  StepBy(e->position().x() < width() / 2.0 ? -1 : 1);
}

void QtRegulatorView::wheelEvent(QWheelEvent* e) {
  // One item per notch; high-resolution wheels add up to a notch first.
  wheelRest_ += e->angleDelta().y();
  // Division truncates toward zero, so both directions behave alike: turns of 50, 50 and 50 give
  // one step and leave 30, and -150 gives -1 and leaves -30.
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches != 0)
    StepBy(notches);
  e->accept();
}

void QtRegulatorView::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Plus:
    StepBy(1);
    break;
  case Qt::Key_Left:
  case Qt::Key_Down:
  case Qt::Key_Minus:
    StepBy(-1);
    break;
  case Qt::Key_PageUp:
    StepBy(5);
    break;
  case Qt::Key_PageDown:
    StepBy(-5);
    break;
  case Qt::Key_Home:
    // A step as long as the list reaches its end from anywhere: with 10 items and index 6, -4
    // clamps to 0, and End's 16 clamps to 9.
    StepBy(-list_.GetItemCount());
    break;
  case Qt::Key_End:
    StepBy(list_.GetItemCount());
    break;
  default:
    QtModelView::keyPressEvent(e);
  }
}

} // namespace ui
