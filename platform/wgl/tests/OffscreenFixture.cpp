/*
 * Prepares a current, black, pixel-aligned context for each test and measures the pixels read back
 * from it. The scans take their dimensions from context_ at the time of the call, so the bytes
 * passed in must have been read since the last resize.
 */
#include "OffscreenFixture.h"

#include <GL/gl.h>

#include <algorithm>

namespace wgl::test {

void OffscreenTest::SetUp() {
  const ContextStatus status = OffscreenContext::create(kWidth, kHeight, &context_);
  ASSERT_EQ(status, ContextStatus::Ok) << contextStatusName(status);
  ASSERT_TRUE(context_->makeCurrent());
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

void OffscreenTest::TearDown() {
  // A failed create ends SetUp early, and TearDown still runs, possibly with no context.
  if (context_)
    context_->doneCurrent();
  context_.reset();
}

Rgb OffscreenTest::at(const std::vector<std::uint8_t>& px, int x, int y) const {
  // There is no bounds check: x and y must lie inside the context. At width 320, pixel (10, 139)
  // starts at byte (139 * 320 + 10) * 4 = 177960.
  const std::uint8_t* p = &px[(static_cast<size_t>(y) * context_->width() + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}

LitBox OffscreenTest::boxOf(const std::vector<std::uint8_t>& px, Rgb c) const {
  LitBox box;
  for (int y = 0; y < context_->height(); ++y) {
    for (int x = 0; x < context_->width(); ++x) {
      const Rgb p = at(px, x, y);
      if (p.r != c.r || p.g != c.g || p.b != c.b)
        continue;
      // The first match seeds the box; otherwise the default minimum of 0 would never rise.
      if (box.count++ == 0) {
        box.minX = box.maxX = x;
        box.minY = box.maxY = y;
      }
      box.minX = std::min(box.minX, x);
      box.maxX = std::max(box.maxX, x);
      box.minY = std::min(box.minY, y);
      box.maxY = std::max(box.maxY, y);
    }
  }
  return box;
}

int OffscreenTest::strayPixels(const std::vector<std::uint8_t>& px, Rgb c) const {
  int stray = 0;
  for (int y = 0; y < context_->height(); ++y) {
    for (int x = 0; x < context_->width(); ++x) {
      const Rgb p = at(px, x, y);
      const bool black = p.r == 0 && p.g == 0 && p.b == 0;
      const bool colour = p.r == c.r && p.g == c.g && p.b == c.b;
      if (!black && !colour)
        ++stray;
    }
  }
  return stray;
}

} // namespace wgl::test
