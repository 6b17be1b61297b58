#include "analysis/CMeasureCalc.h"

#include <algorithm>
#include <cmath>

#include <nsp/nsp.h>

#include "analysis/MeasureFunctions.h"

namespace velmora {

namespace {

// 2^24 bins would be 200 MB of histogram and slope: a window so far outside
// the covered range is not a two-level signal worth estimating.
constexpr int kMaxBinExponent = 24;
constexpr double kPi = 3.14159265358979323846;
// Phase needs the other channel to carry the source's frequency: at least one
// code step (screen heights) of amplitude there, and a tenth of its own swing.
constexpr double kNegligibleAmplitude = 1.0 / 65536.0;
constexpr double kNegligibleShare = 0.1;

}  // namespace

std::optional<SignalLevels> CMeasureCalc::EstimateLevels(ConstSamples b, int start, int count,
                                                         double scale) const {
  if (!WindowFits(b, start, count) || !(rangeLow < rangeHigh)) return std::nullopt;
  const double wmin = nspdMin(b.data() + start, count);
  const double wmax = nspdMax(b.data() + start, count);
  if (!std::isfinite(wmin) || !std::isfinite(wmax)) return std::nullopt;
  const double lo = std::min(wmin, rangeLow);
  const double hi = std::max(wmax, rangeHigh);
  const double span = hi - lo;
  const double exponent =
      std::trunc(resolutionExponent * span / static_cast<float>(rangeHigh - rangeLow));
  if (!(exponent >= 0.0) || exponent > kMaxBinExponent) return std::nullopt;
  const int nb = 1 << static_cast<int>(exponent);
  const double w = span / static_cast<float>(nb);
  if (!(w > 0.0)) return std::nullopt;

  auto bin = [&](double v) {
    const double x = std::trunc((v - lo) / w);
    if (!(x > 0.0)) return 0;
    return x >= nb - 1 ? nb - 1 : static_cast<int>(x);
  };

  std::vector<int> h(static_cast<size_t>(nb), 0);
  int prev = bin(b[start]);
  const int end = start + count;
  for (int i = start + 1; i < end; ++i) {
    const int cur = bin(b[i]);
    if (std::abs(cur - prev) <= 1) {
      ++h[cur];
    } else if (cur > prev + 1) {
      for (int j = prev + 1; j <= cur; ++j) ++h[j];
    } else {
      // A falling edge fills cur..prev − 2: the bin just below prev is left out.
      for (int j = cur; j <= prev - 2; ++j) ++h[j];
    }
    prev = cur;
  }

  std::vector<double> d(static_cast<size_t>(nb), 0.0);
  if (nb > 1) {
    d[0] = h[1] - h[0];
    d[nb - 1] = h[nb - 1] - h[nb - 2];
    for (int j = 1; j < nb - 1; ++j) d[j] = (h[j + 1] - h[j - 1]) * 0.5;
  }

  // A peak lies between the last rising and the first falling slope; it is
  // put on the most populated bin there (the first of equals), so that its
  // count below is the count of the level itself and not of an edge bin
  // beside it.
  auto fullest = [&](int from, int to) {
    int at = from;
    for (int t = from + 1; t <= to; ++t)
      if (h[t] > h[at]) at = t;
    return at;
  };
  std::vector<int> peaks;
  int p = 0;
  for (int j = 0; j < nb; ++j) {
    if (d[j] == 0.0) continue;
    if (d[j] < 0.0 && d[p] > 0.0) {
      peaks.push_back(fullest(p, j));
    } else if (d[j] < 0.0 && p == 0 && d[0] <= 0.0 && peaks.empty()) {
      // The histogram starts at a level: a window whose minimum lies below the
      // covered range has its base in bin 0, with no rising slope before it.
      peaks.push_back(fullest(0, j));
    }
    p = j;
  }
  if (peaks.empty()) peaks.push_back(d[0] >= 0.0 ? nb - 1 : 0);

  int best = peaks[0];
  int second = peaks.size() > 1 ? peaks[1] : peaks[0];
  for (size_t q = 1; q < peaks.size(); ++q) {
    const int at = peaks[q];
    if (h[at] > h[best]) {
      second = best;
      best = at;
    } else if (h[at] > h[second]) {
      second = at;
    }
  }
  SignalLevels levels;
  levels.top = (std::max(best, second) * w + lo) * scale;
  levels.base = (std::min(best, second) * w + lo) * scale;
  return levels;
}

std::optional<double> CMeasureCalc::Top(ConstSamples b, double k, int start, int count) const {
  const auto l = EstimateLevels(b, start, count, k);
  if (!l) return std::nullopt;
  return l->top;
}

std::optional<double> CMeasureCalc::Base(ConstSamples b, double k, int start, int count) const {
  const auto l = EstimateLevels(b, start, count, k);
  if (!l) return std::nullopt;
  return l->base;
}

std::optional<double> CMeasureCalc::PositiveOvershoot(ConstSamples b, double k, int start,
                                                      int count) const {
  const auto l = EstimateLevels(b, start, count, 1.0);
  if (!l) return std::nullopt;
  return (nspdMax(b.data() + start, count) - l->top) * k;
}

std::optional<double> CMeasureCalc::NegativeOvershoot(ConstSamples b, double k, int start,
                                                      int count) const {
  const auto l = EstimateLevels(b, start, count, 1.0);
  if (!l) return std::nullopt;
  return (l->base - nspdMin(b.data() + start, count)) * k;
}

std::optional<double> CMeasureCalc::RiseTime(ConstSamples b, double dt, int start,
                                             int count) const {
  const auto l = EstimateLevels(b, start, count, 1.0);
  if (!l) return std::nullopt;
  return MeasureRiseTimeOf(b, dt, start, count, l->top, l->base);
}

std::optional<double> CMeasureCalc::FallTime(ConstSamples b, double dt, int start,
                                             int count) const {
  const auto l = EstimateLevels(b, start, count, 1.0);
  if (!l) return std::nullopt;
  return MeasureFallTimeOf(b, dt, start, count, l->top, l->base);
}

std::optional<double> CMeasureCalc::MeasurePhase(ConstSamples a, ConstSamples b, int start,
                                                 int count) {
  if (a.empty() || b.empty() || !WindowFits(a, start, count)) return std::nullopt;
  if (static_cast<int>(phase_.size()) != count) phase_.assign(static_cast<size_t>(count), 0.0);
  const RisingEdges e = FindRisingEdges(a, start, count);
  if (e.periods <= 0) return std::nullopt;
  const int n = e.last - e.first;
  // The other channel must hold the same stretch.
  if (n <= 0 || static_cast<long long>(e.first) + n > b.size()) return std::nullopt;
  const double f = static_cast<double>(e.periods) / n;
  double* ref = phase_.data();
  for (int i = 0; i < n; ++i) ref[i] = std::cos(2.0 * kPi * f * i);
  const double ca = nspdDotProd(ref, a.data() + e.first, n);
  const double cb = nspdDotProd(ref, b.data() + e.first, n);
  for (int i = 0; i < n; ++i) ref[i] = std::sin(2.0 * kPi * f * i);
  const double sa = nspdDotProd(ref, a.data() + e.first, n);
  const double sb = nspdDotProd(ref, b.data() + e.first, n);
  // A flat or missing other channel has no phase: its projections are
  // rounding or noise, and their angle would read as a steady arbitrary value.
  const double amplitudeB = 2.0 * std::hypot(cb, sb) / n;
  const double spreadB = nspdMax(b.data() + e.first, n) - nspdMin(b.data() + e.first, n);
  if (!(amplitudeB > kNegligibleAmplitude) || !(amplitudeB > kNegligibleShare * 0.5 * spreadB))
    return std::nullopt;
  return PhaseDegrees(std::atan2(ca, sa), std::atan2(cb, sb));
}

double PhaseDegrees(double phiA, double phiB) {
  double g = phiB - phiA;
  if (g > kPi)
    g -= 2.0 * kPi;
  else if (g < -kPi)
    g += 2.0 * kPi;
  return g / -kPi * 180.0;
}

}  // namespace velmora
