#include "acquisition/FrameInterpolator.h"

#include <algorithm>

namespace velmora {
namespace {

// Smallest p with 2^p >= x (x >= 1); -1 when that exceeds the transform limit.
int OrderFor(long long x) {
  int p = 0;
  while ((1LL << p) < x) {
    if (++p > NSP_MAX_ORDER) return -1;
  }
  return p;
}

}  // namespace

bool FrameInterpolator::InterpolateFrame(ConstSamples in, Samples out, int L, Interpolation kind) {
  if (L > 1 && kind == InterpolationLinear) {
    Linear(in, out, L);
    return true;
  }
  if (L > 1 && kind == InterpolationSinX) return SinX(in, out, L);
  nspdbCopy(in.data(), out.data(), std::min(in.size(), out.size()));
  return true;
}

void FrameInterpolator::Linear(ConstSamples in, Samples out, int L) const {
  const int n = in.size();
  if (n == 0) return;
  const long long total = static_cast<long long>(L) * (n - 1) + 1;
  const int k = static_cast<int>(std::min<long long>(total, out.size()));
  const double divisor = static_cast<float>(L);
  // Straight into out: every output point depends only on its two neighbours.
  for (int i = 0; i + 1 < n; ++i) {
    const long long base = static_cast<long long>(i) * L;
    if (base >= k) return;
    const double step = (in[i + 1] - in[i]) / divisor;
    const int count = static_cast<int>(std::min<long long>(L, k - base));
    for (int j = 0; j < count; ++j) out[static_cast<int>(base) + j] = in[i] + j * step;
  }
  if (total <= k) out[static_cast<int>(total - 1)] = in[n - 1];
}

bool FrameInterpolator::SinX(ConstSamples in, Samples out, int L) {
  const int n = in.size();
  if (n == 0) return true;
  const int power = OrderFor(2LL * n);
  if (power < 0) return false;
  const long long c = 1LL << power;
  const int power2 = OrderFor(c * L);
  if (power2 < 0) return false;
  const long long e = 1LL << power2;
  // The inverse of length e reads e/2 + 1 spectrum values: that is all the
  // spectrum buffer needs to hold.
  const int spectrumLength = static_cast<int>(e / 2 + 1);
  padded_.resize(c);
  spectrum_.resize(spectrumLength);
  dense_.resize(e);

  nspdbCopy(in.data(), padded_.data(), n);
  nspdbZero(padded_.data() + n, static_cast<int>(c) - n);
  // The forward transform writes only c/2 + 1 values; everything above must
  // read as zero, or the inverse would pick up the previous frame's spectrum.
  nspzbZero(spectrum_.data(), spectrumLength);
  if (nspdRealFftNip(padded_.data(), spectrum_.data(), power, NSP_FORW) != NSP_OK) return false;
  // The length-c spectrum holds its Nyquist bin once; in the longer spectrum
  // it becomes an inner bin and its mirror, so each gets half, or the
  // original sample points would not be reproduced.
  spectrum_[c / 2].re *= 0.5;
  spectrum_[c / 2].im = 0.0;
  if (nspdCcsFftNip(spectrum_.data(), dense_.data(), power2, NSP_INV) != NSP_OK) return false;

  const int k = static_cast<int>(std::min<long long>({e, out.size(), L * c}));
  nspdbMpy1(static_cast<double>(L), dense_.data(), k);
  nspdbCopy(dense_.data(), out.data(), k);
  return true;
}

}  // namespace velmora
