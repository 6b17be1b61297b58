// Real transforms in conjugate-symmetric packed form, run on FFTW.
#include "nsp/nsp.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "FftPlanCache.h"

namespace {

using nsp::FftPlanCache;

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + bBytes && pb < pa + aBytes;
}

// Validates the common arguments; on success sets n (the real length) and
// m (the packed complex length).
bool CheckArgs(const void* real, const void* packed, int order, int flags, int& n, int& m) {
  if (real == nullptr || packed == nullptr) return false;
  if (order < 0 || order > NSP_MAX_ORDER) return false;
  const int direction = flags & ~NSP_NOSCALE;
  if (direction != NSP_FORW && direction != NSP_INV) return false;
  n = 1 << order;
  m = n / 2 + 1;
  return !Overlap(real, static_cast<std::size_t>(n) * sizeof(double), packed,
                  static_cast<std::size_t>(m) * sizeof(DCplx));
}

}  // namespace

extern "C" {

const char* nspStatusText(int status) {
  switch (status) {
    case NSP_OK: return "ok";
    case NSP_ERR_ARG: return "bad argument";
    case NSP_ERR_NO_MEMORY: return "out of memory";
    default: return "unknown status";
  }
}

int nspdRealFftNip(const double* src, DCplx* dst, int order, int flags) {
  int n = 0;
  int m = 0;
  if (!CheckArgs(src, dst, order, flags, n, m)) return NSP_ERR_ARG;
  fftw_plan plan = FftPlanCache::Instance().Get(FftPlanCache::Kind::RealToCcs, order, src, dst);
  if (plan == nullptr) return NSP_ERR_NO_MEMORY;
  // An out-of-place real-to-complex plan leaves its input alone.
  fftw_execute_dft_r2c(plan, const_cast<double*>(src), reinterpret_cast<fftw_complex*>(dst));
  if ((flags & ~NSP_NOSCALE) == NSP_INV) {
    // sum x e^(+i..) / N is the conjugate of the forward sum, scaled.
    const double scale = (flags & NSP_NOSCALE) ? 1.0 : 1.0 / n;
    for (int k = 0; k < m; ++k) {
      dst[k].re *= scale;
      dst[k].im *= -scale;
    }
  }
  return NSP_OK;
}

int nspdCcsFftNip(const DCplx* src, double* dst, int order, int flags) {
  int n = 0;
  int m = 0;
  if (!CheckArgs(dst, src, order, flags, n, m)) return NSP_ERR_ARG;
  fftw_plan plan = FftPlanCache::Instance().Get(FftPlanCache::Kind::CcsToReal, order, src, dst);
  if (plan == nullptr) return NSP_ERR_NO_MEMORY;
  // Planned with FFTW_PRESERVE_INPUT, so the const spectrum is not touched.
  fftw_execute_dft_c2r(plan, reinterpret_cast<fftw_complex*>(const_cast<DCplx*>(src)), dst);
  if ((flags & ~NSP_NOSCALE) == NSP_INV) {
    if (!(flags & NSP_NOSCALE)) {
      const double scale = 1.0 / n;
      for (int i = 0; i < n; ++i) dst[i] *= scale;
    }
  } else {
    // For a conjugate-symmetric spectrum the e^(-i..) sum at n is the
    // e^(+i..) sum at N - n: reverse everything but the first point.
    for (int i = 1, j = n - 1; i < j; ++i, --j) std::swap(dst[i], dst[j]);
  }
  return NSP_OK;
}

void nspzbPowerSpectr(const DCplx* src, double* dst, int n) {
  if (src == nullptr || dst == nullptr) return;
  for (int i = 0; i < n; ++i) dst[i] = src[i].re * src[i].re + src[i].im * src[i].im;
}

}  // extern "C"
