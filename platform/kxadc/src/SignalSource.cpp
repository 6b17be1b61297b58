#include "SignalSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kxsim {
namespace {

// The noise is a sum of four uniforms scaled to unit variance, so it is bounded
// by 2·sqrt(3) standard deviations; the trigger search relies on that bound.
constexpr double kNoiseSpan = 3.4641016151377544;
constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max() / 4;

int64_t ToSteps(double steps) {
  if (!(steps > 0)) return 0;  // also NaN
  return steps >= static_cast<double>(kUnbounded) ? kUnbounded : static_cast<int64_t>(steps);
}

}  // namespace

SignalSource::SignalSource(const SignalConfig& s, uint64_t seed, int channel, double range,
                           bool ac, double samplePeriod)
    : wave_(s.wave) {
  const double scale = 65536.0 / range;
  cyclesPerSample_ = s.frequency * samplePeriod;
  phase0_ = Fraction(s.phaseDegrees / 360.0);
  offsetCodes_ = ac ? 0.0 : s.offset * scale;
  if (wave_ == Waveform::Noise) {
    amplitudeCodes_ = 0;
    noiseCodes_ = std::sqrt(s.amplitude * s.amplitude + s.noiseRms * s.noiseRms) * scale;
  } else {
    amplitudeCodes_ = s.amplitude * scale;
    noiseCodes_ = s.noiseRms * scale;
  }
  // Standard deviation of the sum of four 16-bit uniforms.
  const double sumDeviation = std::sqrt(4.0 * (65536.0 * 65536.0 - 1) / 12.0);
  noiseScale_ = noiseCodes_ / sumDeviation;
  peakNoiseScale_ = noiseCodes_ / std::sqrt(4.0 * (256.0 * 256.0 - 1) / 12.0);
  noiseBound_ = noiseCodes_ * kNoiseSpan * (1 + 1e-6) + 1e-9;
  noiseKey_ = detail::Mix(seed * 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(channel) + 1);
}

// The same arithmetic as Code(), with the waveform chosen once per run of samples.
template <Waveform W>
void SignalSource::FillAs(int64_t start, int n, int16_t* out) const {
  if (noiseCodes_ == 0) {
    for (int i = 0; i < n; ++i) out[i] = ToCode(CodesOf<W>(CyclesAt(start + i)));
  } else {
    for (int i = 0; i < n; ++i) {
      out[i] = ToCode(CodesOf<W>(CyclesAt(start + i)) + Noise(start + i, 0));
    }
  }
}

void SignalSource::Fill(int64_t start, int n, int16_t* out) const {
  switch (wave_) {
    case Waveform::Sine:
      return FillAs<Waveform::Sine>(start, n, out);
    case Waveform::Square:
      return FillAs<Waveform::Square>(start, n, out);
    case Waveform::Triangle:
      return FillAs<Waveform::Triangle>(start, n, out);
    case Waveform::Noise:
      return FillAs<Waveform::Noise>(start, n, out);
  }
}

void SignalSource::FillPeaks(int64_t start, int n, int draws, int16_t* out) const {
  if (draws <= 1) {
    Fill(start, n, out);
    return;
  }
  draws = std::min(draws, kMaxPeakDraws);
  switch (wave_) {
    case Waveform::Sine:
      return FillPeaksAs<Waveform::Sine>(start, n, draws, out);
    case Waveform::Square:
      return FillPeaksAs<Waveform::Square>(start, n, draws, out);
    case Waveform::Triangle:
      return FillPeaksAs<Waveform::Triangle>(start, n, draws, out);
    case Waveform::Noise:
      return FillPeaksAs<Waveform::Noise>(start, n, draws, out);
  }
}

template <Waveform W>
void SignalSource::FillPeaksAs(int64_t start, int n, int draws, int16_t* out) const {
  const double top = offsetCodes_ + amplitudeCodes_;
  const double bottom = offsetCodes_ - amplitudeCodes_;
  // The waveform's extremes sit at a quarter and three quarters of the cycle
  // (sine, triangle); a square's two levels both show when an edge falls inside.
  double c0 = CyclesAt(start);
  double d0 = CodesOf<W>(c0);
  for (int i = 0; i < n; ++i) {
    const int64_t j = start + i;
    const double c1 = CyclesAt(j + 1);
    const double d1 = CodesOf<W>(c1);
    double hi = std::max(d0, d1);
    double lo = std::min(d0, d1);
    if constexpr (W == Waveform::Sine || W == Waveform::Triangle) {
      if (c1 - c0 >= 1) {
        hi = top;
        lo = bottom;
      } else {
        double p0 = Fraction(c0);
        double p1 = p0 + (c1 - c0);
        if ((p0 < 0.25 && p1 > 0.25) || p1 > 1.25) hi = top;
        if ((p0 < 0.75 && p1 > 0.75) || p1 > 1.75) lo = bottom;
      }
    }
    if constexpr (W == Waveform::Square) {
      if (c1 - c0 >= 0.5) {
        hi = top;
        lo = bottom;
      }
    }
    const bool upper = (j & 1) == 0;
    double value = upper ? hi : lo;
    if (noiseCodes_ != 0) value += PeakNoise(j, draws, upper);
    out[i] = ToCode(value);
    c0 = c1;
    d0 = d1;
  }
}

double SignalSource::PeakNoise(int64_t j, int draws, bool upper) const {
  // Up to four draws from two hashes: each the sum of four 8-bit uniforms,
  // scaled like Noise(). Missing draws repeat the first, which changes nothing.
  auto sumOf = [](uint64_t h) {
    return static_cast<int>((h & 0xFF) + ((h >> 8) & 0xFF) + ((h >> 16) & 0xFF) + ((h >> 24) & 0xFF));
  };
  const uint64_t base = noiseKey_ ^ (static_cast<uint64_t>(j) * 4 + 1);
  const uint64_t h0 = detail::Mix(base);
  const int s0 = sumOf(h0);
  const int s1 = sumOf(h0 >> 32);
  int s2 = s0, s3 = s0;
  if (draws > 2) {
    const uint64_t h1 = detail::Mix(base ^ 0xA5A5A5A5A5A5A5A5ull);
    s2 = sumOf(h1);
    s3 = draws > 3 ? sumOf(h1 >> 32) : s0;
  }
  const int high = std::max(std::max(s0, s1), std::max(s2, s3));
  const int low = std::min(std::min(s0, s1), std::min(s2, s3));
  return ((upper ? high : low) - 4 * 127.5) * peakNoiseScale_;
}

bool SignalSource::CanCross(double level) const {
  double low = offsetCodes_ - amplitudeCodes_ - noiseBound_ - 1;
  double high = offsetCodes_ + amplitudeCodes_ + noiseBound_ + 1;
  // Codes clip at the ends of the range, so a level at an end is reached only
  // if the signal gets there.
  return level > std::max(low, -32768.0) && level <= std::min(high, 32767.0);
}

int64_t SignalSource::SamplesSafelyAway(int64_t j, double level) const {
  double cycles = CyclesAt(j);
  // One code for rounding, and a little for the phase arithmetic.
  double margin = std::fabs(CodesAt(cycles) - level) - noiseBound_ - 1.5;
  if (margin <= 0) return 0;
  if (amplitudeCodes_ == 0 || cyclesPerSample_ == 0 || wave_ == Waveform::Noise) return kUnbounded;
  switch (wave_) {
    case Waveform::Sine:
      // The polynomial's slope exceeds the sine's by far less than this 1e-3.
      return ToSteps(std::floor(margin / (6.2832 * amplitudeCodes_ * cyclesPerSample_)));
    case Waveform::Triangle:
      return ToSteps(std::floor(margin / (4.0001 * amplitudeCodes_ * cyclesPerSample_)));
    case Waveform::Square: {
      // Constant up to the next edge; stop one sample short of it.
      double p = Fraction(cycles);
      double toEdge = (p < 0.5 ? 0.5 - p : 1.0 - p) / cyclesPerSample_;
      return ToSteps(std::floor(toEdge) - 1);
    }
    case Waveform::Noise:
      break;
  }
  return 0;
}

}  // namespace kxsim
