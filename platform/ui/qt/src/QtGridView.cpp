/*
 * Paints a curve of levels over an axis, with grid, tick labels, readouts and a pointer line, and
 * lets the mouse zoom it and a menu set it up. PaintGrid draws on a given painter and rectangle,
 * while the view's handlers change the model's range, pointer and settings, which the next paint
 * reads back. Both sides take the plot rectangle from GridPlotArea, so they must pass the same
 * rectangle and font for mouse positions to match the drawn curve. A dragged band lives in the
 * view until the release turns it into a visible range.
 */
#include "ui_qt/QtGridView.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

namespace {

// 1, 2 or 5 times a power of ten, so that span holds about `count` steps.
double NiceStep(double span, int count) {
  // The negated test also catches NaN, so the tick loops get a finite, positive step.
  if (!(span > 0.0) || !std::isfinite(span))
    return 1.0;
  const double raw = span / std::max(count, 1);
  // The raw step is rounded up to the next nice one. A span of 100 with count 8 gives raw 12.5 and
  // decade 10; 1 × 10 is too small, so the step is 20. A raw step of 70 passes 5 × 10 and ends at
  // 100.
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * decade >= raw)
      return m * decade;
  return 10.0 * decade;
}

// Decimals needed to tell neighbouring ticks apart: 0.5 gives 1 and 0.01 gives 2, with at most 6.
// The 1e-9 keeps rounding noise in the logarithm from adding a digit to exact powers of ten.
int DecimalsFor(double step) {
  return step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

QString Utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

} // namespace

// The margins follow the font, so labels and readouts keep their room when it changes. Painting,
// AxisAt and PixelAt rely on this one result.
QRect GridPlotArea(const QRect& r, const QFont& font) {
  const QFontMetrics fm(font);
  const int left = fm.horizontalAdvance(QStringLiteral("-0000.00")) + 8;
  const int top = fm.height() + 6;                // readout line
  const int bottom = 2 * fm.height() + 6;         // tick labels and unit
  const int right = fm.horizontalAdvance(QStringLiteral("000")) + 4;
  return r.adjusted(left, top, -right, -bottom);
}

QString AveragingChoiceText(int frames) {
  if (frames == 0)
    return QStringLiteral("Выкл");
  // Russian plural forms follow the last digit, except that 11 to 14 take the third form: 21 кадр,
  // 22 кадра, but 12 кадров.
  const int last = frames % 10, lastTwo = frames % 100;
  const bool teen = lastTwo >= 11 && lastTwo <= 14;
  const QString noun = !teen && last == 1                ? QStringLiteral("кадр")
                       : !teen && last >= 2 && last <= 4 ? QStringLiteral("кадра")
                                                         : QStringLiteral("кадров");
  return QStringLiteral("%1 %2").arg(frames).arg(noun);
}

// An empty text leaves its rectangle null, which is how the overlap test knows that there is no
// pointer readout to avoid.
GridReadoutPlaces PlaceGridReadouts(const QRect& r, const QFont& font, const QString& pointerText,
                                    const QString& peakText) {
  const QFontMetrics fm(font);
  const QRect plot = GridPlotArea(r, font);
  const int h = fm.height();
  GridReadoutPlaces places;
  if (!pointerText.isEmpty())
    places.pointer = QRect(plot.left(), r.top() + 3, fm.horizontalAdvance(pointerText), h);
  if (!peakText.isEmpty()) {
    const int w = fm.horizontalAdvance(peakText);
    places.peak = QRect(r.right() - 4 - w, r.top() + 3, w, h);
    // With less than two spaces between the texts, the peak readout moves to the top right corner
    // inside the plot.
    if (!places.pointer.isNull() && places.peak.left() < places.pointer.right() + fm.horizontalAdvance(QStringLiteral("  ")))
      places.peak = QRect(plot.right() - 4 - w, plot.top() + 3, w, h);
  }
  return places;
}

void PaintGrid(QPainter& p, const CGridgl& g, const QRect& r, const QFont& font) {
  p.save();
  p.setFont(font);
  const QFontMetrics fm(font);
  p.fillRect(r, ToQColor(g.GetColour(CGridgl::kColourBackground)));
  const QRect plot = GridPlotArea(r, font);
  // A plot this small keeps just its background; the restore balances the save above before
  // leaving.
  if (plot.width() < 8 || plot.height() < 8) {
    p.restore();
    return;
  }
  const QColor gridColour = ToQColor(g.GetColour(CGridgl::kColourGrid));
  const QColor textColour = ToQColor(g.GetColour(CGridgl::kColourText));
  const QColor curveColour = ToQColor(g.GetColour(CGridgl::kColourCurve));

  const double vMin = g.VisibleMin(), vMax = g.VisibleMax();
  // An empty range would make px divide by zero, so it is treated as one unit wide; the level
  // range below gets the same care.
  const double xSpan = vMax > vMin ? vMax - vMin : 1.0;
  const auto [lMin, lMaxRaw] = g.LevelRange();
  const double lMax = lMaxRaw > lMin ? lMaxRaw : lMin + 1.0;
  auto px = [&](double x) { return plot.left() + (x - vMin) / xSpan * plot.width(); };
  auto py = [&](double level) {
    const double f = (level - lMin) / (lMax - lMin);
    // The lowest level lands on bottom() + 1, the true lower edge, since QRect's bottom() is one
    // less than top plus height. Levels outside the range are held 2% beyond the edge, which is 4
    // pixels for a plot 200 high.
    return plot.bottom() + 1 - std::clamp(f, -0.02, 1.02) * plot.height();
  };

  // Grid and tick labels.
  const double xStep = NiceStep(xSpan, std::max(2, plot.width() / 90));
  // About one line per 40 pixels, and a count of at least two: a plot 400 high over a span of 100
  // asks for 10 steps and gets a step of 10.
  const double yStep = NiceStep(lMax - lMin, std::max(2, plot.height() / 40));
  const int xDecimals = DecimalsFor(xStep), yDecimals = DecimalsFor(yStep);
  p.setPen(textColour);
  // Starts at the first multiple of the step inside the range: vMin 12 with step 5 starts at 15.
  // The small tolerances keep a tick that falls exactly on either end.
  for (double x = std::ceil(vMin / xStep - 1e-9) * xStep; x <= vMax + xStep * 1e-9; x += xStep) {
    const int xp = static_cast<int>(std::lround(px(x)));
    if (g.Switch(CGridgl::kPropGridLines)) {
      p.setPen(QPen(gridColour, 1, Qt::DotLine));
      p.drawLine(xp, plot.top(), xp, plot.bottom());
    }
    p.setPen(textColour);
    const QString label = QString::number(x, 'f', xDecimals);
    const int w = fm.horizontalAdvance(label);
    // Centred under its tick, but pushed inwards where it would leave the rectangle.
    p.drawText(std::clamp(xp - w / 2, r.left(), r.right() - w), plot.bottom() + 3 + fm.ascent(),
               label);
  }
  for (double y = std::ceil(lMin / yStep - 1e-9) * yStep; y <= lMax + yStep * 1e-9; y += yStep) {
    const int yp = static_cast<int>(std::lround(py(y)));
    if (g.Switch(CGridgl::kPropGridLines)) {
      p.setPen(QPen(gridColour, 1, Qt::DotLine));
      p.drawLine(plot.left(), yp, plot.right(), yp);
    }
    p.setPen(textColour);
    const QString label = QString::number(y, 'f', yDecimals);
    p.drawText(plot.left() - 4 - fm.horizontalAdvance(label), yp + fm.ascent() / 2, label);
  }
  // Units: the frequency unit under the axis's right end, the level unit above
  // the level labels.
  const QString xUnit = Utf8(g.FrequencyUnit());
  p.drawText(plot.right() - fm.horizontalAdvance(xUnit), plot.bottom() + 3 + fm.height() + fm.ascent(),
             xUnit);
  p.drawText(r.left() + 2, plot.top() - 4, Utf8(g.ShownLevelUnit()));
  p.setPen(QPen(gridColour.lighter(160), 1));
  p.drawRect(plot.adjusted(0, 0, -1, -1));

  // The curve: a polyline while points are sparser than pixels, otherwise the
  // extremes of each pixel column, so no peak drops out between columns.
  const std::vector<float>& pts = g.Points();
  // The point vector may be shorter than the model's visible count, so the smaller number bounds
  // the indexes below.
  const int n = std::min<int>(static_cast<int>(pts.size()), g.VisiblePointCount());
  // One extra row above and below, because py puts the lowest level one pixel under the plot's
  // last row.
  p.setClipRect(plot.adjusted(0, -1, 0, 1));
  p.setRenderHint(QPainter::Antialiasing, false);
  if (n > 0 && g.PointCount() > 0) {
    // One point beyond each end of the visible range, so the curve runs on to
    // the plot's edges.
    auto [first, last] = g.VisibleIndexRange();
    first = std::max(0, first - 1);
    last = std::min(n - 1, last + 1);
    // x of point i in pixels: x0 + i × dx, without a division per point.
    const double x0 = px(g.AxisMin());
    const double dx = (g.AxisMax() - g.AxisMin()) / g.PointCount() / xSpan * plot.width();
    const bool decibel = g.DecibelScale();
    auto yOf = [&](int i) {
      const double v = pts[static_cast<size_t>(i)];
      return py(decibel ? g.ShownLevel(v) : v);
    };
    QPolygonF line;
    // Up to two points per pixel are joined directly: a plot 500 wide draws as many as 1000 points
    // this way.
    if (last - first + 1 <= 2 * plot.width()) {
      line.reserve(last - first + 1);
      for (int i = first; i <= last; ++i)
        line << QPointF(x0 + i * dx, yOf(i));
    } else {
      line.reserve(4 * plot.width() + 4);
      int column = -1;
      double lo = 0.0, hi = 0.0, firstY = 0.0, lastY = 0.0;
      // Writes out the finished column; a negative column means there is nothing to write.
      auto flush = [&] {
        if (column < 0)
          return;
        const double x = plot.left() + column + 0.5;
        // Entering at the first value and leaving at the last joins neighbouring columns where the
        // data does. Screen heights 40, 25, 60, 30 in one column become 40, 60, 25, 30.
        line << QPointF(x, firstY) << QPointF(x, lo) << QPointF(x, hi) << QPointF(x, lastY);
      };
      const double left = x0 - plot.left();
      for (int i = first; i <= last; ++i) {
        // Rounds down rather than towards zero, so a point half a pixel left of the plot is not
        // counted in column 0.
        const int c = static_cast<int>(std::floor(left + i * dx));
        const double y = yOf(i);
        if (c != column) {
          flush();
          column = c;
          lo = hi = firstY = y;
        }
        lo = std::max(lo, y); // screen y grows downwards
        hi = std::min(hi, y);
        lastY = y;
      }
      // The loop flushes a column when the next one begins, so the last needs its own call.
      flush();
    }
    if (g.Switch(CGridgl::kPropCurveFilled) && line.size() > 1) {
      QPolygonF area = line;
      // Closes the shape along the plot's lower edge, from the curve's last point back under its
      // first.
      area << QPointF(line.back().x(), plot.bottom() + 1) << QPointF(line.front().x(), plot.bottom() + 1);
      QColor fill = curveColour;
      fill.setAlpha(70);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawPolygon(area);
      p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(curveColour, 1));
    p.drawPolyline(line);
    // This few points means the direct branch ran, so each vertex of the line is a real point and
    // not a column extreme.
    if (g.Switch(CGridgl::kPropPointMarks) && last - first < plot.width() / 4)
      for (const QPointF& q : line)
        p.drawRect(QRectF(q.x() - 1.5, q.y() - 1.5, 3, 3));
  }

  // The two readouts share the row above the plot while they fit side by side.
  const bool pointerInPlot = g.HasPointer() && g.PointerX() >= plot.left() && g.PointerX() <= plot.right();
  QString pointerText, peakText;
  // The inverse of px turns the pointer's pixel back into an axis value. With the readout switched
  // off the text stays empty, but the pointer line is still drawn.
  if (pointerInPlot && g.Switch(CGridgl::kPropReadoutShown))
    pointerText = Utf8(g.ReadoutAt(vMin + (g.PointerX() - plot.left()) * xSpan / plot.width()));
  const auto peak = g.PeakReadout() ? g.FindPeak() : std::nullopt;
  if (peak)
    peakText = Utf8(g.PeakText(*peak));
  const GridReadoutPlaces places = PlaceGridReadouts(r, font, pointerText, peakText);

  // The peak readout: a mark on the largest component and its values.
  if (peak) {
    // The mark sits just above the curve, in the readout row at the top.
    p.setClipping(false);
    const QPointF at(px(peak->x), py(g.ShownLevel(peak->level)));
    p.setPen(QPen(textColour, 1));
    p.setBrush(textColour);
    // A small triangle pointing down, its tip 2 pixels above the curve and its base 9 above.
    p.drawPolygon(QPolygonF({at + QPointF(0, -2), at + QPointF(-4, -9), at + QPointF(4, -9)}));
    p.setBrush(Qt::NoBrush);
    // Moved into the plot it keeps the background under it, so the curve
    // does not run through the text.
    if (places.peak.top() >= plot.top())
      p.fillRect(places.peak.adjusted(-2, 0, 2, 0), ToQColor(g.GetColour(CGridgl::kColourBackground)));
    p.drawText(places.peak.left(), places.peak.top() + fm.ascent(), peakText);
  }
  p.setClipping(false);

  // The pointer: a line through the graph and the readout of its point.
  if (pointerInPlot) {
    p.setPen(QPen(textColour, 1, Qt::DashLine));
    p.drawLine(g.PointerX(), plot.top(), g.PointerX(), plot.bottom());
    if (!pointerText.isEmpty()) {
      p.setPen(textColour);
      p.drawText(places.pointer.left(), places.pointer.top() + fm.ascent(), pointerText);
    }
  }
  p.restore();
}

QtGridView::QtGridView(CGridgl& model, QWidget* parent) : QtModelView(model, parent), grid_(model) {
  setMouseTracking(true);
}

// With 0 to 1000 visible and a plot 500 wide starting at 60, x = 310 gives 500. Positions beside
// the plot give values outside the visible range; the caller limits them where that matters.
double QtGridView::AxisAt(int x) const {
  const QRect plot = GridPlotArea(rect(), font());
  const double span = grid_.VisibleMax() - grid_.VisibleMin();
  return grid_.VisibleMin() + (x - plot.left()) * span / std::max(1, plot.width());
}

// The inverse of AxisAt. The visible span is the divisor, so it must not be zero.
int QtGridView::PixelAt(double axis) const {
  const QRect plot = GridPlotArea(rect(), font());
  const double span = grid_.VisibleMax() - grid_.VisibleMin();
  return plot.left() +
         static_cast<int>(std::lround((axis - grid_.VisibleMin()) / span * plot.width()));
}

void QtGridView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintGrid(p, grid_, rect(), font());
  // The band shows from 3 pixels on, while the release zooms from 5, so a slightly shaky click
  // changes nothing.
  if (dragging_ && std::abs(dragNow_ - dragStart_) > 2) {
    const QRect plot = GridPlotArea(rect(), font());
    QColor band = ToQColor(grid_.GetColour(CGridgl::kColourText));
    band.setAlpha(50);
    p.fillRect(QRect(QPoint(std::min(dragStart_, dragNow_), plot.top()),
                     QPoint(std::max(dragStart_, dragNow_), plot.bottom())),
               band);
  }
}

void QtGridView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (dragging_) {
    dragNow_ = at.x();
    update();
  }
  grid_.SetPointer(at.x(), at.y());
}

void QtGridView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return QtModelView::mousePressEvent(e);
  dragging_ = true;
  dragStart_ = dragNow_ = e->position().toPoint().x();
}

void QtGridView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_)
    return QtModelView::mouseReleaseEvent(e);
  dragging_ = false;
  const int end = e->position().toPoint().x();
  if (std::abs(end - dragStart_) > 4) {
    // Sorting the ends lets the drag run in either direction. The band is then cut to the axis,
    // and one that lies wholly outside it is ignored.
    const double a = AxisAt(std::min(dragStart_, end)), b = AxisAt(std::max(dragStart_, end));
    const double lo = std::max(a, grid_.AxisMin()), hi = std::min(b, grid_.AxisMax());
    if (hi > lo) {
      // Zooming to the band keeps at least the narrowest span the wheel allows.
      grid_.SetVisibleRange(lo, hi);
      grid_.ZoomAround(0.5 * (lo + hi), 1.0);
    }
  }
  update();
}

void QtGridView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return QtModelView::mouseDoubleClickEvent(e);
  // Qt sends another release after the double click; with dragging_ cleared it cannot zoom again.
  dragging_ = false;
  grid_.RestoreFullRange();
}

void QtGridView::wheelEvent(QWheelEvent* e) {
  // Small deltas from fine wheels add up until they make a step of 120: three of 50 give one step
  // and leave 30.
  wheelRest_ += e->angleDelta().y();
  const int steps = wheelRest_ / 120;
  wheelRest_ -= steps * 120;
  if (steps != 0)
    grid_.ZoomAround(AxisAt(static_cast<int>(e->position().x())), std::pow(0.8, steps));
  e->accept();
}

void QtGridView::leaveEvent(QEvent* e) {
  grid_.ClearPointer();
  QtModelView::leaveEvent(e);
}

void QtGridView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  QAction* decibel = menu.addAction(QStringLiteral("Шкала в %1").arg(Utf8(grid_.DecibelUnit())));
  decibel->setCheckable(true);
  decibel->setChecked(grid_.DecibelScale());
  QMenu* averaging = menu.addMenu(QStringLiteral("Усреднение"));
  // The averaging entries carry their frame count as data, which is how they are recognised once
  // the other actions have been ruled out.
  for (int frames : CGridgl::kAveragingChoices) {
    QAction* a = averaging->addAction(AveragingChoiceText(frames));
    a->setCheckable(true);
    a->setChecked(grid_.AveragedFrames() == frames);
    a->setData(frames);
  }
  QAction* peak = menu.addAction(QStringLiteral("Пиковое значение"));
  peak->setCheckable(true);
  peak->setChecked(grid_.PeakReadout());
  menu.addSeparator();
  QAction* full = menu.addAction(QStringLiteral("Весь диапазон"));
  QAction* chosen = menu.exec(e->globalPos());
  if (!chosen)
    return;
  if (chosen == decibel)
    grid_.UserSetDecibelScale(!grid_.DecibelScale());
  else if (chosen == peak)
    grid_.UserSetPeakReadout(!grid_.PeakReadout());
  else if (chosen == full)
    grid_.RestoreFullRange();
  else if (chosen->data().isValid())
    grid_.UserSetAveragedFrames(chosen->data().toInt());
}

} // namespace ui
