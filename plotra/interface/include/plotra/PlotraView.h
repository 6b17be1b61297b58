#pragma once
// The window side of the display control: what a host (a Qt widget, the
// off-screen host of tests and snapshots) hands the control, and what the
// control asks back of its host.
//
// The host creates the control, asks it for IPlotraView, gives it its
// services with SetHostServices, tells it about window creation through
// com::IControlWindow::OnCreate, and then forwards paints, mouse, wheel, key
// and timer events. Pixel coordinates are window pixels with the origin at
// the top-left corner, as mouse messages carry them.
#include <com/Control.h>
#include <com/Unknown.h>
#include <wgl/GlHostContext.h>

#include <cstdint>
#include <string>

namespace plotra {

// Cursor identifiers the control asks for (its two cursor resources).
constexpr int32_t kCursorArrow = 0;         // the host's default cursor
constexpr int32_t kCursorLeftRight = 203;   // X markers and the delay marker
constexpr int32_t kCursorUpDown = 204;      // Y markers, trigger level, channels

// Message box styles of the control's messages.
constexpr uint32_t kMessageOk = 0x00000000;
constexpr uint32_t kMessageIconError = 0x00000010;

// Key codes as the control reads them.
constexpr int32_t kKeyC = 67;

// What became of a copy to the clipboard.
enum class ClipboardResult : int32_t {
  Copied = 0,
  CannotOpen = 1,  // the clipboard could not be opened or emptied: left as it was
  CannotSet = 2,   // opened, but it refused the picture
};

// Timer the control uses to throttle OnParametersChanged.
constexpr uint32_t kNotifyTimerId = 1;
constexpr uint32_t kNotifyTimerPeriodMs = 100;

// What the host does for the control. It outlives the control's window.
class IPlotraHostServices : public com::IControlSite {
public:
  // Starts (or restarts) a periodic timer; the host calls
  // IPlotraView::OnTimer(id) every periodMs until KillTimer(id).
  virtual void SetTimer(uint32_t id, uint32_t periodMs) = 0;
  virtual void KillTimer(uint32_t id) = 0;
  // Shows one of the cursors above until the pointer moves again (the host
  // goes back to its arrow before it forwards the next move).
  virtual void SetCursor(int32_t cursorId) = 0;
  // Screen position to window pixels (the wheel arrives in screen
  // coordinates); false when the window has no place on a screen.
  virtual bool ScreenToWindow(int32_t* x, int32_t* y) = 0;
  // Moves the mouse pointer to a window pixel.
  virtual void MovePointer(int32_t x, int32_t y) = 0;
  // A modal message box with one of the styles above.
  virtual void MessageBox(const std::wstring& text, uint32_t style) = 0;
  // The paint found a pending copy to the clipboard (Ctrl+C or
  // PushToClipBoard): put a picture of the control's window (width x height
  // pixels) on the system clipboard as an image. Called with the paint's
  // context current and the new picture drawn, before the buffers are
  // swapped: a host that can read the screen copies the window's area from
  // it (the previous frame with whatever covers it), one that cannot reads
  // back the rendered frame. The control shows the message of a failure.
  virtual ClipboardResult CopyPictureToClipboard(int32_t width, int32_t height) = 0;

protected:
  ~IPlotraHostServices() = default;
};

// {9d6a3c10-2f7b-4e55-b1a4-5c0de7f81a32}
constexpr com::IID IID_IPlotraView = {0x9d6a3c10, 0x2f7b, 0x4e55, {0xb1, 0xa4, 0x5c, 0x0d, 0xe7, 0xf8, 0x1a, 0x32}};

class IPlotraView : public com::IUnknown {
public:
  // Also the control's site (IControlWindow::SetSite); null detaches.
  virtual com::HRESULT SetHostServices(IPlotraHostServices* services) = 0;
  // One paint of the whole window, w x h pixels, into the host's context
  // (made current by the control for the duration of the paint).
  virtual com::HRESULT OnPaint(wgl::GlHostContext* context, int32_t width, int32_t height) = 0;
  virtual void OnMouseMove(int32_t x, int32_t y) = 0;
  virtual void OnLButtonDown(int32_t x, int32_t y) = 0;
  virtual void OnLButtonUp(int32_t x, int32_t y) = 0;
  virtual void OnRButtonDown(int32_t x, int32_t y) = 0;
  // Screen coordinates of the pointer, and the wheel delta (120 per notch,
  // positive away from the user).
  virtual void OnMouseWheel(int32_t screenX, int32_t screenY, int32_t delta) = 0;
  virtual void OnKeyDown(int32_t key, bool ctrlDown) = 0;
  virtual void OnTimer(uint32_t id) = 0;

protected:
  ~IPlotraView() = default;
};

}  // namespace plotra
