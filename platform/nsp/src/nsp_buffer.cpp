// Element-wise operations on buffers, in place on the last buffer argument.
#include "nsp/nsp.h"

#include <cmath>
#include <cstddef>
#include <cstring>

extern "C" {

// Fills, copies, offsets, scales, multiplies and square-roots arrays element by element, leaving
// the result in the last buffer passed. A null buffer, or a length of zero or less, makes a call
// return without touching memory, so callers may pass empty vectors. No state is kept between
// calls.
void nspdbCopy(const double* src, double* dst, int n) {
  if (src == nullptr || dst == nullptr || n <= 0) return;
  // Unlike memcpy, memmove allows src and dst to overlap, so a vector can be shifted within
  // itself.
  std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(double));
}

void nspdbZero(double* dst, int n) { nspdbSet(0.0, dst, n); }

void nspzbZero(DCplx* dst, int n) {
  if (dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] = DCplx{0.0, 0.0};
}

void nspdbSet(double val, double* dst, int n) {
  if (dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] = val;
}

void nspdbSub1(double val, double* dst, int n) {
  if (dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] -= val;
}

void nspdbMpy1(double val, double* dst, int n) {
  if (dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] *= val;
}

void nspdbMpy2(const double* src, double* dst, int n) {
  if (src == nullptr || dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] *= src[i];
}

void nspsbMpy1(float val, float* dst, int n) {
  if (dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] *= val;
}

void nspdbSqrt1(double* vec, int n) {
  if (vec == nullptr) return;
  for (int i = 0; i < n; ++i) vec[i] = std::sqrt(vec[i]);
}

}  // extern "C"
