/*
 * Checks the resize function and its nearest-index helper on small synthetic images whose results
 * can be reasoned out by hand. Nearest mode is tested for returning only existing source values,
 * linear mode for keeping isolated bright pixels and constant areas. The last test goes through
 * the refusals and the empty destination.
 */
#include <ipp/Resize.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Values run from 1 to w * h, all distinct and, at the sizes used here, exact in a float, so a
// value identifies its pixel.
std::vector<float> Ramp(int w, int h) {
  std::vector<float> v(static_cast<size_t>(w * h));
  for (int i = 0; i < w * h; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i + 1);
  return v;
}

TEST(Resize, NearestNeighbourReturnsSourceValuesUnchanged) {
  const int sw = 400, sh = 300;
  const std::vector<float> src = Ramp(sw, sh);
  const std::set<float> values(src.begin(), src.end());
  // Enlarging, same size, reducing, and reducing to a single pixel.
  for (auto [dw, dh] : {std::pair{600, 400}, std::pair{400, 300}, std::pair{250, 130}, std::pair{1, 1}}) {
    // The ramp has no -1, so a pixel left unwritten fails the lookup below.
    std::vector<float> dst(static_cast<size_t>(dw * dh), -1.f);
    ASSERT_EQ(ipp::Resize_32f_C1R(src.data(), {sw, sh}, sw * 4, {0, 0, sw, sh}, dst.data(), dw * 4, {dw, dh},
                                  static_cast<float>(dw) / 400.f, static_cast<float>(dh) / 300.f, ipp::InterNN),
              ipp::StsNoErr);
    for (float v : dst) ASSERT_TRUE(values.count(v)) << v;
    // Same size is the identity; enlarging keeps the corners.
    if (dw == sw && dh == sh) {
      EXPECT_EQ(dst, src);
    }
    if (dw >= sw && dh >= sh) {
      // For width 600 the last column maps to floor(599.5 / 1.5) = 399, the last source column.
      EXPECT_EQ(dst.front(), src.front());
      EXPECT_EQ(dst.back(), src.back());
    }
  }
}

TEST(Resize, NearestIndexIsMonotonicAndCoversTheSource) {
  // Destination pixels 0, 1, 2, 3 map to 0, 1, 1, 2: three destination pixels share two source
  // pixels, and none is skipped.
  const double f = 600.0 / 400.0;
  int previous = 0;
  std::set<int> seen;
  for (int d = 0; d < 600; ++d) {
    const int s = ipp::NearestSourceIndex(d, f, 400);
    EXPECT_GE(s, previous);
    previous = s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 400u);
  // 10000.5 / 1.5 = 6667 lies past the end and is clamped to the last index.
  EXPECT_EQ(ipp::NearestSourceIndex(10000, f, 400), 399);
}

TEST(Resize, BilinearIsNonZeroNearLitPixelsAndExactOnConstants) {
  const int sw = 400, sh = 300;
  std::vector<float> src(static_cast<size_t>(sw * sh), 0.f);
  src[150 * sw + 200] = 1000.f;  // one lit pixel
  const int dw = 200, dh = 150;
  std::vector<float> dst(static_cast<size_t>(dw * dh), 0.f);
  ASSERT_EQ(ipp::Resize_32f_C1R(src.data(), {sw, sh}, sw * 4, {0, 0, sw, sh}, dst.data(), dw * 4, {dw, dh}, 0.5,
                                0.5, ipp::InterLinear),
            ipp::StsNoErr);
  float near = 0;
  // The lit pixel lands around (100, 75). Its weight there is 0.375 along each axis, giving about
  // 140.6; the window leaves room on each side.
  for (int y = 73; y <= 77; ++y)
    for (int x = 98; x <= 102; ++x) near += dst[static_cast<size_t>(y * dw + x)];
  EXPECT_GT(near, 0.f);
  // The corner sample reads only source pixels 0 to 2 on each axis, far from the lit one.
  EXPECT_EQ(dst[0], 0.f);
  // Reducing by three or more still shows a single lit row.
  std::vector<float> line(static_cast<size_t>(sw * sh), 0.f);
  for (int x = 0; x < sw; ++x) line[static_cast<size_t>(150 * sw + x)] = 255.f;
  std::vector<float> small(200 * 100, 0.f);
  ASSERT_EQ(ipp::Resize_32f_C1R(line.data(), {sw, sh}, sw * 4, {0, 0, sw, sh}, small.data(), 200 * 4, {200, 100},
                                0.5, 1.0 / 3.0, ipp::InterLinear),
            ipp::StsNoErr);
  // Row 50 has its centre at 50.5 * 3 - 0.5 = 151 and radius 3, so the lit row 150 has weight 2/9.
  // A tent of radius 1 would give it zero.
  for (int x = 0; x < 200; ++x) EXPECT_GT(small[static_cast<size_t>(50 * 200 + x)], 0.f) << x;
  std::vector<float> flat(static_cast<size_t>(sw * sh), 7.f);
  ASSERT_EQ(ipp::Resize_32f_C1R(flat.data(), {sw, sh}, sw * 4, {0, 0, sw, sh}, dst.data(), dw * 4, {dw, dh}, 0.5,
                                0.5, ipp::InterLinear),
            ipp::StsNoErr);
  for (float v : dst) ASSERT_FLOAT_EQ(v, 7.f);
  // However small the factor, every destination sample still averages source pixels.
  float one = 0.f;
  // The radius of 1e12 covers the whole source with almost equal weights. The sums run over
  // hundreds of floats, hence the looser tolerance below.
  ASSERT_EQ(ipp::Resize_32f_C1R(flat.data(), {sw, sh}, sw * 4, {0, 0, sw, sh}, &one, 4, {1, 1}, 1e-12, 1e-12,
                                ipp::InterLinear),
            ipp::StsNoErr);
  EXPECT_NEAR(one, 7.f, 1e-3);
}

// The valid baseline is a 4 by 4 image with 16-byte rows.
TEST(Resize, RejectsBadArguments) {
  std::vector<float> src(16, 1.f), dst(16);
  EXPECT_EQ(ipp::Resize_32f_C1R(nullptr, {4, 4}, 16, {0, 0, 4, 4}, dst.data(), 16, {4, 4}, 1, 1, 1), ipp::StsNullPtrErr);
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 16, {0, 0, 5, 4}, dst.data(), 16, {4, 4}, 1, 1, 1), ipp::StsSizeErr);
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 8, {0, 0, 4, 4}, dst.data(), 16, {4, 4}, 1, 1, 1), ipp::StsStepErr);
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 16, {0, 0, 4, 4}, dst.data(), 16, {4, 4}, 0, 1, 1),
            ipp::StsResizeFactorErr);
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 16, {0, 0, 4, 4}, dst.data(), 16, {4, 4}, 1, 1, 3),
            ipp::StsInterpolationErr);
  // A region whose end lies past the int range is still outside the source.
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 16, {1, 0, INT32_MAX, 4}, dst.data(), 16, {4, 4}, 1, 1, 1),
            ipp::StsSizeErr);
  // A width of 2^30 needs 2^32 bytes per row, which would wrap to 0 in 32 bits and pass the step
  // check.
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 16, {0, 0, 4, 4}, dst.data(), 16, {1 << 30, 1}, 1, 1, 1),
            ipp::StsStepErr);
  // An empty destination is allowed and writes nothing.
  EXPECT_EQ(ipp::Resize_32f_C1R(src.data(), {4, 4}, 16, {0, 0, 4, 4}, dst.data(), 0, {0, 0}, 1, 1, 1), ipp::StsNoErr);
}

}  // namespace
