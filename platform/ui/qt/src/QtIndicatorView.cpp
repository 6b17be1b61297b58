/*
 * Shows a knob's number and lets the user change it by wheel, drag, arrow keys or typing. Each of
 * these ends in the model's UserSetValue(), and painting reads the value back from the model.
 * editing_ and entry_ belong together: the first numeric key starts an entry, and Enter, Escape or
 * losing the focus ends it and clears the text.
 */
#include "ui_qt/QtIndicatorView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cctype>

namespace ui {

QtIndicatorView::QtIndicatorView(CKxindicatorctrl1& model, QWidget* parent)
    : QtModelView(model, parent), knob_(model), entry_(model.GetDigits(), model.GetDecimals()) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SizeVerCursor);
}

double QtIndicatorView::StepFactor(Qt::KeyboardModifiers m) {
  // Ctrl is tested first, so it wins when both keys are held.
  if (m & Qt::ControlModifier)
    return 100.0;
  if (m & Qt::ShiftModifier)
    return 10.0;
  return 1.0;
}

void QtIndicatorView::TurnBy(double steps) {
  knob_.UserSetValue(static_cast<float>(knob_.GetValue() + steps * knob_.Step()));
}

void QtIndicatorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, ToQColor(knob_.GetColour(CKxindicatorctrl1::kColourBackground)));
  DrawBevel(p, r, true);
  const QString text = editing_ ? QString::fromStdString(entry_.Text()) + QChar('_')
                                : QString::fromStdString(FormatKnobValue(knob_.GetValue(),
                                                                         knob_.GetDecimals()));
  // Size the digits for the widest value the knob can hold, so they do not jump.
  const QString widest = QString::fromStdString(
      FormatKnobValue(-knob_.GetMaximum(), knob_.GetDecimals()));
  // The underscore reserves room for the cursor mark shown while typing.
  QFont f = FittingFont(widest + QChar('_'), r, 0.62);
  f.setStyleHint(QFont::Monospace);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ToQColor(knob_.GetColour(CKxindicatorctrl1::kColourText)));
  p.drawText(r, Qt::AlignCenter, text);
  if (hasFocus()) {
    p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    p.drawRect(r.adjusted(2, 2, -3, -3));
  }
}

void QtIndicatorView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return QtModelView::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  dragStartY_ = static_cast<int>(e->position().y());
  dragStartValue_ = knob_.GetValue();
}

void QtIndicatorView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_)
    return;
  const int dy = dragStartY_ - static_cast<int>(e->position().y());
  // Counted from the start of the drag, not from the last move, so rounding does not build up.
  // From 5.0 with step 0.1, 12 pixels up with Shift gives 17.
  const double target = dragStartValue_ + dy * StepFactor(e->modifiers()) * knob_.Step();
  // Compared as float, the type handed to the model, so a move that changes nothing sets nothing.
  if (static_cast<float>(target) != knob_.GetValue())
    knob_.UserSetValue(static_cast<float>(target));
}

void QtIndicatorView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    dragging_ = false;
}

void QtIndicatorView::wheelEvent(QWheelEvent* e) {
  wheelRest_ += e->angleDelta().y();
  const int notches = wheelRest_ / 120;
  // The division cuts towards zero, so the rest keeps its sign: -130 is one notch down and leaves
  // -10.
  wheelRest_ -= notches * 120;
  if (notches != 0)
    TurnBy(notches * StepFactor(e->modifiers()));
  e->accept();
}

void QtIndicatorView::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (editing_) {
      // An entry that gives no value is dropped, and the knob stays as it was.
      if (auto v = entry_.Value())
        knob_.UserSetValue(*v);
      editing_ = false;
      entry_.Clear();
      update();
    }
    return; // Enter belongs to the knob, never to the window
  }
  // With no entry in progress Escape goes on to the base class, so it can still reach the dialog.
  if (key == Qt::Key_Escape && editing_) {
    editing_ = false;
    entry_.Clear();
    update();
    return;
  }
  if (key == Qt::Key_Backspace && editing_) {
    entry_.Backspace();
    update();
    return;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    TurnBy((key == Qt::Key_Up ? 1 : -1) * StepFactor(e->modifiers()));
    return;
  }
  const QString t = e->text();
  if (t.size() == 1 && t[0].unicode() < 128) {
    const char c = static_cast<char>(t[0].unicode());
    if (!editing_ && (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
                      c == '.' || c == ',')) {
      editing_ = true;
      // Built anew, because the model's digits and decimals may have changed since the last entry.
      entry_ = KnobEntry(knob_.GetDigits(), knob_.GetDecimals());
    }
    // During an entry each single ASCII character ends here, whether or not it suits a number, so
    // it does not travel on to the window.
    if (editing_) {
      entry_.Type(c);
      update();
      return;
    }
  }
  QtModelView::keyPressEvent(e);
}

void QtIndicatorView::focusOutEvent(QFocusEvent* e) {
  // Leaving the knob drops what was typed but not taken.
  editing_ = false;
  entry_.Clear();
  update();
  QtModelView::focusOutEvent(e);
}

} // namespace ui
