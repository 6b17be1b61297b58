// The settings' enumerations and their list texts, in list order. The panel
// lists are filled with exactly these texts, so a list index is the value.
#ifndef ACQUISITION_SCOPEENUMS_H
#define ACQUISITION_SCOPEENUMS_H

#include <array>
#include <cstdint>

namespace velmora {

enum Coupling : int32_t { CouplingDC = 0, CouplingAC = 1 };
inline constexpr std::array<const char*, 2> kCouplingTexts = {"ПОСТ. ТОК", "ПЕРЕМ. ТОК"};

// The value doubles as the power of ten that re-ranges the volts table, so Probe10x gives 0.02 V
// to 50 V per division.
enum ProbeFactor : int32_t { Probe1x = 0, Probe10x = 1 };
inline constexpr std::array<const char*, 2> kProbeTexts = {"1x", "10x"};

// ComputeMath tests only for the two differences, so any other stored value is shown as the sum.
enum MathOperation : int32_t { MathSum = 0, MathDiff12 = 1, MathDiff21 = 2 };
inline constexpr std::array<const char*, 3> kMathOperationTexts = {"К1 + К2", "К1 - К2", "К2 - К1"};

// Trigger source: 0 = channel 1, 1 = channel 2.
inline constexpr std::array<const char*, 2> kTriggerSourceTexts = {"КАНАЛ 1", "КАНАЛ 2"};

enum TriggerSlope : int32_t { SlopeRising = 0, SlopeFalling = 1 };
inline constexpr std::array<const char*, 2> kTriggerSlopeTexts = {"НАРАСТАЮЩ", "УБЫВАЮЩ"};

// Outside roll mode, Normal makes a running tick show the waiting text until the display buffers
// hold samples.
enum TriggerMode : int32_t { TriggerAuto = 0, TriggerNormal = 1 };
inline constexpr std::array<const char*, 2> kTriggerModeTexts = {"АВТО", "ОБЫЧНЫЙ"};

enum AcquisitionMode : int32_t { AcquireAverage = 0, AcquirePeakDetect = 1, AcquireSample = 2 };
inline constexpr std::array<const char*, 3> kAcquisitionModeTexts = {"УСРЕДНЕНИЕ", "ПИКОВЫЙ",
                                                                     "ВЫБОРКА"};

// Averages index 0..4 selects 2^(index + 2) averages.
inline constexpr std::array<const char*, 5> kAveragesTexts = {"4", "8", "16", "32", "64"};

// Values are list positions, not seconds: Persistence5s is 3, and AfterglowFor turns it into {50,
// 0}.
enum Persistence : int32_t {
  PersistenceOff = 0,
  Persistence1s = 1,
  Persistence2s = 2,
  Persistence5s = 3,
  PersistenceInfinite = 4,
  PersistenceDigital = 5,
};
inline constexpr std::array<const char*, 6> kPersistenceTexts = {"ВЫКЛ", "1 с",  "2 с",
                                                                 "5 с",  "БЕСК", "ЦИФР"};

// With fewer than minScreenPoints on screen, None keeps factor 1 while the others interpolate: 700
// points against 2000 need a factor of 3, which SinX raises to 4, the next power of two.
enum Interpolation : int32_t {
  InterpolationNone = 0,
  InterpolationLinear = 1,
  InterpolationSinX = 2
};
inline constexpr std::array<const char*, 3> kInterpolationTexts = {"НЕТ", "ЛИНЕЙНАЯ", "SIN(X)/X"};

} // namespace velmora

#endif
