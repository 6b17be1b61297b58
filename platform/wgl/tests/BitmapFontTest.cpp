// Glyph display lists drawn and measured the way the control's text routine does.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenFixture.h"
#include "wgl/BitmapFont.h"
#include "wgl/GlyphRasterizer.h"
#include "wgl/TextCodes.h"

namespace wgl::test {
namespace {

constexpr std::uint32_t kGlyphs = 1110;

// Holds at most one range of display lists per test. A base_ of 0 means that none is held.
// glDeleteLists needs a current context, so TearDown frees the lists before the base class takes
// its turn.
class BitmapFontTest : public OffscreenTest {
 protected:
  void TearDown() override {
    if (base_ != 0)
      glDeleteLists(base_, reserved_);
    OffscreenTest::TearDown();
  }

  // Reserves `reserve` lists and builds the first kGlyphs of them.
  void build(int height, int width, std::uint32_t reserve = kGlyphs) {
    // A test may build several sizes in a row. The old range has to go while reserved_ still holds
    // its length.
    if (base_ != 0)
      glDeleteLists(base_, reserved_);
    reserved_ = reserve;
    base_ = glGenLists(static_cast<GLsizei>(reserve));
    ASSERT_NE(base_, 0u);
    request_.height = height;
    request_.width = width;
    const FontStatus status = BitmapFont::build(request_, 0, kGlyphs, base_, &metrics_);
    ASSERT_EQ(status, FontStatus::Ok) << fontStatusName(status);
  }

  static void rasterPos(double x, double y) { glRasterPos2d(x, y); }

  static std::array<float, 4> rasterPosition() {
    std::array<float, 4> p{};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, p.data());
    return p;
  }

  void callLists(const std::vector<std::uint16_t>& codes) const {
    // GL adds the list base to each code, so code 65 ('A') calls list base_ + 65. The codes are
    // 16-bit, hence GL_UNSIGNED_SHORT.
    glListBase(base_);
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_SHORT, codes.data());
  }

  // The measuring pass: blended away, so nothing reaches the pixels.
  float measure(const std::vector<std::uint16_t>& codes, float x, float y) const {
    glColor3f(0, 0, 0);
    glEnable(GL_BLEND);
    // Source times zero plus destination times one leaves each pixel as it was, while the glyph
    // lists still move the raster position.
    glBlendFunc(GL_ZERO, GL_ONE);
    glRasterPos2f(x, y);
    callLists(codes);
    // GL reports the raster position in window coordinates, so the difference from x is a pixel
    // width only while one unit maps to one pixel. The start must also lie inside the view, since
    // glBitmap does not move an invalid raster position.
    const float end = rasterPosition()[0];
    glDisable(GL_BLEND);
    return end - x;
  }

  // Kept after build() so that a test can open a rasterizer with the very same request and compare
  // it with the lists.
  FontRequest request_;
  FontMetrics metrics_;
  GLuint base_ = 0;
  // Length of the range at base_. It can exceed kGlyphs, so deletion must use this and not the
  // glyph count.
  std::uint32_t reserved_ = 0;
};

struct GlyphCase {
  char32_t code;
  Rgb colour;
  bool descends; // reaches below the base line
};

class GlyphDrawing : public BitmapFontTest, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(GlyphDrawing, ListDrawsTheGlyphBitmapAtTheRasterPosition) {
  const GlyphCase& c = GetParam();
  build(28, 20);
  constexpr int kX = 40, kY = 50;
  // glRasterPos latches the current colour for the bitmaps that follow, so the colour has to be
  // set first.
  glColor3ub(c.colour.r, c.colour.g, c.colour.b);
  glRasterPos2i(kX, kY);
  callLists({static_cast<std::uint16_t>(c.code)});
  context_->swapBuffers();
  const auto px = pixels();

  std::unique_ptr<GlyphRasterizer> rasterizer;
  ASSERT_EQ(GlyphRasterizer::open(request_, &rasterizer), FontStatus::Ok);
  GlyphBitmap glyph;
  rasterizer->render(c.code, &glyph);
  ASSERT_TRUE(glyph.hasGlyph);

  const LitBox box = boxOf(px, c.colour);
  EXPECT_EQ(strayPixels(px, c.colour), 0);
  EXPECT_GT(box.count, 40);
  // On the base line, inside the cell, beginning near the pen.
  const int baseRow = kHeight - 1 - kY; // top-down row of the first row above the base line
  // Rows count downwards here, so a descender shows up as a maxY greater than baseRow.
  if (c.descends) {
    EXPECT_GT(box.maxY, baseRow);
    EXPECT_LE(box.maxY, baseRow + metrics_.descentPx);
  } else {
    EXPECT_EQ(box.maxY, baseRow);
  }
  EXPECT_GE(box.minY, baseRow - metrics_.ascentPx);
  EXPECT_NEAR(box.minX, kX, 3);
  EXPECT_LE(box.maxX, kX + glyph.advance);

  // Pixel for pixel the bitmap the rasterizer made, placed at its origin.
  const int rowBytes = (glyph.width + 7) / 8;
  int mismatches = 0;
  for (int r = 0; r < glyph.rows; ++r) {
    for (int col = 0; col < glyph.width; ++col) {
      // The leftmost pixel is the highest bit of its byte: column 10 is bit 5 of byte 1.
      const bool bit = (glyph.bits[r * rowBytes + col / 8] >> (7 - col % 8)) & 1;
      const int x = kX + glyph.left + col;
      // Row 0 of the bitmap is its lowest, rows - top below the base line. With 27 rows and a top
      // of 21, row 0 lands at y = 44 and row 26 at y = 70.
      const int yUp = kY - (glyph.rows - glyph.top) + r;
      const Rgb p = at(px, x, kHeight - 1 - yUp);
      const bool lit = p.r == c.colour.r && p.g == c.colour.g && p.b == c.colour.b;
      mismatches += bit != lit;
    }
  }
  EXPECT_EQ(mismatches, 0);
  int bitsSet = 0;
  for (std::uint8_t b : glyph.bits)
    bitsSet += __builtin_popcount(b);
  // The loop above looks only inside the glyph's rectangle. Equal totals also rule out lit pixels
  // beyond it.
  EXPECT_EQ(bitsSet, box.count);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, GlyphDrawing,
                         ::testing::Values(GlyphCase{U'A', {255, 0, 0}, false},
                                           GlyphCase{U'\u0416', {0, 255, 0}, false}, // Ж
                                           GlyphCase{U'g', {255, 255, 0}, true}),
                         [](const ::testing::TestParamInfo<GlyphCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the code
                           // is written in decimal: U+0416 becomes U1046.
                           return "U" + std::to_string(static_cast<unsigned>(info.param.code));
                         });

TEST_F(BitmapFontTest, MeasuringPassAdvancesByTheSumOfTheGlyphAdvancesAndDrawsNothing) {
  build(14, 10);
  const auto codes = TextCodes::fromUtf8(u8"Напряжение: 1.25 В, Time/div", kGlyphs);
  // One code per character, not per UTF-8 byte. The highest here is U+044F, 1103, still below the
  // 1110 limit, so none is dropped.
  ASSERT_EQ(codes.size(), 28u);
  ASSERT_EQ(metrics_.advances.size(), kGlyphs);

  std::unique_ptr<GlyphRasterizer> rasterizer;
  ASSERT_EQ(GlyphRasterizer::open(request_, &rasterizer), FontStatus::Ok);
  int expected = 0;
  int perList = 0;
  GlyphBitmap g;
  for (std::uint16_t code : codes) {
    rasterizer->render(code, &g);
    expected += g.advance;
    EXPECT_EQ(metrics_.advances.at(code), g.advance);
    // Each list is measured alone as well as in the full run, so a wrong advance shows at its own
    // code. The cast loses nothing as long as advances are whole pixels.
    perList += static_cast<int>(measure({code}, 10, 80));
  }
  EXPECT_GT(expected, 100);
  EXPECT_EQ(measure(codes, 10, 80), static_cast<float>(expected));
  EXPECT_EQ(perList, expected);
  EXPECT_EQ(rasterPosition()[1], 80.0f) << "glyphs advance along x only";
  context_->swapBuffers();
  EXPECT_EQ(boxOf(pixels(), Rgb{0, 0, 0}).count, kWidth * kHeight);
}

TEST_F(BitmapFontTest, BiggerGlyphHeightGivesTallerGlyphs) {
  int previous = 0;
  for (int height : {10, 14, 21, 42}) {
    // A width of 0 makes the em as wide as it is high, so the glyphs keep their natural
    // proportions.
    build(height, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glRasterPos2i(20, 60);
    // The capitals reach the top and the g goes below the base line, so the box covers nearly the
    // full glyph extent.
    callLists({0x416, 'H', 'g'});
    context_->swapBuffers();
    const LitBox box = boxOf(pixels(), Rgb{255, 255, 255});
    EXPECT_GT(box.height(), previous) << "height " << height;
    EXPECT_LE(box.height(), height + 1);
    // Integer arithmetic sets the lower bounds at 6, 8, 12 and 25 rows for the four heights.
    EXPECT_GE(box.height(), height * 6 / 10);
    previous = box.height();
  }
}

TEST_F(BitmapFontTest, BuildsExactlyTheAskedCodes) {
  // The extra list is reserved but never filled. glGenLists leaves it empty, so calling it moves
  // nothing.
  build(14, 10, kGlyphs + 1);
  auto moves = [&](std::uint32_t list) {
    glRasterPos2i(5, 5);
    glCallList(list);
    return rasterPosition()[0] - 5.0f;
  };
  EXPECT_GT(moves(base_ + kGlyphs - 1), 0.0f); // U+0455, the last code built
  EXPECT_EQ(moves(base_ + kGlyphs), 0.0f);     // code 1110 has no glyph list
  EXPECT_GT(moves(base_ + ' '), 0.0f);         // blank glyphs still advance
  EXPECT_GT(moves(base_ + 0x378), 0.0f);       // as do codes the face lacks
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // U+0456 is 1110, just past the limit, and is dropped. U+0455 is 1109 and stays.
  EXPECT_EQ(TextCodes::fromUtf8(u8"\u0456\u0455", kGlyphs), std::vector<std::uint16_t>{0x455});
}

TEST_F(BitmapFontTest, RebuildAfterDeleteReplacesTheLists) {
  for (int height : {14, 21, 7, 21}) {
    const GLuint base = glGenLists(kGlyphs);
    FontRequest request;
    request.height = height;
    // Integer division gives widths of 9, 14, 4 and 14.
    request.width = height * 2 / 3;
    ASSERT_EQ(BitmapFont::build(request, 0, kGlyphs, base), FontStatus::Ok);
    EXPECT_TRUE(glIsList(base + 'A'));
    BitmapFont::deleteLists(base, kGlyphs);
    EXPECT_FALSE(glIsList(base + 'A'));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BitmapFontTest, DegenerateSizesStillGiveLists) {
  // A height of 0 selects the default cell of 16, and -12 asks for an em of 12 pixels. The
  // rasterizer takes the magnitude of a negative width and raises an em side below one pixel to
  // one.
  for (auto [h, w] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{-12, 0}, std::pair{3, -200}}) {
    build(h, w);
    EXPECT_GT(measure({'W'}, 10, 10), 0.0f) << h << " x " << w;
  }
}

TEST_F(BitmapFontTest, RejectsBadRangesAndNeedsAContext) {
  FontRequest request;
  request.height = 14;
  EXPECT_EQ(BitmapFont::build(request, 0, 0, 1), FontStatus::InvalidArgument);
  EXPECT_EQ(BitmapFont::build(request, 0, 10, 0), FontStatus::InvalidArgument);
  // The second code of this range would lie past U+10FFFF, the last Unicode code point.
  EXPECT_EQ(BitmapFont::build(request, 0x10FFFF, 2, 1), FontStatus::InvalidArgument);
  // Sixteen lists from this base would run past the 32-bit list names: the last one would wrap
  // round to 7.
  EXPECT_EQ(BitmapFont::build(request, 0, 16, 0xFFFFFFF8u), FontStatus::InvalidArgument);
  // The range checks above ran with a context, so only this last call, with a valid range, can
  // report the missing one. base_ is still 0, so TearDown makes no list call.
  context_->doneCurrent();
  EXPECT_EQ(BitmapFont::build(request, 0, 16, 1), FontStatus::NoCurrentContext);
}

} // namespace
} // namespace wgl::test
