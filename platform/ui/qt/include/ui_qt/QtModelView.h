// Base of the Qt views of the window model: follows the model window's
// rectangle, visibility and enabled state, and repaints when it changes.
#ifndef UI_QT_QTMODELVIEW_H
#define UI_QT_QTMODELVIEW_H

#include <QColor>
#include <QWidget>

#include "ui/CWnd.h"

namespace ui {

// 0x00BBGGRR to a Qt colour.
QColor ToQColor(OleColor c);

class QtModelView : public QWidget {
 public:
  // The view must be destroyed before the model window.
  QtModelView(CWnd& model, QWidget* parent);
  ~QtModelView() override;

  CWnd& Model() const { return model_; }
  // Geometry, visibility and enabled state from the model, then a repaint.
  void SyncFromModel();

 protected:
  // A font whose size fits text into the rectangle (at most the height's share).
  QFont FittingFont(const QString& text, const QRect& rect, double heightShare = 0.6) const;
  // The raised or sunken 3-D edge of a panel widget.
  void DrawBevel(QPainter& p, const QRect& r, bool sunken) const;

 private:
  CWnd& model_;
};

} // namespace ui

#endif
