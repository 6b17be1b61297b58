#include "SignalSource.h"

#include <cmath>
#include <limits>

namespace kxsim {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// The noise is a sum of four uniforms scaled to unit variance, so it is bounded
// by 2·sqrt(3) standard deviations; the trigger search relies on that bound.
constexpr double kNoiseSpan = 3.4641016151377544;
constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max() / 4;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double Fraction(double x) { return x - std::floor(x); }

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
  noiseBound_ = noiseCodes_ * kNoiseSpan * (1 + 1e-9);
  noiseKey_ = Mix(seed * 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(channel) + 1);
}

double SignalSource::CodesAt(double cycles) const {
  double p = Fraction(cycles);
  double w = 0;
  switch (wave_) {
    case Waveform::Sine:
      w = std::sin(kTwoPi * p);
      break;
    case Waveform::Square:
      w = p < 0.5 ? 1.0 : -1.0;
      break;
    case Waveform::Triangle:
      w = p < 0.25 ? 4 * p : (p < 0.75 ? 2 - 4 * p : 4 * p - 4);
      break;
    case Waveform::Noise:
      w = 0;
      break;
  }
  return offsetCodes_ + amplitudeCodes_ * w;
}

double SignalSource::Noise(int64_t index, uint64_t stream) const {
  if (noiseCodes_ == 0) return 0;
  uint64_t h = Mix(noiseKey_ ^ Mix(static_cast<uint64_t>(index) * 2 + stream));
  double sum = static_cast<double>(h & 0xFFFF) + static_cast<double>((h >> 16) & 0xFFFF) +
               static_cast<double>((h >> 32) & 0xFFFF) + static_cast<double>(h >> 48);
  // Four uniforms on [0, 1): mean 2, variance 1/3.
  double centred = (sum + 2.0) / 65536.0 - 2.0;
  return centred * std::sqrt(3.0) * noiseCodes_;
}

int16_t SignalSource::ToCode(double codes) {
  if (!(codes < 32767.0)) return 32767;
  if (!(codes > -32768.0)) return -32768;
  return static_cast<int16_t>(std::floor(codes + 0.5));
}

int16_t SignalSource::SubCode(int64_t j, int i, int count) const {
  if (i == 0) return Code(j);
  double cycles = (static_cast<double>(j) + static_cast<double>(i) / count) * cyclesPerSample_ +
                  phase0_;
  return ToCode(CodesAt(cycles) + Noise(j * count + i, 1));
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
    case Waveform::Triangle: {
      double slope = (wave_ == Waveform::Sine ? kTwoPi : 4.0) * amplitudeCodes_ * cyclesPerSample_;
      double steps = std::floor(margin / slope);
      return steps >= static_cast<double>(kUnbounded) ? kUnbounded : static_cast<int64_t>(steps);
    }
    case Waveform::Square: {
      // Constant up to the next edge; stop one sample short of it.
      double p = Fraction(cycles);
      double toEdge = (p < 0.5 ? 0.5 - p : 1.0 - p) / cyclesPerSample_;
      double steps = std::floor(toEdge) - 1;
      if (steps <= 0) return 0;
      return steps >= static_cast<double>(kUnbounded) ? kUnbounded : static_cast<int64_t>(steps);
    }
    case Waveform::Noise:
      break;
  }
  return 0;
}

}  // namespace kxsim
