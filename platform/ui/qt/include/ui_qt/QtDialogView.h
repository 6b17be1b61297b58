// The window of a dialog of the model: a top-level widget with a view for every
// child window. Resizing, the close box, Enter and Escape go to the model; a
// context menu can offer the About command of the system menu.
#ifndef UI_QT_QTDIALOGVIEW_H
#define UI_QT_QTDIALOGVIEW_H

#include <QWidget>

#include <functional>

#include "ui/CDialog.h"

namespace ui {

class QtDialogView : public QWidget {
 public:
  // Makes the content of a child the panel widgets do not cover (for example an
  // embedded control); null leaves the child without a view.
  using ChildFactory = std::function<QWidget*(CWnd& child)>;

  QtDialogView(CDialog& dlg, const QColor& background, ChildFactory extra = {},
               const QString& aboutCommand = QString());
  ~QtDialogView() override;

  // Shows or hides the window whenever the dialog's visibility changes; the
  // back end turns this on once it has shown (or not shown) the window first.
  void FollowVisibility();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  CDialog& dlg_;
  QColor background_;
  QString aboutCommand_;
  bool painted_ = false;
  bool followVisibility_ = false;
};

} // namespace ui

#endif
