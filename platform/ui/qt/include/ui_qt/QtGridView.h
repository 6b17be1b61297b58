// The panel's grid graph as an instrument graph: its background, a grid with
// labelled frequency and level axes in the graph's units, the curve in the
// curve colour, and a readout line of the point under the pointer built from
// the graph's two readout formats. The wheel zooms the visible frequency range
// around the pointer, a drag with the left button zooms to the dragged band, a
// double click shows the whole axis again; the context menu offers the
// decibel scale, averaging and the peak readout.
#ifndef UI_QT_QTGRIDVIEW_H
#define UI_QT_QTGRIDVIEW_H

#include <QRect>
#include <QString>

#include "ui/CGridgl.h"
#include "ui_qt/QtModelView.h"

class QPainter;

namespace ui {

// Where the curve goes inside a graph of size r with this font.
QRect GridPlotArea(const QRect& r, const QFont& font);
// Where the two readouts of a graph of size r go: the pointer's at the top
// left and the peak's at the top right of the row above the plot, the peak's
// moved down into the plot's top right when the two would run into each other
// (an empty text takes no room).
struct GridReadoutPlaces {
  QRect pointer;
  QRect peak;
};
GridReadoutPlaces PlaceGridReadouts(const QRect& r, const QFont& font, const QString& pointerText,
                                    const QString& peakText);
// The context menu's text of an averaging choice: "Выкл" for 0, else the
// number of frames with the noun in the case the number asks for.
QString AveragingChoiceText(int frames);
// Draws the graph into r (the view's paint, also usable into an image).
void PaintGrid(QPainter& p, const CGridgl& grid, const QRect& r, const QFont& font);

class QtGridView : public QtModelView {
 public:
  QtGridView(CGridgl& model, QWidget* parent);

  // Axis value at a pixel column of the view, and back.
  double AxisAt(int x) const;
  int PixelAt(double axis) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  CGridgl& grid_;
  bool dragging_ = false;
  int dragStart_ = 0;
  int dragNow_ = 0;
  int wheelRest_ = 0;
};

} // namespace ui

#endif
