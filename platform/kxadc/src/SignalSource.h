// One input channel of the simulated module: a closed-form waveform of time plus
// seeded noise, turned into device codes for the channel's range and coupling.
// Sample j lies at time j × samplePeriod on the module's own clock, so the same
// sample always has the same value however the thread is scheduled.
#ifndef KXADC_SIGNAL_SOURCE_H
#define KXADC_SIGNAL_SOURCE_H

#include <cstdint>

#include "SimConfig.h"

namespace kxsim {

class SignalSource {
 public:
  SignalSource(const SignalConfig& signal, uint64_t seed, int channel, double rangeVolts,
               bool acCoupled, double samplePeriod);

  // Code of valid sample j.
  int16_t Code(int64_t j) const { return ToCode(CodesAt(CyclesAt(j)) + Noise(j, 0)); }

  // Code at sub-sample i of `count` sub-samples inside the interval of sample j
  // (peak detection looks between the samples it keeps).
  int16_t SubCode(int64_t j, int i, int count) const;

  // Trigger search support: how many samples after j are certainly on the same
  // side of `level` as sample j (0 when sample j may be near the level).
  int64_t SamplesSafelyAway(int64_t j, double level) const;

  // False when no sample can ever reach `level` from above and below.
  bool CanCross(double level) const;

  // Exposed for tests: the noise-free value in codes at sample j, unrounded.
  double IdealCodes(int64_t j) const { return CodesAt(CyclesAt(j)); }

 private:
  double CyclesAt(int64_t j) const { return static_cast<double>(j) * cyclesPerSample_ + phase0_; }
  double CodesAt(double cycles) const;
  double Noise(int64_t index, uint64_t stream) const;
  static int16_t ToCode(double codes);

  Waveform wave_;
  double cyclesPerSample_;
  double phase0_;          // cycles
  double amplitudeCodes_;  // peak, codes
  double offsetCodes_;     // 0 when AC coupled: the mean is removed
  double noiseCodes_;      // rms, codes
  double noiseBound_;      // the noise never exceeds this, codes
  uint64_t noiseKey_;
};

}  // namespace kxsim

#endif
