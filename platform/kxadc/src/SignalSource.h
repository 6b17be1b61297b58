// One input channel of the simulated module: a closed-form waveform of time plus
// seeded noise, turned into device codes for the channel's range and coupling.
// Sample j lies at time j × samplePeriod on the module's own clock, so the same
// sample always has the same value however the thread is scheduled.
#ifndef KXADC_SIGNAL_SOURCE_H
#define KXADC_SIGNAL_SOURCE_H

#include <cmath>
#include <cstdint>

#include "SimConfig.h"

namespace kxsim {

class SignalSource {
 public:
  // Largest number of noise values looked at per kept sample in peak detection.
  static constexpr int kMaxPeakDraws = 4;

  SignalSource(const SignalConfig& signal, uint64_t seed, int channel, double rangeVolts,
               bool acCoupled, double samplePeriod);

  // Code of valid sample j.
  int16_t Code(int64_t j) const { return ToCode(CodesAt(CyclesAt(j)) + Noise(j, 0)); }

  // Codes of samples start .. start + n - 1.
  void Fill(int64_t start, int n, int16_t* out) const;

  // Peak detection over the same samples: even sample numbers hold the largest
  // value the signal takes during the sample's interval, odd ones the smallest.
  // `draws` noise values (1..kMaxPeakDraws) are looked at per interval; with one
  // draw and an interval no longer than the top rate the result is Fill's.
  void FillPeaks(int64_t start, int n, int draws, int16_t* out) const;

  // Trigger search support: how many samples after j are certainly on the same
  // side of `level` as sample j (0 when sample j may be near the level).
  int64_t SamplesSafelyAway(int64_t j, double level) const;

  // False when no sample can ever reach `level` from above and below.
  bool CanCross(double level) const;

 private:
  double CyclesAt(int64_t j) const { return static_cast<double>(j) * cyclesPerSample_ + phase0_; }
  double CodesAt(double cycles) const;
  template <Waveform W>
  double CodesOf(double cycles) const;
  template <Waveform W>
  void FillAs(int64_t start, int n, int16_t* out) const;
  template <Waveform W>
  void FillPeaksAs(int64_t start, int n, int draws, int16_t* out) const;
  // The largest (upper) or smallest of `draws` noise values inside interval j.
  double PeakNoise(int64_t j, int draws, bool upper) const;
  double Noise(int64_t index, uint64_t stream) const;
  static double Fraction(double x);
  static int16_t ToCode(double codes);

  Waveform wave_;
  double cyclesPerSample_;
  double phase0_;          // cycles
  double amplitudeCodes_;  // peak, codes
  double offsetCodes_;     // 0 when AC coupled: the mean is removed
  double noiseCodes_;      // rms, codes
  double noiseScale_;      // noiseCodes_ scaled for the uniform sum
  double peakNoiseScale_;  // the same for the 8-bit sums of peak detection
  double noiseBound_;      // the noise never exceeds this, codes
  uint64_t noiseKey_;
};

namespace detail {

inline uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// sin(2πp) for p in [0, 1); a Taylor polynomial on the first quarter, accurate
// to about 6e-8 of the amplitude, far below one code.
inline double SinCycle(double p) {
  // sin(2πp) = −sin(2πq) with q = p − 1/2 in [−1/2, 1/2); fold q onto [−1/4, 1/4].
  double q = p - 0.5;
  double a = std::fabs(q);
  double folded = a > 0.25 ? 0.5 - a : a;
  double x = std::copysign(folded, q) * -6.283185307179586476925286766559;
  double x2 = x * x;
  return x * (1 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 +
             x2 * (1.0 / 362880 + x2 * (-1.0 / 39916800))))));
}

}  // namespace detail

inline double SignalSource::Fraction(double x) {
  // Cycles stay far below 2^63 for any run time the module can have.
  double f = x - static_cast<double>(static_cast<int64_t>(x));
  return f < 0 ? f + 1 : f;
}

inline int16_t SignalSource::ToCode(double codes) {
  if (!(codes < 32767.0)) return 32767;
  if (!(codes > -32768.0)) return -32768;
  double shifted = codes + 0.5;
  int t = static_cast<int>(shifted);
  if (t > shifted) --t;
  return static_cast<int16_t>(t);
}

template <Waveform W>
inline double SignalSource::CodesOf(double cycles) const {
  double p = Fraction(cycles);
  double w = 0;
  if constexpr (W == Waveform::Sine) w = detail::SinCycle(p);
  if constexpr (W == Waveform::Square) w = p < 0.5 ? 1.0 : -1.0;
  if constexpr (W == Waveform::Triangle) w = p < 0.25 ? 4 * p : (p < 0.75 ? 2 - 4 * p : 4 * p - 4);
  return offsetCodes_ + amplitudeCodes_ * w;
}

inline double SignalSource::CodesAt(double cycles) const {
  switch (wave_) {
    case Waveform::Sine:
      return CodesOf<Waveform::Sine>(cycles);
    case Waveform::Square:
      return CodesOf<Waveform::Square>(cycles);
    case Waveform::Triangle:
      return CodesOf<Waveform::Triangle>(cycles);
    case Waveform::Noise:
      break;
  }
  return offsetCodes_;
}

inline double SignalSource::Noise(int64_t index, uint64_t stream) const {
  if (noiseCodes_ == 0) return 0;
  uint64_t h = detail::Mix(noiseKey_ ^ (static_cast<uint64_t>(index) * 4 + stream));
  // Four 16-bit uniforms: their sum has mean 4·32767.5 and variance 4·(65536²−1)/12.
  double sum = static_cast<double>((h & 0xFFFF) + ((h >> 16) & 0xFFFF) + ((h >> 32) & 0xFFFF) +
                                   (h >> 48));
  return (sum - 131070.0) * noiseScale_;
}

}  // namespace kxsim

#endif
