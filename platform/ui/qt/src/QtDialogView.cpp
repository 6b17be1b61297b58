/*
 * Builds the window of a dialog model: each child gets a matching view, and title, background and
 * size come from the model. Resizing, the first paint, closing, Enter, Escape and the about
 * command go back to the model, which decides what they do. The model reports its own changes
 * through an observer that points at this view, so the model must outlive the view.
 */
#include "ui_qt/QtDialogView.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/CGridgl.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxindicatorctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"
#include "ui/WindowMessages.h"
#include "ui_qt/QtButtonView.h"
#include "ui_qt/QtGridView.h"
#include "ui_qt/QtIndicatorView.h"
#include "ui_qt/QtRegulatorView.h"
#include "ui_qt/QtTextDispView.h"

namespace ui {

namespace {

// A child without a panel widget of its own: it follows its model window and
// holds whatever content the shell made for it.
class HostView : public QtModelView {
 public:
  HostView(CWnd& model, QWidget* parent, QWidget* content) : QtModelView(model, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }
};

// The panel types are tried first, so extra is asked just for a child that none of the casts
// match. A null result means the child gets no view.
QWidget* MakeView(CWnd& child, QWidget* parent, const QtDialogView::ChildFactory& extra) {
  if (auto* b = dynamic_cast<CKxbuttonctrl1*>(&child))
    return new QtButtonView(*b, parent);
  if (auto* l = dynamic_cast<CKxregulatorctrl1*>(&child))
    return new QtRegulatorView(*l, parent);
  if (auto* k = dynamic_cast<CKxindicatorctrl1*>(&child))
    return new QtIndicatorView(*k, parent);
  if (auto* t = dynamic_cast<CTextdispctrl1*>(&child))
    return new QtTextDispView(*t, parent);
  if (auto* g = dynamic_cast<CGridgl*>(&child))
    return new QtGridView(*g, parent);
  if (extra)
    if (QWidget* content = extra(child))
      return new HostView(child, parent, content);
  return nullptr;
}

} // namespace

QtDialogView::QtDialogView(CDialog& dlg, const QColor& background, ChildFactory extra,
                           const QString& aboutCommand)
    : dlg_(dlg), background_(background), aboutCommand_(aboutCommand) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString::fromStdString(dlg.GetWindowText()));
  // A dialog that paints its own background says so.
  const intptr_t colour = dlg.SendMessage(WM_CTLCOLORDLG);
  // The low 24 bits of the answer carry the colour; the mask drops the rest before the conversion.
  if (IsColourAnswer(colour))
    background_ = ToQColor(static_cast<OleColor>(colour & 0x00FFFFFF));
  const Rect r = dlg.GetWindowRect();
  for (CWnd* child : dlg.Children())
    if (QWidget* v = MakeView(*child, this, extra))
      v->setVisible(child->IsWindowVisible());
  MinMaxInfo info;
  // The model fills info through the pointer in the last parameter. The minimum is applied when
  // both of its sides are positive.
  dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  if (info.minTrackWidth > 0 && info.minTrackHeight > 0)
    setMinimumSize(info.minTrackWidth, info.minTrackHeight);
  // The minimum wins over a smaller model rectangle: 300 wide with a minimum of 400 opens at 400.
  resize(std::max(r.Width(), minimumWidth()), std::max(r.Height(), minimumHeight()));
  dlg.SetChangeObserver([this](CWnd& w) {
    const QString title = QString::fromStdString(w.GetWindowText());
    if (windowTitle() != title)
      setWindowTitle(title);
    if (followVisibility_ && isVisible() != w.IsWindowVisible())
      setVisible(w.IsWindowVisible());
  });
}

void QtDialogView::FollowVisibility() {
  followVisibility_ = true;
}

QtDialogView::~QtDialogView() {
  // The observer captured this view, so it has to go before the view does.
  dlg_.SetChangeObserver({});
}

void QtDialogView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  dlg_.SendMessage(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
                   MakeSizeParam(width(), height()));
}

void QtDialogView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  if (!painted_) {
    // The model's first paint may switch the layout: let it run after this one.
    painted_ = true;
    // The view is the timer's context, so the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { dlg_.SendMessage(WM_PAINT); });
  }
}

void QtDialogView::closeEvent(QCloseEvent* e) {
  // The model decides: it ends the dialog, and the shell closes this window then.
  e->ignore();
  if (!dlg_.HasEnded())
    dlg_.OnClose();
}

void QtDialogView::keyPressEvent(QKeyEvent* e) {
  // A knob view consumes Enter itself, so taking a typed value there does not also confirm the
  // dialog.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    dlg_.OnOK();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    dlg_.OnCancel();
    return;
  }
  QWidget::keyPressEvent(e);
}

void QtDialogView::contextMenuEvent(QContextMenuEvent* e) {
  if (aboutCommand_.isEmpty())
    return QWidget::contextMenuEvent(e);
  QMenu menu(this);
  QAction* about = menu.addAction(aboutCommand_);
  // A dismissed menu returns null, which differs from the action, so nothing is sent.
  if (menu.exec(e->globalPos()) == about)
    dlg_.SendMessage(WM_SYSCOMMAND, 16);
}

} // namespace ui
