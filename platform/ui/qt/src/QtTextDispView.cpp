/*
 * Paints the model's text, trimmed and centred, over the model's background colour. The font
 * starts at 72 % of the height, and FittingFont condenses or shrinks it for wide text.
 */
#include "ui_qt/QtTextDispView.h"

#include <QPainter>

namespace ui {

QtTextDispView::QtTextDispView(CTextdispctrl1& model, QWidget* parent)
    : QtModelView(model, parent), label_(model) {}

void QtTextDispView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, ToQColor(label_.GetColour(CTextdispctrl1::kColourBackground)));
  const QString text = QString::fromStdString(label_.GetText());
  p.setFont(FittingFont(text, r, 0.72));
  p.setPen(ToQColor(label_.GetColour(CTextdispctrl1::kColourText)));
  p.drawText(r, Qt::AlignCenter, text.trimmed());
}

} // namespace ui
