/*
 * Joins a display control, created by ProgID, to a Qt OpenGL widget in both directions. Qt's paint
 * and input events go to the control through view_. The control calls back through the host
 * services for repaints, timers, cursors, dialogs and the clipboard, and through the sink for its
 * events. Without a view_ the widget still works, but paints black and passes no input on. The
 * inPaint flag in context_ is set just around the control's painting and decides whether the GL
 * context must be switched and whether a message box has to wait.
 */
#include "plotra/PlotraWidget.h"

#include <com/DispatchObject.h>
#include <com/EventSource.h>
#include <com/PropertyBag.h>
#include <com/Registry.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <cmath>
#include <vector>

namespace plotra {

// The widget's context as the control sees it. During paintGL Qt has it
// current with the widget's framebuffer bound and swaps it itself, so the
// control's make-current and release are no-ops there.
class PlotraWidget::Context final : public wgl::GlHostContext {
public:
  explicit Context(PlotraWidget* w) : w_(w) {}
  bool makeCurrent() override {
    if (inPaint) return true;
    w_->makeCurrent();
    // QOpenGLWidget::makeCurrent returns nothing, so success is checked afterwards. context() is
    // null until the widget has been initialized, and that counts as failure.
    return w_->context() != nullptr && QOpenGLContext::currentContext() == w_->context();
  }
  void doneCurrent() override {
    if (!inPaint) w_->doneCurrent();
  }
  void swapBuffers() override {}
  bool inPaint = false;

private:
  PlotraWidget* w_;
};

// Turns the control's events into the widget's signals.
class PlotraWidget::Sink final : public com::DispatchObject {
public:
  explicit Sink(PlotraWidget* w) : w_(w) {}
  com::HRESULT Invoke(com::DISPID id, com::InvokeKind, const com::Variant* args, size_t count,
                      com::Variant*) override {
    // The event source may still hold a reference after the widget is gone; an orphaned sink
    // accepts the event and does nothing.
    if (!w_) return com::S_OK;
    if (id == eventid::OnParametersChanged) emit w_->parametersChanged();
    else if (id == eventid::OnRClickField && count == 1 && args) emit w_->rightClickField(args[0].I32());
    return com::S_OK;
  }
  com::HRESULT GetIDOfName(const std::wstring&, com::DISPID*) override { return com::DISP_E_UNKNOWNNAME; }
  void Orphan() { w_ = nullptr; }

private:
  // Private, so that the sink cannot live on the stack or be deleted directly: its life ends
  // through Release.
  ~Sink() override = default;
  PlotraWidget* w_;
};

QSurfaceFormat PlotraWidget::requestedFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setAlphaBufferSize(0);
  f.setDepthBufferSize(24);
  f.setStencilBufferSize(0);
  return f;
}

// The format has to be set before Qt creates the context, hence first. Each early return leaves
// view_ null, which the event handlers test before they use it.
PlotraWidget::PlotraWidget(QWidget* parent) : QOpenGLWidget(parent), context_(new Context(this)) {
  setFormat(requestedFormat());
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  void* p = nullptr;
  creation_ = com::CoCreateInstance(kPlotraProgId, IID__DPlotra, &p);
  if (creation_ != com::S_OK) return;
  control_ = static_cast<_DPlotra*>(p);
  if (control_->QueryInterface(IID_IPlotraView, &p) != com::S_OK) {
    // A control without the view interface is of no use here: its reference is given back and
    // control_ cleared, so control() reports null and creationResult() gives the reason.
    control_->Release();
    control_ = nullptr;
    creation_ = com::E_NOINTERFACE;
    return;
  }
  view_ = static_cast<IPlotraView*>(p);
  if (control_->QueryInterface(com::IID_IControlWindow, &p) == com::S_OK) window_ = static_cast<com::IControlWindow*>(p);
  if (control_->QueryInterface(com::IID_IEventSource, &p) == com::S_OK) {
    source_ = static_cast<com::IEventSource*>(p);
    sink_ = new Sink(this);
    // Zero stands for "not connected"; the destructor calls Unadvise for a nonzero cookie only.
    if (source_->Advise(sink_, &cookie_) != com::S_OK) cookie_ = 0;
  }
  // The host is set before OnCreate, so it is already in place for whatever the control asks for
  // there.
  view_->SetHostServices(this);
  if (window_) window_->OnCreate();
}

// The body runs before context_ and the QOpenGLWidget base are destroyed, so the control can still
// make the context current in OnDestroy. The host services are withdrawn only after that call.
PlotraWidget::~PlotraWidget() {
  // Timers go first, so that no timeout reaches a control being torn down. With the map emptied, a
  // KillTimer call during OnDestroy finds nothing instead of a deleted timer.
  for (auto& t : timers_) delete t.second;
  timers_.clear();
  if (window_) {
    // The control deletes its glyph lists in our context.
    window_->OnDestroy();
    window_->Release();
  }
  if (source_) {
    if (cookie_) source_->Unadvise(cookie_);
    source_->Release();
  }
  if (sink_) {
    sink_->Orphan();
    sink_->Release();
  }
  if (view_) {
    view_->SetHostServices(nullptr);
    view_->Release();
  }
  if (control_) control_->Release();
}

// Floor, not truncation, keeps positions left of or above the widget negative. At a ratio of 1.5,
// x = 101 gives 151.5 and so 151, while x = -0.5 gives -1 where truncation would give 0, a column
// inside the widget.
QPoint PlotraWidget::devicePixels(const QPointF& logical) const {
  const qreal dpr = devicePixelRatioF();
  return QPoint(static_cast<int>(std::floor(logical.x() * dpr)), static_cast<int>(std::floor(logical.y() * dpr)));
}

bool PlotraWidget::event(QEvent* event) {
  // Ctrl+C is the control's own key: no shortcut of the window takes it
  // while the control has the focus.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
      // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
      // keyPressEvent.
      event->accept();
      return true;
    }
  }
  return QOpenGLWidget::event(event);
}

void PlotraWidget::paintGL() {
  if (!view_) {
    QOpenGLContext::currentContext()->functions()->glClearColor(0, 0, 0, 1);
    QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  const qreal dpr = devicePixelRatioF();
  // Makes the context's calls no-ops and MessageBox defer its box while OnPaint runs. It must be
  // cleared afterwards, or later calls outside a paint would skip makeCurrent.
  context_->inPaint = true;
  view_->OnPaint(context_.get(), static_cast<int32_t>(std::lround(width() * dpr)),
                 static_cast<int32_t>(std::lround(height() * dpr)));
  context_->inPaint = false;
}

// The new size is not kept: paintGL works it out from width() and height() on every paint.
void PlotraWidget::resizeGL(int, int) { update(); }

void PlotraWidget::mouseMoveEvent(QMouseEvent* event) {
  // As the platform does on every move: back to the arrow, the control sets
  // its own again while over a marker.
  unsetCursor();
  if (view_) {
    const QPoint p = devicePixels(event->position());
    view_->OnMouseMove(p.x(), p.y());
  }
}

void PlotraWidget::mousePressEvent(QMouseEvent* event) {
  if (!view_) return;
  const QPoint p = devicePixels(event->position());
  if (event->button() == Qt::LeftButton) view_->OnLButtonDown(p.x(), p.y());
  else if (event->button() == Qt::RightButton) view_->OnRButtonDown(p.x(), p.y());
}

void PlotraWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!view_ || event->button() != Qt::LeftButton) return;
  const QPoint p = devicePixels(event->position());
  view_->OnLButtonUp(p.x(), p.y());
}

void PlotraWidget::wheelEvent(QWheelEvent* event) {
  if (!view_) return;
  const int delta = event->angleDelta().y();
  // A purely horizontal scroll has no vertical delta and is not passed on.
  if (delta == 0) return;
  const QPointF g = event->globalPosition();
  // Unlike the other mouse calls this passes the screen position, in Qt's logical units;
  // ScreenToWindow turns such a position into the widget's device pixels.
  view_->OnMouseWheel(static_cast<int32_t>(std::floor(g.x())), static_cast<int32_t>(std::floor(g.y())), delta);
  event->accept();
}

void PlotraWidget::keyPressEvent(QKeyEvent* event) {
  if (!view_) return;
  // Letters and digits carry the platform's key codes in Qt too.
  const int key = event->key() >= 0 && event->key() < 0x100 ? event->key() : 0;
  // Codes from 0x100 up arrive as 0: Qt::Key_C is 0x43 and passes unchanged, while Qt::Key_Left is
  // 0x01000012 and becomes 0.
  view_->OnKeyDown(key, (event->modifiers() & Qt::ControlModifier) != 0);
}

void PlotraWidget::InvalidateControl() { update(); }

void PlotraWidget::ControlModified() { emit propertiesModified(); }

void PlotraWidget::ShowModalMessage(const std::wstring& caption, const std::wstring& text) {
  QMessageBox::about(this, QString::fromStdWString(caption), QString::fromStdWString(text));
}

void PlotraWidget::SetTimer(uint32_t id, uint32_t periodMs) {
  // The reference is to the map's own slot, null for a new id. The timeout is connected just once
  // per id; a repeated call restarts the same timer with the new period.
  QTimer*& t = timers_[id];
  if (!t) {
    t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, id] {
      if (view_) view_->OnTimer(id);
    });
  }
  t->start(static_cast<int>(periodMs));
}

void PlotraWidget::KillTimer(uint32_t id) {
  auto it = timers_.find(id);
  // Stopped but not deleted, as the control may call this from OnTimer, inside that timer's own
  // signal. A later SetTimer starts it again.
  if (it != timers_.end()) it->second->stop();
}

void PlotraWidget::SetCursor(int32_t cursorId) {
  if (cursorId == kCursorLeftRight) setCursor(Qt::SizeHorCursor);
  else if (cursorId == kCursorUpDown) setCursor(Qt::SizeVerCursor);
  else unsetCursor();
}

bool PlotraWidget::ScreenToWindow(int32_t* x, int32_t* y) {
  if (!x || !y) return false;
  const QPointF local = mapFromGlobal(QPointF(*x, *y));
  const QPoint p = devicePixels(local);
  *x = p.x();
  *y = p.y();
  return true;
}

void PlotraWidget::MovePointer(int32_t x, int32_t y) {
  const qreal dpr = devicePixelRatioF();
  // The inverse of devicePixels: at a ratio of 1.5, device pixel 150 becomes logical 100.
  QCursor::setPos(mapToGlobal(QPoint(static_cast<int>(x / dpr), static_cast<int>(y / dpr))));
}

void PlotraWidget::MessageBox(const std::wstring& text, uint32_t style) {
  const QString t = QString::fromStdWString(text);
  // A modal box must not run inside paintGL (the copy's messages come from
  // the paint): it is shown once the paint is over.
  if (context_->inPaint) {
    // The text and style are captured by value because the call runs after this method has
    // returned. With this as the context object, Qt drops the call if the widget is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this, t, style] { showMessage(t, style); }, Qt::QueuedConnection);
    return;
  }
  showMessage(t, style);
}

void PlotraWidget::showMessage(const QString& text, uint32_t style) {
  if (messageHandler_) {
    messageHandler_(text, style);
    return;
  }
  if (style & kMessageIconError) QMessageBox::critical(this, QString(), text);
  else QMessageBox::information(this, QString(), text);
}

int32_t PlotraWidget::RunModalDialog(const com::DialogTemplate& dialog) {
  // Dialog units from the metrics of the dialog font at the template's size.
  QFont font = QApplication::font();
  font.setPointSize(dialog.fontPoints > 0 ? dialog.fontPoints : 8);
  const QFontMetrics fm(font);
  // Average letter width, rounded to nearest in integers: 52 letters 390 pixels wide give 390 / 26
  // = 15, then (15 + 1) / 2 = 8 for a true 7.5.
  const int average =
      (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  const int lineHeight = fm.height();
  // A horizontal unit is a quarter of the average width, a vertical one an eighth of the line
  // height. Multiplying first keeps precision: 3 units at width 7 give 21 / 4 = 5, where 7 / 4
  // first would give 3.
  auto px = [average](int du) { return du * average / 4; };
  auto py = [lineHeight](int du) { return du * lineHeight / 8; };

  QDialog box(this);
  box.setFont(font);
  box.setWindowTitle(QString::fromStdWString(dialog.caption));
  box.setFixedSize(px(dialog.cx), py(dialog.cy));
  int32_t result = com::kDialogCancel;
  for (const com::DialogItem& item : dialog.items) {
    const QRect place(px(item.x), py(item.y), px(item.cx), py(item.cy));
    switch (item.kind) {
      case com::DialogItem::Kind::Icon: {
        auto* label = new QLabel(&box);
        const int n = item.iconSize;
        // Four bytes per pixel are needed, 4096 for a 32-pixel icon; with a shorter buffer the
        // label stays empty.
        if (n > 0 && item.iconPixels.size() >= static_cast<size_t>(n) * static_cast<size_t>(n) * 4) {
          const QImage image(item.iconPixels.data(), n, n, n * 4, QImage::Format_RGBA8888);
          label->setPixmap(QPixmap::fromImage(image.copy()));
        }
        label->move(place.topLeft());
        label->resize(n, n);
        break;
      }
      case com::DialogItem::Kind::Static: {
        auto* label = new QLabel(QString::fromStdWString(item.text), &box);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(place);
        break;
      }
      case com::DialogItem::Kind::DefPushButton:
      case com::DialogItem::Kind::PushButton: {
        auto* button = new QPushButton(QString::fromStdWString(item.text), &box);
        button->setGeometry(place);
        button->setDefault(item.kind == com::DialogItem::Kind::DefPushButton);
        // Copied so that the click handler does not depend on the loop variable. box and result
        // can be captured by reference, since exec() finishes within this method.
        const int32_t id = item.id;
        connect(button, &QPushButton::clicked, &box, [&box, &result, id] {
          result = id;
          box.done(static_cast<int>(id));
        });
        break;
      }
    }
  }
  box.exec();
  // Taken from result, not from exec(), so closing the box without a button returns kDialogCancel.
  return result;
}

bool PlotraWidget::ScreenReadable() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Needs a current context with the frame to be read bound, as it is during paintGL. Width and
// height are in device pixels.
QImage PlotraWidget::renderedFrame(int32_t width, int32_t height) const {
  QImage image(width, height, QImage::Format_RGBA8888);
  QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
  f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  // GL rows run bottom-up; the picture is opaque whatever alpha the frame holds.
  return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

QImage PlotraWidget::screenArea() const {
  QScreen* s = screen();
  if (!s) return QImage();
  // The widget's rectangle on the screen: what the screen shows there now,
  // the previous frame and whatever covers it.
  const QPoint origin = mapToGlobal(QPoint(0, 0)) - s->geometry().topLeft();
  // Window 0 is the whole screen, with positions counted from its corner: a widget at global x
  // 2020 on a screen starting at 1920 is grabbed from 100.
  const QPixmap grabbed = s->grabWindow(0, origin.x(), origin.y(), width(), height());
  if (grabbed.isNull()) return QImage();
  return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
}

ClipboardResult PlotraWidget::WriteSystemClipboard(const QImage& picture) {
  // The cast gives null both without an application and for a QCoreApplication that has no GUI.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return ClipboardResult::CannotOpen;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return ClipboardResult::CannotOpen;
  auto* data = new QMimeData;
  data->setImageData(picture);
  clipboard->setMimeData(data, QClipboard::Clipboard);  // the clipboard owns it now
  // A platform that could not take the selection keeps (or reports) other data.
  if (clipboard->mimeData(QClipboard::Clipboard) != data) return ClipboardResult::CannotSet;
  return ClipboardResult::Copied;
}

// Prefers the screen and falls back to the rendered frame when the grab gives nothing. The signal
// is emitted before the control gets the result, and not at all when the writer refuses.
ClipboardResult PlotraWidget::CopyPictureToClipboard(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return ClipboardResult::CannotSet;
  QImage picture;
  if (ScreenReadable()) picture = screenArea();
  if (picture.isNull()) picture = renderedFrame(width, height);
  const ClipboardResult result = clipboardWriter_ ? clipboardWriter_(picture) : WriteSystemClipboard(picture);
  if (result == ClipboardResult::Copied) emit clipboardPictureReady(picture);
  return result;
}

}  // namespace plotra
