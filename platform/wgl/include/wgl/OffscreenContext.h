#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wgl/GlHostContext.h"

namespace wgl {

enum class ContextStatus {
  Ok = 0,
  InvalidArgument,   // size not positive or too large
  CreateFailed,      // OSMesa refused the context
  MakeCurrentFailed, // OSMesa refused to bind the buffer
  GlNotReached,      // GL calls of this program do not reach OSMesa (link order)
};

const char* contextStatusName(ContextStatus status);

// An off-screen RGBA context with a depth buffer, rendering into memory.
// Single-buffered: swapBuffers finishes the drawing.
class OffscreenContext : public GlHostContext {
 public:
  static constexpr int kMaxSize = 16384;

  static ContextStatus create(int width, int height, std::unique_ptr<OffscreenContext>* out);
  ~OffscreenContext() override;
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool makeCurrent() override;
  void doneCurrent() override;
  void swapBuffers() override;
  bool isCurrent() const;

  // New size; the contents are undefined afterwards. Stays current if it was.
  ContextStatus resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  int depthBits() const { return depthBits_; }

  // The pixels as RGBA bytes, top-down rows of width * 4 bytes. Finishes
  // pending drawing first when the context is current.
  std::vector<std::uint8_t> readPixels() const;

 private:
  OffscreenContext() = default;
  bool bind();

  void* context_ = nullptr;          // OSMesaContext
  std::vector<std::uint8_t> buffer_; // bottom-up rows, as OSMesa renders
  int width_ = 0;
  int height_ = 0;
  int depthBits_ = 0;
};

} // namespace wgl
