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
  // Room for the continuation: half a frame beyond its end is enough for the
  // taper to die away (zero padding needed a whole frame), so c is the first
  // power of two >= 1.5 n, which halves the transforms where 2n just passes a
  // power of two (the frames of 250 ns to 1 us/div).
  const int power = OrderFor((3LL * n + 1) / 2);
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
  // read as zero, or the inverse would pick up an earlier frame's spectrum.
  // Nothing else writes there (the inverse leaves its input alone), so that
  // part is zeroed only when the lengths change.
  if (c != zeroedFor_.first || e != zeroedFor_.second) {
    nspzbZero(spectrum_.data(), spectrumLength);
    zeroedFor_ = {c, e};
  }
  if (nspdRealFftNip(padded_.data(), spectrum_.data(), power, NSP_FORW) != NSP_OK) return false;
  // The length-c spectrum holds its Nyquist bin once; in the longer spectrum
  // it becomes an inner bin and its mirror, so each gets half, or the
  // original sample points would not be reproduced.
  if (c > 1) {
    spectrum_[c / 2].re *= 0.5;
    spectrum_[c / 2].im = 0.0;
  }
  // Unscaled: the 1/e of the inverse and the factor L of the denser grid
  // are one multiply below (both powers of two, so the result is the same).
  if (nspdCcsFftNip(spectrum_.data(), dense_.data(), power2, NSP_INV | NSP_NOSCALE) != NSP_OK)
    return false;

  const int k = static_cast<int>(std::min<long long>({e, out.size(), L * c}));
  const double* dense = dense_.data();
  const double gain = static_cast<double>(L) / static_cast<double>(e);
  const double step = slope / L;
  for (int t = 0; t < k; ++t) out[t] = dense[t] * gain + (first + step * t);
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
  const int right = pad / 2;
  const int left = pad - right;
  if (n < 2) {
    std::fill(p + n, p + c, 0.0);
    return;
  }
  const double* taperRight = TaperFor(right, taperRight_);
  const double* taperLeft = TaperFor(left, taperLeft_);
  // Walking away from an end point, the extension reads the frame backwards
  // from the end (negated), then forwards from the start, and so on.
  auto extend = [&](int from, int step, double* out, int outStep, int count, const double* taper) {
    int at = from, dir = step;
    double sign = -1.0;
    for (int k = 1; k <= count; ++k) {
      at += dir;
      if (at < 0 || at > n - 1) {
        // Reflect at the other end: the sign flips with every reflection.
        at = at < 0 ? 1 : n - 2;
        dir = -dir;
        sign = -sign;
      }
      *out = sign * p[at] * taper[k];
      out += outStep;
    }
  };
  extend(n - 1, -1, p + n, 1, right, taperRight);
  extend(0, 1, p + c - 1, -1, left, taperLeft);
}

const double* FrameInterpolator::TaperFor(int length, std::vector<double>& table) {
  // Flat for the first half, then a raised cosine down to zero; index k is
  // the distance from the end point.
  if (static_cast<int>(table.size()) != length + 1) {
    table.assign(static_cast<size_t>(length) + 1, 1.0);
    const int flat = length / 2;
    for (int k = flat + 1; k <= length; ++k)
      table[static_cast<size_t>(k)] = 0.5 + 0.5 * std::cos(kPi * (k - flat) / (length - flat + 1));
  }
  return table.data();
}

}  // namespace velmora
