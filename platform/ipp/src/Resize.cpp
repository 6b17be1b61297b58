/*
 * Resamples a rectangle of a single-channel float image into a destination buffer, by nearest
 * pixel or by a separable linear filter. Arguments are checked first, so a refused call leaves the
 * destination untouched. Both modes map the centre of a destination sample back into the source
 * region and treat the two axes separately. Source indices are relative to the region's corner and
 * clamped to its edges, so pixels outside the region do not affect the result.
 */
#include <ipp/Resize.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ipp {

// Maps pixel centres, not left edges: with factor 1.5, dst 2 gives floor(2.5 / 1.5) = 1. srcLength
// must be at least 1.
int32_t NearestSourceIndex(int32_t dst, double factor, int32_t srcLength) {
  const double s = std::floor((dst + 0.5) / factor);
  // Both limits are applied while s is still a double, because converting an out-of-range double
  // to int32_t is undefined. The negated test also sends NaN to 0.
  if (!(s > 0)) return 0;
  if (s >= srcLength - 1) return srcLength - 1;
  return static_cast<int32_t>(s);
}

namespace {

// The source pixels and weights of one destination sample along an axis:
// a tent of half-width 1 source pixel when enlarging (plain linear
// interpolation), widened to 1 / factor when reducing so that every source
// pixel still contributes to some destination pixel.
struct Taps {
  std::vector<int32_t> index;
  std::vector<float> weight;
};

// With factor 0.5 the radius is 2, and sample 10 has its centre at 10.5 / 0.5 - 0.5 = 20.5. Pixels
// 19 to 22 get raw weights 0.25, 0.75, 0.75, 0.25, which sum to 2 and become 0.125, 0.375, 0.375,
// 0.125.
std::vector<Taps> LinearTaps(int32_t dstLength, double factor, int32_t srcLength) {
  std::vector<Taps> taps(static_cast<size_t>(dstLength));
  const double radius = factor >= 1.0 ? 1.0 : 1.0 / factor;
  for (int32_t d = 0; d < dstLength; ++d) {
    // Clamping the centre keeps at least one source pixel within half a pixel of it, so with a
    // radius of 1 or more the sum below cannot be zero.
    const double centre = std::clamp((d + 0.5) / factor - 0.5, 0.0, static_cast<double>(srcLength - 1));
    // Bounded before the conversion: a tiny factor makes the radius huge.
    const int32_t lo = static_cast<int32_t>(std::max(0.0, std::ceil(centre - radius)));
    const int32_t hi = static_cast<int32_t>(std::min(static_cast<double>(srcLength - 1), std::floor(centre + radius)));
    Taps& t = taps[static_cast<size_t>(d)];
    double sum = 0.0;
    for (int32_t i = lo; i <= hi; ++i) {
      const double w = 1.0 - std::fabs(i - centre) / radius;
      // A pixel exactly one radius away adds nothing. At factor 1 this leaves a single tap of
      // weight 1, so the image is copied unchanged.
      if (w <= 0.0) continue;
      t.index.push_back(i);
      t.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    // Dividing by the sum keeps constant areas constant, also at the edges where part of the tent
    // is cut off.
    for (float& w : t.weight) w = static_cast<float>(w / sum);
  }
  return taps;
}

}  // namespace

Status Resize_32f_C1R(const float* src, Size srcSize, int32_t srcStep, Rect srcRoi, float* dst,
                      int32_t dstStep, Size dstRoiSize, double xFactor, double yFactor,
                      int32_t interpolation) {
  if (!src || !dst) return StsNullPtrErr;
  if (srcSize.width <= 0 || srcSize.height <= 0 || dstRoiSize.width < 0 || dstRoiSize.height < 0)
    return StsSizeErr;
  // Sums and products in 64 bits, so that no size can wrap past the checks.
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0 ||
      int64_t{srcRoi.x} + srcRoi.width > srcSize.width || int64_t{srcRoi.y} + srcRoi.height > srcSize.height)
    return StsSizeErr;
  constexpr int64_t kPixel = sizeof(float);
  if (srcStep < int64_t{srcSize.width} * kPixel || srcStep % kPixel != 0 ||
      dstStep < int64_t{dstRoiSize.width} * kPixel || dstStep % kPixel != 0)
    return StsStepErr;
  // Written as negated comparisons so that NaN is refused too.
  if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return StsResizeFactorErr;
  if (interpolation != InterNN && interpolation != InterLinear) return StsInterpolationErr;

  const size_t srcPitch = static_cast<size_t>(srcStep) / sizeof(float);
  const size_t dstPitch = static_cast<size_t>(dstStep) / sizeof(float);
  // Table and tap indices count from this corner of the region, not from src.
  const float* origin = src + static_cast<size_t>(srcRoi.y) * srcPitch + static_cast<size_t>(srcRoi.x);

  if (interpolation == InterNN) {
    // The column mapping is the same for every row, so it is worked out once.
    std::vector<int32_t> columns(static_cast<size_t>(dstRoiSize.width));
    for (int32_t x = 0; x < dstRoiSize.width; ++x)
      columns[static_cast<size_t>(x)] = NearestSourceIndex(x, xFactor, srcRoi.width);
    for (int32_t y = 0; y < dstRoiSize.height; ++y) {
      const float* row = origin + static_cast<size_t>(NearestSourceIndex(y, yFactor, srcRoi.height)) * srcPitch;
      float* out = dst + static_cast<size_t>(y) * dstPitch;
      for (int32_t x = 0; x < dstRoiSize.width; ++x) out[x] = row[columns[static_cast<size_t>(x)]];
    }
    return StsNoErr;
  }

  const std::vector<Taps> cols = LinearTaps(dstRoiSize.width, xFactor, srcRoi.width);
  const std::vector<Taps> rows = LinearTaps(dstRoiSize.height, yFactor, srcRoi.height);
  // Rows first into a buffer of destination width, then columns.
  std::vector<float> across(static_cast<size_t>(srcRoi.height) * static_cast<size_t>(dstRoiSize.width));
  for (int32_t y = 0; y < srcRoi.height; ++y) {
    const float* row = origin + static_cast<size_t>(y) * srcPitch;
    float* out = across.data() + static_cast<size_t>(y) * static_cast<size_t>(dstRoiSize.width);
    for (int32_t x = 0; x < dstRoiSize.width; ++x) {
      const Taps& t = cols[static_cast<size_t>(x)];
      float v = 0.f;
      for (size_t k = 0; k < t.index.size(); ++k) v += row[t.index[k]] * t.weight[k];
      out[x] = v;
    }
  }
  // The vertical taps index rows of the intermediate buffer, which has one row per region row and
  // no padding.
  for (int32_t y = 0; y < dstRoiSize.height; ++y) {
    const Taps& t = rows[static_cast<size_t>(y)];
    float* out = dst + static_cast<size_t>(y) * dstPitch;
    for (int32_t x = 0; x < dstRoiSize.width; ++x) {
      float v = 0.f;
      for (size_t k = 0; k < t.index.size(); ++k)
        v += across[static_cast<size_t>(t.index[k]) * static_cast<size_t>(dstRoiSize.width) + static_cast<size_t>(x)] *
             t.weight[k];
      out[x] = v;
    }
  }
  return StsNoErr;
}

}  // namespace ipp
