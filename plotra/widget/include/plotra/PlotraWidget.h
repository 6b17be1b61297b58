#pragma once
// A Qt widget that hosts the display control: it creates the control by its
// ProgID through the component layer, lends it a compatibility-profile GL
// context, and forwards paints, resizes, mouse, wheel, key and timer events.
// The control's cursors, pointer moves and messages are shown by the widget;
// its events arrive as Qt signals.
//
//   plotra::PlotraWidget view;
//   if (!view.control()) ...           // the ProgID is not registered
//   view.control()->put_ChannelCount(2);
//   connect(&view, &plotra::PlotraWidget::parametersChanged, ...);
#include <plotra/DPlotra.h>
#include <plotra/PlotraView.h>

#include <QImage>
#include <QOpenGLWidget>

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace plotra {

class PlotraWidget : public QOpenGLWidget, private IPlotraHostServices {
  Q_OBJECT
public:
  explicit PlotraWidget(QWidget* parent = nullptr);
  ~PlotraWidget() override;

  // The control, or null when it could not be created (see creationResult).
  _DPlotra* control() const { return control_; }
  com::HRESULT creationResult() const { return creation_; }

  // Who shows the control's message boxes; a QMessageBox by default.
  void setMessageHandler(std::function<void(const QString& text, uint32_t style)> handler) {
    messageHandler_ = std::move(handler);
  }

  // Who puts the control's picture on the clipboard; the system clipboard
  // by default (WriteSystemClipboard).
  void setClipboardWriter(std::function<ClipboardResult(const QImage& picture)> writer) {
    clipboardWriter_ = std::move(writer);
  }
  // Puts the picture on the system clipboard as an image: CannotOpen when
  // there is no clipboard to use here (no application, not its thread),
  // CannotSet when the platform did not take the data.
  static ClipboardResult WriteSystemClipboard(const QImage& picture);
  // True where the screen can be read at the widget's place (X11, Xvfb
  // included); elsewhere (Wayland, off-screen) a copy takes the rendered frame.
  static bool ScreenReadable();

  // The surface format the widget asks for: compatibility profile,
  // double-buffered RGB with depth and no alpha, as the control's pixel
  // format describes.
  static QSurfaceFormat requestedFormat();

signals:
  void parametersChanged();
  void rightClickField(int fieldIndex);
  // A copy to the clipboard (Ctrl+C, PushToClipBoard) succeeded: the
  // picture that was put there.
  void clipboardPictureReady(const QImage& picture);
  // A property changed through the control: the host should save them.
  void propertiesModified();

protected:
  bool event(QEvent* event) override;
  void paintGL() override;
  void resizeGL(int w, int h) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  class Context;
  class Sink;

  // IControlSite / IPlotraHostServices
  void InvalidateControl() override;
  void ControlModified() override;
  void ShowModalMessage(const std::wstring& caption, const std::wstring& text) override;
  int32_t RunModalDialog(const com::DialogTemplate& dialog) override;
  void SetTimer(uint32_t id, uint32_t periodMs) override;
  void KillTimer(uint32_t id) override;
  void SetCursor(int32_t cursorId) override;
  bool ScreenToWindow(int32_t* x, int32_t* y) override;
  void MovePointer(int32_t x, int32_t y) override;
  void MessageBox(const std::wstring& text, uint32_t style) override;
  ClipboardResult CopyPictureToClipboard(int32_t width, int32_t height) override;

  QPoint devicePixels(const QPointF& logical) const;
  QImage renderedFrame(int32_t width, int32_t height) const;
  QImage screenArea() const;
  void showMessage(const QString& text, uint32_t style);

  _DPlotra* control_ = nullptr;
  IPlotraView* view_ = nullptr;
  com::IControlWindow* window_ = nullptr;
  com::IEventSource* source_ = nullptr;
  Sink* sink_ = nullptr;
  uint32_t cookie_ = 0;
  com::HRESULT creation_ = com::E_FAIL;
  std::unique_ptr<Context> context_;
  std::map<uint32_t, QTimer*> timers_;
  std::function<void(const QString&, uint32_t)> messageHandler_;
  std::function<ClipboardResult(const QImage&)> clipboardWriter_;
};

}  // namespace plotra
