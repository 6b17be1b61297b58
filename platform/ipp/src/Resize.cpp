#include <ipp/Resize.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ipp {

int32_t NearestSourceIndex(int32_t dst, double factor, int32_t srcLength) {
  const double s = std::floor((dst + 0.5) / factor);
  if (!(s > 0)) return 0;
  if (s >= srcLength - 1) return srcLength - 1;
  return static_cast<int32_t>(s);
}

namespace {

struct LinearTap {
  int32_t i0;
  int32_t i1;
  float w1;  // weight of i1; i0 gets 1 - w1
};

std::vector<LinearTap> LinearTaps(int32_t dstLength, double factor, int32_t srcLength) {
  std::vector<LinearTap> taps(static_cast<size_t>(dstLength));
  for (int32_t d = 0; d < dstLength; ++d) {
    double s = (d + 0.5) / factor - 0.5;
    s = std::clamp(s, 0.0, static_cast<double>(srcLength - 1));
    const int32_t i0 = static_cast<int32_t>(s);
    const int32_t i1 = std::min(i0 + 1, srcLength - 1);
    taps[static_cast<size_t>(d)] = {i0, i1, static_cast<float>(s - i0)};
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
  if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width <= 0 || srcRoi.height <= 0 ||
      srcRoi.x + srcRoi.width > srcSize.width || srcRoi.y + srcRoi.height > srcSize.height)
    return StsSizeErr;
  if (srcStep < srcSize.width * static_cast<int32_t>(sizeof(float)) || srcStep % sizeof(float) != 0 ||
      dstStep < dstRoiSize.width * static_cast<int32_t>(sizeof(float)) || dstStep % sizeof(float) != 0)
    return StsStepErr;
  if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
    return StsResizeFactorErr;
  if (interpolation != InterNN && interpolation != InterLinear) return StsInterpolationErr;

  const size_t srcPitch = static_cast<size_t>(srcStep) / sizeof(float);
  const size_t dstPitch = static_cast<size_t>(dstStep) / sizeof(float);
  const float* origin = src + static_cast<size_t>(srcRoi.y) * srcPitch + static_cast<size_t>(srcRoi.x);

  if (interpolation == InterNN) {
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

  const std::vector<LinearTap> cols = LinearTaps(dstRoiSize.width, xFactor, srcRoi.width);
  const std::vector<LinearTap> rows = LinearTaps(dstRoiSize.height, yFactor, srcRoi.height);
  for (int32_t y = 0; y < dstRoiSize.height; ++y) {
    const LinearTap& ry = rows[static_cast<size_t>(y)];
    const float* r0 = origin + static_cast<size_t>(ry.i0) * srcPitch;
    const float* r1 = origin + static_cast<size_t>(ry.i1) * srcPitch;
    float* out = dst + static_cast<size_t>(y) * dstPitch;
    for (int32_t x = 0; x < dstRoiSize.width; ++x) {
      const LinearTap& cx = cols[static_cast<size_t>(x)];
      const float top = r0[cx.i0] + (r0[cx.i1] - r0[cx.i0]) * cx.w1;
      const float bottom = r1[cx.i0] + (r1[cx.i1] - r1[cx.i0]) * cx.w1;
      out[x] = top + (bottom - top) * ry.w1;
    }
  }
  return StsNoErr;
}

}  // namespace ipp
