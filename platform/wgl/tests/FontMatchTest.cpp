// Face matching and glyph rasterising, without GL.
#include <gtest/gtest.h>

#include <cstdint>

#include <cctype>
#include <memory>
#include <string>

#include "wgl/FontCache.h"
#include "wgl/GlyphRasterizer.h"

namespace wgl {
namespace {

struct MatchCase {
  const char* name;
  int weight;
  const char* family; // expected family, or nullptr for "any"
  bool bold;
};

class FontMatchCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FontMatchCases, ResolvesToAScalableFaceWithCyrillic) {
  const MatchCase& c = GetParam();
  FontMatch match;
  ASSERT_EQ(FontCache::shared().match(c.name, c.weight, false, &match), FontStatus::Ok);
  if (c.family != nullptr) {
    EXPECT_EQ(match.family, c.family);
  }
  // 600 is also the limit at which GlyphRasterizer::open starts to consider synthetic bold.
  EXPECT_EQ(match.weight >= 600, c.bold) << match.style;
  EXPECT_FALSE(match.file.empty());
  EXPECT_TRUE(FontCache::shared().hasGlyph(match, U'A'));
  EXPECT_TRUE(FontCache::shared().hasGlyph(match, U'\u0416')) << match.family; // Ж
  // U+0451 lies outside the unbroken run from U+0410 to U+044F, so having the basic alphabet does
  // not prove that a face has it.
  EXPECT_TRUE(FontCache::shared().hasGlyph(match, U'\u0451')) << match.family; // ё
}

// These rows depend on the machine: Liberation Sans and DejaVu Sans must be installed, and
// fontconfig must resolve Arial to Liberation Sans.
INSTANTIATE_TEST_SUITE_P(
    Faces, FontMatchCases,
    ::testing::Values(MatchCase{"Arial", 700, "Liberation Sans", true},
                      MatchCase{"Arial", 400, "Liberation Sans", false},
                      MatchCase{"Liberation Sans", 700, "Liberation Sans", true},
                      MatchCase{"DejaVu Sans", 700, "DejaVu Sans", true},
                      // An unknown name still gets a face, one that has Cyrillic.
                      MatchCase{"No Such Face 9q", 700, nullptr, true}),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
      // The weight keeps the two Arial rows apart, as test names must be unique: Arial_700 and
      // Arial_400.
      std::string name = std::string(info.param.name) + "_" + std::to_string(info.param.weight);
      for (char& ch : name) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      }
      return name;
    });

TEST(FontMatch, RejectsBadArguments) {
  FontMatch match;
  EXPECT_EQ(FontCache::shared().match("", 700, false, &match), FontStatus::InvalidArgument);
  EXPECT_EQ(FontCache::shared().match("Arial", 0, false, &match), FontStatus::InvalidArgument);
  EXPECT_EQ(FontCache::shared().match("Arial", 700, false, nullptr), FontStatus::InvalidArgument);
  std::unique_ptr<GlyphRasterizer> r;
  FontRequest request;
  request.height = 100000;
  EXPECT_EQ(GlyphRasterizer::open(request, &r), FontStatus::InvalidArgument);
  // The most negative sizes have no magnitude in int: still too big.
  request.height = INT32_MIN;
  // open() compares with -4096 directly. Taking the absolute value first would overflow for this
  // number.
  EXPECT_EQ(GlyphRasterizer::open(request, &r), FontStatus::InvalidArgument);
  // The height goes back into range so that the width alone can cause the refusal.
  request.height = 14;
  request.width = INT32_MIN;
  EXPECT_EQ(GlyphRasterizer::open(request, &r), FontStatus::InvalidArgument);
  // A fresh request drops the bad width, leaving the empty name as the only reason to refuse.
  request = FontRequest{};
  request.faceName.clear();
  EXPECT_EQ(GlyphRasterizer::open(request, &r), FontStatus::InvalidArgument);
}

// Only the size is set; face name, weight and slant keep the defaults of FontRequest. ASSERT
// macros cannot be used in a function that returns a value, so on failure this returns null and
// callers check the pointer.
std::unique_ptr<GlyphRasterizer> openArial(int height, int width) {
  FontRequest request;
  request.height = height;
  request.width = width;
  std::unique_ptr<GlyphRasterizer> r;
  EXPECT_EQ(GlyphRasterizer::open(request, &r), FontStatus::Ok);
  return r;
}

// Counts the set pixels of one row, where row 0 is the lowest. Pixel 9 sits in the row's second
// byte, at bit 6. The row must be below g.rows, as nothing checks it here.
int litBits(const GlyphBitmap& g, int row) {
  int n = 0;
  const int rowBytes = (g.width + 7) / 8;
  for (int x = 0; x < g.width; ++x)
    n += (g.bits[row * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  return n;
}

TEST(GlyphRasterizer, SizesTheCellAndTheAverageWidthAsAsked) {
  // The 600 x 400 window's glyph size and the 800 x 600 one's.
  for (auto [h, w] : {std::pair{14, 10}, std::pair{21, 13}}) {
    auto r = openArial(h, w);
    ASSERT_TRUE(r);
    const FontMetrics& m = r->metrics();
    EXPECT_EQ(m.family, "Liberation Sans");
    EXPECT_FALSE(m.syntheticBold);
    // Ascent and descent are rounded separately, so their sum can miss the cell by one: 11.5 and
    // 2.5 make 14 but round to 12 and 3.
    EXPECT_NEAR(m.ascentPx + m.descentPx, h, 1);
    EXPECT_NEAR(m.averageWidthPx, w, 1);
  }
}

TEST(GlyphRasterizer, BitmapRowsRunBottomUpFromTheBaseLine) {
  auto r = openArial(40, 0);
  ASSERT_TRUE(r);
  GlyphBitmap t;
  r->render(U'T', &t);
  ASSERT_TRUE(t.hasGlyph);
  ASSERT_GT(t.rows, 10);
  // Each row is padded to whole bytes, so a glyph 10 pixels wide takes 2 bytes per row.
  ASSERT_EQ(t.bits.size(), static_cast<size_t>((t.width + 7) / 8 * t.rows));
  // The bar of a T is its top row: the last one bottom-up, much wider than the stem.
  EXPECT_GT(litBits(t, t.rows - 1), 2 * litBits(t, 0));
  // T stands on the base line and reaches up to the cap height.
  EXPECT_EQ(t.top, t.rows);
  EXPECT_GT(t.advance, t.width / 2);

  GlyphBitmap p;
  r->render(U'p', &p);
  EXPECT_GT(p.rows, p.top) << "the descender of p lies below the base line";
}

TEST(GlyphRasterizer, CodesWithoutAGlyphAreEmptyButAdvance) {
  auto r = openArial(14, 10);
  ASSERT_TRUE(r);
  GlyphBitmap missing, other, space;
  r->render(U'\u0378', &missing); // unassigned in the Greek block
  r->render(U'\u0380', &other);
  r->render(U' ', &space);
  EXPECT_FALSE(missing.hasGlyph);
  EXPECT_TRUE(missing.bits.empty());
  EXPECT_EQ(missing.width, 0);
  EXPECT_GT(missing.advance, 0);
  // Both codes map to glyph index 0, so both borrow the advance of the face's missing glyph.
  EXPECT_EQ(missing.advance, other.advance);
  // Unlike a missing code, the space has a glyph. Its bitmap has no ink, so render() empties it
  // and keeps the advance.
  EXPECT_TRUE(space.hasGlyph);
  EXPECT_TRUE(space.bits.empty());
  EXPECT_GT(space.advance, 0);
}

TEST(GlyphRasterizer, WidthStretchesAndHeightGrows) {
  auto advanceOf = [](GlyphRasterizer& r, std::u32string_view text) {
    int sum = 0;
    GlyphBitmap g;
    for (char32_t c : text) {
      r.render(c, &g);
      sum += g.advance;
    }
    return sum;
  };
  const std::u32string text = U"The quick brown fox, Съешь же ещё этих мягких булок";
  auto narrow = openArial(20, 8);
  auto wide = openArial(20, 16);
  auto tall = openArial(40, 8);
  ASSERT_TRUE(narrow && wide && tall);
  const double ratio = double(advanceOf(*wide, text)) / advanceOf(*narrow, text);
  // The requested width sets the em width in proportion, so 16 against 8 doubles the text. The
  // tolerance leaves room for each advance being rounded to whole pixels.
  EXPECT_NEAR(ratio, 2.0, 0.15);
  // With a non-zero width the em width does not depend on the height, so doubling the height alone
  // should barely change the advances.
  EXPECT_NEAR(advanceOf(*tall, text), advanceOf(*narrow, text), advanceOf(*narrow, text) * 0.1);

  GlyphBitmap small, big;
  narrow->render(U'\u0416', &small);
  tall->render(U'\u0416', &big);
  EXPECT_NEAR(double(big.rows) / small.rows, 2.0, 0.25);
}

} // namespace
} // namespace wgl

namespace wgl {
namespace {

TEST(GlyphRasterizer, BoldIsSynthesisedWhereTheFamilyHasNone) {
  // This family ships a regular style only.
  const char* kFace = "DejaVu Math TeX Gyre";
  FontMatch match;
  ASSERT_EQ(FontCache::shared().match(kFace, 700, false, &match), FontStatus::Ok);
  // fontconfig answers an unknown name with some other family, so Ok alone does not show that this
  // face is present.
  if (match.family != kFace)
    GTEST_SKIP() << "face not installed";
  // The flag has to be checked rather than the weight, because fontconfig reports the requested
  // weight once it asks for emboldening.
  EXPECT_TRUE(match.syntheticBold);

  auto inkOf = [&](int weight, bool* synthetic) {
    FontRequest request;
    request.faceName = kFace;
    // A large size gives strokes several pixels thick, so the ink ratio is not ruled by rounding.
    request.height = 80;
    request.weight = weight;
    std::unique_ptr<GlyphRasterizer> r;
    EXPECT_EQ(GlyphRasterizer::open(request, &r), FontStatus::Ok);
    *synthetic = r->metrics().syntheticBold;
    GlyphBitmap g;
    r->render(U'H', &g);
    int n = 0;
    // Counting whole bytes is exact because render() clears the padding bits after the last pixel
    // of a row.
    for (std::uint8_t b : g.bits)
      n += __builtin_popcount(b);
    return n;
  };
  // Both start as the opposite of what is expected, so a flag that was never written would fail
  // the checks.
  bool regularSynthetic = true, boldSynthetic = false;
  const int regular = inkOf(400, &regularSynthetic);
  const int bold = inkOf(700, &boldSynthetic);
  EXPECT_FALSE(regularSynthetic);
  EXPECT_TRUE(boldSynthetic);
  // Bold must have over a fifth more ink: 1000 regular pixels call for more than 1200. Multiplying
  // before dividing keeps the integer result close.
  EXPECT_GT(bold, regular * 12 / 10);
}

} // namespace
} // namespace wgl
