#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "wgl/OffscreenContext.h"

namespace wgl::test {

struct Rgb {
  std::uint8_t r, g, b;
};

// Box of the pixels of one colour, in top-down rows.
struct LitBox {
  int count = 0;
  int minX = 0, minY = 0, maxX = -1, maxY = -1;
  int width() const { return count ? maxX - minX + 1 : 0; }
  int height() const { return count ? maxY - minY + 1 : 0; }
};

// An off-screen context made current, with a projection in window pixels
// (origin bottom-left, as raster positions are) and cleared to black.
class OffscreenTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 160;

  void SetUp() override;
  void TearDown() override;

  std::vector<std::uint8_t> pixels() const { return context_->readPixels(); }
  Rgb at(const std::vector<std::uint8_t>& px, int x, int yTopDown) const;
  LitBox boxOf(const std::vector<std::uint8_t>& px, Rgb colour) const;
  // Pixels that are neither black nor the given colour.
  int strayPixels(const std::vector<std::uint8_t>& px, Rgb colour) const;

  std::unique_ptr<OffscreenContext> context_;
};

} // namespace wgl::test
