#include "acquisition/FrameInterpolator.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr double kPi = 3.14159265358979323846;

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

  // The transform sees the padded frame as one period: a frame that ends
  // away from where it starts, or on a slope, would ring across the screen.
  // So the line through its end points comes off first and goes back on
  // after, and the padding continues the rest smoothly from both ends.
  const double first = in[0];
  const double slope = n > 1 ? (in[n - 1] - first) / (n - 1) : 0.0;
  double* p = padded_.data();
  for (int i = 0; i < n; ++i) p[i] = in[i] - (first + slope * i);
  FillPadding(n, static_cast<int>(c));

  // The forward transform writes only c/2 + 1 values; everything above must
  // read as zero, or the inverse would pick up the previous frame's spectrum.
  nspzbZero(spectrum_.data(), spectrumLength);
  if (nspdRealFftNip(padded_.data(), spectrum_.data(), power, NSP_FORW) != NSP_OK) return false;
  // The length-c spectrum holds its Nyquist bin once; in the longer spectrum
  // it becomes an inner bin and its mirror, so each gets half, or the
  // original sample points would not be reproduced.
  if (c > 1) {
    spectrum_[c / 2].re *= 0.5;
    spectrum_[c / 2].im = 0.0;
  }
  if (nspdCcsFftNip(spectrum_.data(), dense_.data(), power2, NSP_INV) != NSP_OK) return false;

  const int k = static_cast<int>(std::min<long long>({e, out.size(), L * c}));
  const double* dense = dense_.data();
  const double step = slope / L;
  for (int t = 0; t < k; ++t) out[t] = dense[t] * L + (first + step * t);
  return true;
}

void FrameInterpolator::FillPadding(int n, int c) {
  // The frame, zero at both ends once the line is off, continues as its own
  // point-symmetric periodic extension (period 2 (n - 1)), which keeps the
  // value and the slope smooth where the samples end. A raised-cosine taper
  // brings it to zero before the two sides meet in the middle of the
  // padding, far from the samples.
  double* p = padded_.data();
  const int pad = c - n;
  const int period = 2 * (n - 1);
  auto extended = [&](long long j) {
    if (period <= 0) return 0.0;
    long long r = j % period;
    if (r < 0) r += period;
    return r <= n - 1 ? p[r] : -p[period - r];
  };
  const int right = pad / 2;
  const int left = pad - right;
  for (int k = 1; k <= right; ++k) p[n - 1 + k] = extended(n - 1 + k) * Taper(k, right);
  for (int k = 1; k <= left; ++k) p[c - k] = extended(-k) * Taper(k, left);
}

double FrameInterpolator::Taper(int k, int length) {
  const int flat = length / 2;
  if (k <= flat) return 1.0;
  return 0.5 + 0.5 * std::cos(kPi * (k - flat) / (length - flat + 1));
}

}  // namespace velmora
