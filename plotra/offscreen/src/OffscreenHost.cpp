/*
 * Plays the window system for one display control: it passes paints and input on and records what
 * the control asks for in return. Attach collects the control's interfaces and hands over the host
 * services; from then on input goes to view_ and the answers come back through the overridden
 * callbacks. Paint copies the context's pixels into pixels_, which Pixel and SavePng read. Timers
 * run on nowMs_, which moves only in AdvanceClock, so their timing is repeatable.
 */
#include "plotra/OffscreenHost.h"

#include <com/DispatchObject.h>
#include <com/EventSource.h>
#include <wgl/PngWriter.h>

#include <atomic>

namespace plotra {

// Records the control's events with the time of the manual clock.
class OffscreenHost::Sink final : public com::DispatchObject {
public:
  explicit Sink(OffscreenHost* host) : host_(host) {}
  com::HRESULT Invoke(com::DISPID id, com::InvokeKind, const com::Variant* args, size_t argCount,
                      com::Variant*) override {
    if (host_) host_->events.push_back(Event{id, std::vector<com::Variant>(args, args + argCount), host_->nowMs_});
    return com::S_OK;
  }
  com::HRESULT GetIDOfName(const std::wstring&, com::DISPID*) override { return com::DISP_E_UNKNOWNNAME; }
  // The source may keep its reference after Detach; without the back pointer a late event is
  // dropped instead of reaching a host that may be gone.
  void Orphan() { host_ = nullptr; }

private:
  ~Sink() override = default;
  OffscreenHost* host_;
};

wgl::ContextStatus OffscreenHost::Create(int width, int height, std::unique_ptr<OffscreenHost>* out) {
  if (!out) return wgl::ContextStatus::InvalidArgument;
  std::unique_ptr<OffscreenHost> host(new OffscreenHost);
  const wgl::ContextStatus st = wgl::OffscreenContext::create(width, height, &host->context_);
  if (st != wgl::ContextStatus::Ok) return st;
  *out = std::move(host);
  return wgl::ContextStatus::Ok;
}

OffscreenHost::~OffscreenHost() { Detach(); }

bool OffscreenHost::Attach(com::IUnknown* control) {
  Detach();
  if (!control) return false;
  void* p = nullptr;
  // IPlotraView is the one interface a control must have; window, dispatch and event source are
  // optional and stay null when refused. Each one obtained carries a reference that Detach
  // releases.
  if (control->QueryInterface(IID_IPlotraView, &p) != com::S_OK) return false;
  view_ = static_cast<IPlotraView*>(p);
  if (control->QueryInterface(com::IID_IControlWindow, &p) == com::S_OK) window_ = static_cast<com::IControlWindow*>(p);
  if (control->QueryInterface(com::IID_IDispatch, &p) == com::S_OK) dispatch_ = static_cast<com::IDispatch*>(p);
  if (control->QueryInterface(com::IID_IEventSource, &p) == com::S_OK) {
    source_ = static_cast<com::IEventSource*>(p);
    sink_ = new Sink(this);
    if (source_->Advise(sink_, &cookie_) != com::S_OK) cookie_ = 0;
  }
  control->AddRef();
  control_ = control;
  // Services go in before OnCreate, so a control can already start timers or ask for a redraw
  // while it handles its creation.
  view_->SetHostServices(this);
  if (window_) window_->OnCreate();
  return true;
}

void OffscreenHost::Detach() {
  if (!control_) return;
  if (window_) {
    // OnDestroy comes first, while the services, event sink and GL context are all still in place,
    // so the control can use them as it cleans up.
    window_->OnDestroy();
    window_->Release();
    window_ = nullptr;
  }
  if (source_) {
    if (cookie_) source_->Unadvise(cookie_);
    source_->Release();
    source_ = nullptr;
  }
  if (sink_) {
    sink_->Orphan();
    sink_->Release();
    sink_ = nullptr;
  }
  if (dispatch_) {
    dispatch_->Release();
    dispatch_ = nullptr;
  }
  view_->SetHostServices(nullptr);
  view_->Release();
  view_ = nullptr;
  control_->Release();
  control_ = nullptr;
  timers_.clear();
}

bool OffscreenHost::Paint(bool readBack) {
  if (!view_) return false;
  // Cleared before the paint, not after: a redraw the control asks for while painting stays
  // pending for PaintIfInvalid.
  invalid = false;
  if (view_->OnPaint(context_.get(), context_->width(), context_->height()) != com::S_OK) return false;
  if (readBack) pixels_ = context_->readPixels();
  return true;
}

bool OffscreenHost::PaintIfInvalid() { return invalid ? Paint() : false; }

bool OffscreenHost::Resize(int width, int height) {
  return context_->resize(width, height) == wgl::ContextStatus::Ok;
}

Rgba OffscreenHost::Pixel(int x, int y) const {
  const int w = context_->width(), h = context_->height();
  // Outside the window, before the first read-back, or after growing the window without a new
  // paint, the answer is all zeros rather than a read past the buffer.
  if (x < 0 || y < 0 || x >= w || y >= h || pixels_.size() < static_cast<size_t>(w) * h * 4) return Rgba{};
  // Four bytes per pixel, rows top-down: in a window 600 wide, pixel (2, 1) starts at byte (600 +
  // 2) * 4 = 2408.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * w + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

bool OffscreenHost::SavePng(const std::string& path, std::string* error) const {
  const int w = context_->width(), h = context_->height();
  if (pixels_.size() < static_cast<size_t>(w) * h * 4) {
    if (error) *error = "nothing painted yet";
    return false;
  }
  return wgl::PngWriter::write(path, w, h, pixels_.data(), 0, false, error) == wgl::PngStatus::Ok;
}

void OffscreenHost::PointerAt(int x, int y) {
  pointerX = x;
  pointerY = y;
}

// The platform's cursor goes back to the arrow when the pointer moves; the
// control sets its own again while over a marker.
void OffscreenHost::MouseMove(int x, int y) {
  PointerAt(x, y);
  cursor = kCursorArrow;
  if (view_) view_->OnMouseMove(x, y);
}

void OffscreenHost::LButtonDown(int x, int y) {
  PointerAt(x, y);
  if (view_) view_->OnLButtonDown(x, y);
}

void OffscreenHost::LButtonUp(int x, int y) {
  PointerAt(x, y);
  if (view_) view_->OnLButtonUp(x, y);
}

void OffscreenHost::RButtonDown(int x, int y) {
  PointerAt(x, y);
  if (view_) view_->OnRButtonDown(x, y);
}

void OffscreenHost::Wheel(int x, int y, int delta) {
  PointerAt(x, y);
  if (view_) view_->OnMouseWheel(x + ScreenOriginX(), y + ScreenOriginY(), delta);
}

void OffscreenHost::KeyDown(int key, bool ctrl) {
  if (view_) view_->OnKeyDown(key, ctrl);
}

// With a 100 ms timer set at 0, AdvanceClock(250) fires it at 100 and 200, then leaves the clock
// at 250 and the timer due at 300.
void OffscreenHost::AdvanceClock(uint32_t ms) {
  const uint64_t end = nowMs_ + ms;
  // Each round fires the earliest due timer; a timer due again within the
  // span fires again, at most once per period.
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    const uint32_t id = next->first;
    nowMs_ = next->second.due;
    // The next due time is set before OnTimer, because the handler may kill this timer and leave
    // the iterator dangling; the id was copied for the same reason.
    next->second.due += next->second.period;
    if (view_) view_->OnTimer(id);
  }
  nowMs_ = end;
}

void OffscreenHost::InvalidateControl() {
  ++invalidations;
  invalid = true;
}

void OffscreenHost::ControlModified() { ++modifications; }

void OffscreenHost::ShowModalMessage(const std::wstring& caption, const std::wstring& text) {
  messages.push_back(Message{caption + L": " + text, kMessageOk});
}

int32_t OffscreenHost::RunModalDialog(const com::DialogTemplate& dialog) {
  dialogs.push_back(dialog);
  return com::kDialogOk;
}

void OffscreenHost::SetTimer(uint32_t id, uint32_t periodMs) {
  // A period of 0 becomes 1 ms: with 0 the due time would never move on and AdvanceClock would not
  // end.
  const uint32_t period = periodMs == 0 ? 1 : periodMs;
  timers_[id] = Timer{period, nowMs_ + period};
}

void OffscreenHost::KillTimer(uint32_t id) { timers_.erase(id); }

void OffscreenHost::SetCursor(int32_t cursorId) { cursor = cursorId; }

bool OffscreenHost::ScreenToWindow(int32_t* x, int32_t* y) {
  if (!x || !y) return false;
  *x -= ScreenOriginX();
  *y -= ScreenOriginY();
  return true;
}

void OffscreenHost::MovePointer(int32_t x, int32_t y) {
  PointerAt(x, y);
  ++pointerMoves;
}

void OffscreenHost::MessageBox(const std::wstring& text, uint32_t style) { messages.push_back(Message{text, style}); }

ClipboardResult OffscreenHost::CopyPictureToClipboard(int32_t width, int32_t height) {
  ++clipboardCopies;
  // A refusal still counts as a copy but leaves the last picture and its size alone.
  if (clipboardAnswer != ClipboardResult::Copied) return clipboardAnswer;
  // The context is current with the new picture drawn and not yet swapped.
  clipboardPixels = context_->readPixels();
  clipboardWidth = width;
  clipboardHeight = height;
  return ClipboardResult::Copied;
}

}  // namespace plotra
