// A texture kept in step with an image in memory shows, after every change
// of the image's rows, what the image holds, where it is asked to.
#include "CImageTexture.h"

#include <wgl/OffscreenContext.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace plotra {
namespace {

constexpr int kWindowW = 64, kWindowH = 48;

class ImageTextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(wgl::OffscreenContext::create(kWindowW, kWindowH, &ctx_), wgl::ContextStatus::Ok);
    ASSERT_TRUE(ctx_->makeCurrent());
    glViewport(0, 0, kWindowW, kWindowH);
    glDisable(GL_BLEND);  // the texels as they are
  }
  void TearDown() override {
    if (ctx_) {
      texture_.Release();
      ctx_->doneCurrent();
    }
  }
  std::vector<uint32_t> RandomImage(int w, int h) {
    std::vector<uint32_t> image(static_cast<size_t>(w) * h);
    for (uint32_t& p : image) p = rng_() | 0xFF000000u;
    return image;
  }
  // Syncs and draws the image at (left, bottom) over a window cleared to
  // `clear`, and tells where the window is not what it should be: the
  // image inside the rectangle of its non-zero pixels, `clear` elsewhere.
  std::string Shown(const std::vector<uint32_t>& image, int w, int h, int left, int bottom,
                    uint32_t clear = 0u) {
    if (!texture_.Sync(image.data(), w, h, rows_)) return "not synced";
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (image[static_cast<size_t>(y) * w + x]) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x + 1);
          y1 = std::max(y1, y + 1);
        }
    glClearColor((clear & 0xFF) / 255.f, (clear >> 8 & 0xFF) / 255.f, (clear >> 16 & 0xFF) / 255.f,
                 (clear >> 24) / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
    texture_.Draw(left, bottom);
    const std::vector<uint8_t> rgba = ctx_->readPixels();
    std::string out;
    int wrong = 0;
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(kWindowH - 1 - y) * kWindowW + x) * 4];
        const uint32_t got = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        const int ix = x - left, iy = y - bottom;
        const bool inside = ix >= x0 && ix < x1 && iy >= y0 && iy < y1;
        const uint32_t want = inside ? image[static_cast<size_t>(iy) * w + ix] : clear;
        if (got != want && wrong++ < 3) out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
      }
    return wrong ? std::to_string(wrong) + " pixels wrong: " + out : "";
  }

  std::unique_ptr<wgl::OffscreenContext> ctx_;
  CImageTexture texture_;
  RowChanges rows_;
  std::mt19937 rng_{5};
};

TEST_F(ImageTextureTest, FollowsTheChangedRowsOfItsImage) {
  const int w = 40, h = 30;
  std::vector<uint32_t> image = RandomImage(w, h);
  rows_.Reset(h);
  EXPECT_EQ(Shown(image, w, h, 5, 7), "") << "first upload";
  EXPECT_NE(texture_.Id(), 0u);
  // Rows changed at the bottom, in the middle and at the top.
  for (const auto& [first, end] : {std::pair{0, 1}, std::pair{3, 6}, std::pair{29, 30}, std::pair{10, 25}}) {
    const std::vector<uint32_t> fresh = RandomImage(w, end - first);
    std::copy(fresh.begin(), fresh.end(), image.begin() + static_cast<std::ptrdiff_t>(first) * w);
    rows_.Mark(first, end);
    EXPECT_EQ(Shown(image, w, h, 5, 7), "") << "rows " << first << " to " << end;
  }
  // Two changes between syncs.
  image[2 * w + 7] ^= 0xFFFFFFu;
  rows_.Mark(2, 3);
  image[27 * w + 39] ^= 0xFFFFFFu;
  rows_.Mark(27, 28);
  EXPECT_EQ(Shown(image, w, h, 5, 7), "") << "two changes";
}

// Only the rectangle of the non-zero pixels is drawn (with blending off,
// its zero pixels show as such; outside it the window is left alone), and
// it follows the rows that change.
TEST_F(ImageTextureTest, DrawsTheRectangleOfItsNonZeroPixelsWhereAsked) {
  const int w = 40, h = 30;
  const uint32_t clear = 0xFF405060u;
  std::vector<uint32_t> image(static_cast<size_t>(w) * h, 0u);
  rows_.Reset(h);
  EXPECT_EQ(Shown(image, w, h, 5, 7, clear), "") << "nothing to draw";
  auto set = [&](int x, int y, uint32_t v) {
    image[static_cast<size_t>(y) * w + x] = v;
    rows_.Mark(y, y + 1);
  };
  set(12, 9, 0xFF0000FFu);
  EXPECT_EQ(Shown(image, w, h, 5, 7, clear), "") << "one pixel";
  set(30, 20, 0x8000FF00u);
  set(3, 14, 0xFFFFFFFFu);
  EXPECT_EQ(Shown(image, w, h, 5, 7, clear), "") << "three pixels";
  set(12, 9, 0u);
  EXPECT_EQ(Shown(image, w, h, 5, 7, clear), "") << "the lowest row cleared";
  set(39, 29, 0xFF00FFFFu);
  set(0, 0, 0xFFFF00FFu);
  EXPECT_EQ(Shown(image, w, h, 30, 25, clear), "") << "to the corners, clipped by the window";
  EXPECT_EQ(Shown(image, w, h, 0, 0, clear), "") << "at the window's corner";
}

TEST_F(ImageTextureTest, ANewLayoutOrContextIsUploadedWhole) {
  rows_.Reset(30);
  EXPECT_EQ(Shown(RandomImage(40, 30), 40, 30, 0, 0), "");
  // Another size: the image is laid out anew.
  const std::vector<uint32_t> small = RandomImage(20, 10);
  rows_.Reset(10);
  EXPECT_EQ(Shown(small, 20, 10, 3, 4), "");
  // The same size laid out anew, no row marked.
  const std::vector<uint32_t> other = RandomImage(20, 10);
  rows_.Reset(10);
  EXPECT_EQ(Shown(other, 20, 10, 3, 4), "");
  // The texture's context is gone: a new texture takes the whole image.
  texture_.Forget();
  EXPECT_EQ(Shown(other, 20, 10, 3, 4), "");
  // Beyond the largest texture: refused, the image is not read.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  EXPECT_FALSE(texture_.Sync(other.data(), maxSize + 1, 1, rows_));
}

}  // namespace
}  // namespace plotra
