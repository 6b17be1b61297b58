#include "ui_qt/QtModelView.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ui {

QColor ToQColor(OleColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

QtModelView::QtModelView(CWnd& model, QWidget* parent) : QWidget(parent), model_(model) {
  // The view paints its whole rectangle: the parent need not repaint beneath.
  setAttribute(Qt::WA_OpaquePaintEvent);
  model_.SetChangeObserver([this](CWnd&) { SyncFromModel(); });
  SyncFromModel();
}

QtModelView::~QtModelView() {
  model_.SetChangeObserver({});
}

void QtModelView::SyncFromModel() {
  const Rect r = model_.GetWindowRect();
  const QRect g(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  if (geometry() != g)
    setGeometry(g);
  if (isEnabled() != model_.IsWindowEnabled())
    setEnabled(model_.IsWindowEnabled());
  // A view without a parent is a window of its own; the shell shows it.
  if (parentWidget() && isVisible() != model_.IsWindowVisible())
    setVisible(model_.IsWindowVisible());
  update();
}

QFont QtModelView::FittingFont(const QString& text, const QRect& rect, double heightShare) const {
  const QString shown = text.trimmed();
  const int room = std::max(1, rect.width() - 2);
  const int wanted = std::max(6, static_cast<int>(rect.height() * heightShare));
  auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(shown) <= room; };
  QFont f = font();
  f.setPixelSize(wanted);
  if (fits(f))
    return f;
  // A long word reads better narrower than smaller: try the condensed face
  // first, then shrink.
  f.setStretch(QFont::Condensed);
  int px = wanted;
  while (px > 6 && !fits(f))
    f.setPixelSize(--px);
  return f;
}

void QtModelView::DrawBevel(QPainter& p, const QRect& r, bool sunken) const {
  // Fixed light and dark greys stand in for the system's 3-D colours.
  const QColor light(200, 200, 200), dark(64, 64, 64);
  const QColor topLeft = sunken ? dark : light, bottomRight = sunken ? light : dark;
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace ui
