#pragma once
// A host that renders a display control into memory (OSMesa) and drives it
// with plain calls: paints, mouse, wheel and keys, and timers on a manual
// clock. It records what the control asks of it (redraws, cursors, pointer
// moves, messages, events), for tests and the snapshot tool.
//
//   std::unique_ptr<plotra::OffscreenHost> host;
//   plotra::OffscreenHost::Create(600, 400, &host);
//   host->Attach(control);          // any object that offers IPlotraView
//   host->Paint();
//   host->SavePng("shot.png");
#include <plotra/PlotraView.h>
#include <wgl/OffscreenContext.h>

#include <com/Dispatch.h>
#include <com/EventSource.h>
#include <com/Variant.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plotra {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba& o) const { return !(*this == o); }
};

class OffscreenHost final : public IPlotraHostServices {
public:
  struct Event {
    com::DISPID id;
    std::vector<com::Variant> args;
    uint64_t timeMs;  // manual clock at the event
  };
  struct Message {
    std::wstring text;
    uint32_t style;
  };

  static wgl::ContextStatus Create(int width, int height, std::unique_ptr<OffscreenHost>* out);
  ~OffscreenHost();
  OffscreenHost(const OffscreenHost&) = delete;
  OffscreenHost& operator=(const OffscreenHost&) = delete;

  // Hosts a control: gives it these services, connects the event recorder
  // and tells it its window exists. Keeps a reference until Detach. False
  // when the object is no displayable control.
  bool Attach(com::IUnknown* control);
  // Window destruction: the control frees its GL resources; the reference is dropped.
  void Detach();
  IPlotraView* View() const { return view_; }
  com::IDispatch* Dispatch() const { return dispatch_; }

  // Paints the whole window now (clears the pending redraw) and reads the
  // pixels back, unless readBack is false (benchmarks).
  bool Paint(bool readBack = true);
  // Paints only when the control asked for a redraw since the last paint.
  bool PaintIfInvalid();
  bool Resize(int width, int height);
  int Width() const { return context_->width(); }
  int Height() const { return context_->height(); }
  // Pixels of the last paint, top-down rows; (x, y) with the origin top-left.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  Rgba Pixel(int x, int y) const;
  bool SavePng(const std::string& path, std::string* error = nullptr) const;

  // Input in window pixels. The wheel is delivered in screen coordinates,
  // the window standing at ScreenOrigin() on the screen.
  void MouseMove(int x, int y);
  void LButtonDown(int x, int y);
  void LButtonUp(int x, int y);
  void RButtonDown(int x, int y);
  void Wheel(int x, int y, int delta);
  void KeyDown(int key, bool ctrl);
  int ScreenOriginX() const { return 100; }
  int ScreenOriginY() const { return 50; }

  // Manual clock: runs every timer that falls due within ms, in time order.
  void AdvanceClock(uint32_t ms);
  uint64_t NowMs() const { return nowMs_; }
  bool TimerActive(uint32_t id) const { return timers_.count(id) != 0; }

  // What the control asked for.
  int invalidations = 0;
  int modifications = 0;
  bool invalid = false;
  int32_t cursor = kCursorArrow;
  int pointerX = -1, pointerY = -1;  // last pointer position, window pixels
  int pointerMoves = 0;              // moves the control made
  std::vector<Message> messages;
  std::vector<com::DialogTemplate> dialogs;  // modal dialogs run, answered with OK
  std::vector<Event> events;
  // The clipboard: each copy reads back the rendered frame (there is no
  // screen to read here) unless clipboardAnswer refuses it, which leaves the
  // picture as it was.
  int clipboardCopies = 0;
  ClipboardResult clipboardAnswer = ClipboardResult::Copied;
  std::vector<uint8_t> clipboardPixels;  // top-down RGBA rows, as Pixels()
  int clipboardWidth = 0, clipboardHeight = 0;

  // IControlSite
  void InvalidateControl() override;
  void ControlModified() override;
  void ShowModalMessage(const std::wstring& caption, const std::wstring& text) override;
  int32_t RunModalDialog(const com::DialogTemplate& dialog) override;
  // IPlotraHostServices
  void SetTimer(uint32_t id, uint32_t periodMs) override;
  void KillTimer(uint32_t id) override;
  void SetCursor(int32_t cursorId) override;
  bool ScreenToWindow(int32_t* x, int32_t* y) override;
  void MovePointer(int32_t x, int32_t y) override;
  void MessageBox(const std::wstring& text, uint32_t style) override;
  ClipboardResult CopyPictureToClipboard(int32_t width, int32_t height) override;

private:
  class Sink;
  struct Timer {
    uint32_t period;
    uint64_t due;
  };
  OffscreenHost() = default;
  void PointerAt(int x, int y);

  std::unique_ptr<wgl::OffscreenContext> context_;
  std::vector<uint8_t> pixels_;
  com::IUnknown* control_ = nullptr;
  IPlotraView* view_ = nullptr;
  com::IControlWindow* window_ = nullptr;
  com::IDispatch* dispatch_ = nullptr;
  com::IEventSource* source_ = nullptr;
  Sink* sink_ = nullptr;
  uint32_t cookie_ = 0;
  std::map<uint32_t, Timer> timers_;
  uint64_t nowMs_ = 0;
};

}  // namespace plotra
