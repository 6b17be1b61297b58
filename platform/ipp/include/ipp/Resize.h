#pragma once
// Resize of a single-channel float image, in the manner of the imaging
// library's ippiResize_32f_C1R: a source region is scaled by two factors into
// a destination region. Nearest-neighbour returns source values unchanged.
// Bilinear interpolates between the source pixels around each sample; when
// reducing, its tent widens to the reduction so no source pixel is skipped
// (a lit pixel always shows as a non-zero value nearby).
#include <cstdint>

namespace ipp {

enum Status : int32_t {
  StsNoErr = 0,
  StsNullPtrErr = -8,
  StsSizeErr = -6,
  StsStepErr = -14,
  StsResizeFactorErr = -23,
  StsInterpolationErr = -22,
};

enum Interpolation : int32_t { InterNN = 1, InterLinear = 2 };

struct Size {
  int32_t width;
  int32_t height;
};

struct Rect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// src: srcSize pixels with srcStep bytes per row; srcRoi the part that is
// read (it must lie inside srcSize). dst: dstRoiSize pixels written with
// dstStep bytes per row. Destination pixel (x, y) samples the source at
// ((x + 0.5) / xFactor - 0.5, (y + 0.5) / yFactor - 0.5) relative to srcRoi,
// clamped to its edges. Rows are processed in storage order, so bottom-up
// images resize the same way as top-down ones.
Status Resize_32f_C1R(const float* src, Size srcSize, int32_t srcStep, Rect srcRoi, float* dst,
                      int32_t dstStep, Size dstRoiSize, double xFactor, double yFactor,
                      int32_t interpolation);

// The source index that nearest-neighbour resize reads for destination index
// dst along one axis of a source of srcLength pixels. Callers that update a
// resized picture incrementally use it to find where a source pixel lands.
int32_t NearestSourceIndex(int32_t dst, double factor, int32_t srcLength);

}  // namespace ipp
