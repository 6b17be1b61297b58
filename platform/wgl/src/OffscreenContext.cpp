#include "wgl/OffscreenContext.h"

#include <GL/osmesa.h>

#include <cstring>

namespace wgl {

namespace {

OSMesaContext asContext(void* p) {
  return static_cast<OSMesaContext>(p);
}

bool validSize(int width, int height) {
  return width > 0 && height > 0 && width <= OffscreenContext::kMaxSize &&
         height <= OffscreenContext::kMaxSize;
}

} // namespace

const char* contextStatusName(ContextStatus status) {
  switch (status) {
  case ContextStatus::Ok:
    return "ok";
  case ContextStatus::InvalidArgument:
    return "invalid argument";
  case ContextStatus::CreateFailed:
    return "cannot create the OSMesa context";
  case ContextStatus::MakeCurrentFailed:
    return "cannot make the OSMesa context current";
  case ContextStatus::GlNotReached:
    return "GL calls do not reach OSMesa: link libOSMesa before libGL";
  }
  return "unknown";
}

ContextStatus OffscreenContext::create(int width, int height,
                                       std::unique_ptr<OffscreenContext>* out) {
  if (out == nullptr || !validSize(width, height))
    return ContextStatus::InvalidArgument;
  std::unique_ptr<OffscreenContext> self(new OffscreenContext);
  // The control asks for 32 depth bits; take 24 where that is all there is.
  for (int depth : {32, 24, 16}) {
    self->context_ = OSMesaCreateContextExt(OSMESA_RGBA, depth, 0, 0, nullptr);
    if (self->context_ != nullptr)
      break;
  }
  if (self->context_ == nullptr)
    return ContextStatus::CreateFailed;
  self->width_ = width;
  self->height_ = height;
  self->buffer_.assign(static_cast<size_t>(width) * height * 4, 0);

  // The check below needs the new context current; put back whatever another
  // off-screen context of ours was current on this thread.
  OSMesaContext previous = OSMesaGetCurrentContext();
  GLint prevWidth = 0, prevHeight = 0, prevFormat = 0;
  void* prevBuffer = nullptr;
  if (previous != nullptr)
    OSMesaGetColorBuffer(previous, &prevWidth, &prevHeight, &prevFormat, &prevBuffer);
  if (!self->bind())
    return ContextStatus::MakeCurrentFailed;
  // OSMesa exports its own GL entry points; when the program resolved glGetString
  // to another library, nothing drawn would ever land in our buffer.
  const bool reached = glGetString(GL_VERSION) != nullptr;
  GLint depthBits = 0;
  if (reached)
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  self->depthBits_ = depthBits;
  self->doneCurrent();
  if (previous != nullptr && prevBuffer != nullptr) {
    OSMesaMakeCurrent(previous, prevBuffer, GL_UNSIGNED_BYTE, prevWidth, prevHeight);
  }
  if (!reached)
    return ContextStatus::GlNotReached;
  *out = std::move(self);
  return ContextStatus::Ok;
}

OffscreenContext::~OffscreenContext() {
  if (context_ == nullptr)
    return;
  if (isCurrent())
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  OSMesaDestroyContext(asContext(context_));
}

bool OffscreenContext::bind() {
  return OSMesaMakeCurrent(asContext(context_), buffer_.data(), GL_UNSIGNED_BYTE, width_,
                           height_) == GL_TRUE;
}

bool OffscreenContext::makeCurrent() {
  return bind();
}

bool OffscreenContext::isCurrent() const {
  return context_ != nullptr && OSMesaGetCurrentContext() == asContext(context_);
}

void OffscreenContext::doneCurrent() {
  if (!isCurrent())
    return;
  glFinish(); // lands the drawing in our buffer before we let go
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
}

void OffscreenContext::swapBuffers() {
  if (isCurrent())
    glFinish();
}

ContextStatus OffscreenContext::resize(int width, int height) {
  if (!validSize(width, height))
    return ContextStatus::InvalidArgument;
  const bool current = isCurrent();
  if (current)
    glFinish();
  // OSMesa keeps drawing into the old memory until it is bound anew, so the
  // old buffer may go only after the rebind.
  std::vector<std::uint8_t> fresh(static_cast<size_t>(width) * height * 4, 0);
  buffer_.swap(fresh);
  width_ = width;
  height_ = height;
  if (current && !bind())
    return ContextStatus::MakeCurrentFailed;
  return ContextStatus::Ok;
}

std::vector<std::uint8_t> OffscreenContext::readPixels() const {
  if (isCurrent())
    glFinish();
  const size_t rowBytes = static_cast<size_t>(width_) * 4;
  std::vector<std::uint8_t> pixels(rowBytes * height_);
  for (int y = 0; y < height_; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                buffer_.data() + static_cast<size_t>(height_ - 1 - y) * rowBytes, rowBytes);
  }
  return pixels;
}

} // namespace wgl
