/*
 * Paints a black, framed panel with a centred label.
 */
#include "DisplayPlaceholder.h"

#include <QPainter>

namespace velmora {

void DisplayPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(QColor(105, 105, 105));
  // The outline reaches one pixel further right and down, hence the shrink.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("display"));
}

} // namespace velmora
