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
  // Syncs, draws [x0, x1) x [y0, y1) of the image at (left, bottom) over a
  // cleared window and tells where the window is not what it should be.
  std::string Shown(const std::vector<uint32_t>& image, int w, int h, int left, int bottom, int x0, int y0, int x1,
                    int y1) {
    if (!texture_.Sync(image.data(), w, h, rows_)) return "not synced";
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    texture_.Draw(left, bottom, x0, y0, x1, y1);
    const std::vector<uint8_t> rgba = ctx_->readPixels();
    std::string out;
    int wrong = 0;
    for (int y = 0; y < kWindowH; ++y)
      for (int x = 0; x < kWindowW; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(kWindowH - 1 - y) * kWindowW + x) * 4];
        const uint32_t got = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
        const int ix = x - left, iy = y - bottom;
        const bool inside = ix >= x0 && ix < x1 && iy >= y0 && iy < y1;
        const uint32_t want = inside ? image[static_cast<size_t>(iy) * w + ix] : 0u;
        if (got != want && wrong++ < 3)
          out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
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
  EXPECT_EQ(Shown(image, w, h, 5, 7, 0, 0, w, h), "") << "first upload";
  EXPECT_NE(texture_.Id(), 0u);
  // Rows changed at the bottom, in the middle and at the top.
  for (const auto& [first, end] : {std::pair{0, 1}, std::pair{3, 6}, std::pair{29, 30}, std::pair{10, 25}}) {
    const std::vector<uint32_t> fresh = RandomImage(w, end - first);
    std::copy(fresh.begin(), fresh.end(), image.begin() + static_cast<std::ptrdiff_t>(first) * w);
    rows_.Mark(first, end);
    EXPECT_EQ(Shown(image, w, h, 5, 7, 0, 0, w, h), "") << "rows " << first << " to " << end;
  }
  // Two changes between syncs.
  image[2 * w + 7] ^= 0xFFFFFFu;
  rows_.Mark(2, 3);
  image[27 * w + 39] ^= 0xFFFFFFu;
  rows_.Mark(27, 28);
  EXPECT_EQ(Shown(image, w, h, 5, 7, 0, 0, w, h), "") << "two changes";
}

TEST_F(ImageTextureTest, DrawsARectangleOfTheImageWhereAsked) {
  const int w = 40, h = 30;
  const std::vector<uint32_t> image = RandomImage(w, h);
  rows_.Reset(h);
  EXPECT_EQ(Shown(image, w, h, 5, 7, 10, 4, 25, 20), "");
  EXPECT_EQ(Shown(image, w, h, 0, 0, 0, 0, 1, 1), "");
  EXPECT_EQ(Shown(image, w, h, 40, 25, 10, 10, 40, 30), "") << "clipped by the window";
  EXPECT_EQ(Shown(image, w, h, 5, 7, 10, 10, 10, 20), "") << "an empty rectangle draws nothing";
}

TEST_F(ImageTextureTest, ANewLayoutOrContextIsUploadedWhole) {
  rows_.Reset(30);
  EXPECT_EQ(Shown(RandomImage(40, 30), 40, 30, 0, 0, 0, 0, 40, 30), "");
  // Another size: the image is laid out anew.
  const std::vector<uint32_t> small = RandomImage(20, 10);
  rows_.Reset(10);
  EXPECT_EQ(Shown(small, 20, 10, 3, 4, 0, 0, 20, 10), "");
  // The same size laid out anew, no row marked.
  const std::vector<uint32_t> other = RandomImage(20, 10);
  rows_.Reset(10);
  EXPECT_EQ(Shown(other, 20, 10, 3, 4, 0, 0, 20, 10), "");
  // The texture's context is gone: a new texture takes the whole image.
  texture_.Forget();
  EXPECT_EQ(Shown(other, 20, 10, 3, 4, 0, 0, 20, 10), "");
  // Beyond the largest texture: refused, the image is not read.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  EXPECT_FALSE(texture_.Sync(other.data(), maxSize + 1, 1, rows_));
}

}  // namespace
}  // namespace plotra
