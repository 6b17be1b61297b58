// The settings block the front panel edits and the settings file stores. The
// member initialisers are the defaults used when no settings file can be read.
#ifndef ACQUISITION_SCOPESETTINGS_H
#define ACQUISITION_SCOPESETTINGS_H

#include <array>
#include <cstdint>

#include "acquisition/ChannelIndex.h"
#include "acquisition/ScopeEnums.h"

namespace velmora {

struct ScopeSettings {
  template <typename T> using PerChannel = std::array<T, kChannelCount>;

  PerChannel<float> position = {0.0f, 2.5f, -2.5f}; // divisions: math, ch 1, ch 2
  float cursorX1 = 0.3f;                            // divisions
  float cursorX2 = -0.1f;
  float cursorY1 = 0.1f;
  float cursorY2 = -0.1f;
  float triggerLevel = 3.0f;       // divisions, relative to the source's position
  float horizontalPosition = 0.0f; // divisions
  PerChannel<int32_t> channelOn = {0, 1, 1};
  int32_t flagA = 1; // stored and restored; nothing depends on them
  int32_t flagB = 1;
  int32_t fullPanel = 1;  // 1 full front panel, 0 enlarged display
  int32_t spectrumOn = 0; // always 0 after loading
  int32_t running = 0;    // RunState: 1 running, 0 stopped
  PerChannel<int32_t> inverted = {0, 0, 0};
  PerChannel<float> voltsPerDiv = {0.2f, 0.2f, 0.2f}; // volts, probe included
  PerChannel<int32_t> coupling = {CouplingDC, CouplingDC, CouplingDC};
  PerChannel<int32_t> probe = {Probe1x, Probe1x, Probe1x};
  int32_t mathOperation = MathSum;
  float secondsPerDiv = 0.00025f;
  int32_t triggerSource = 0; // 0 channel 1, 1 channel 2
  int32_t triggerSlope = SlopeRising;
  int32_t triggerMode = TriggerAuto;
  int32_t acquisitionMode = AcquireAverage;
  int16_t averagesIndex = 0; // 0..4 selects 4..64 averages
  int32_t persistence = PersistenceOff;
  int32_t interpolation = InterpolationLinear;
  // Indices into the scale tables that match the values above (0.2 V at 1x,
  // 250 µs); the panel derives them again when it puts the settings back.
  PerChannel<int32_t> voltsPerDivIndex = {4, 4, 4};
  int32_t secondsPerDivIndex = 13;

  bool operator==(const ScopeSettings& o) const;
  bool operator!=(const ScopeSettings& o) const { return !(*this == o); }
};

// The trigger source's channel (1 or 2), or -1 when the stored source is no
// channel: what markers, captions and the soft trigger go by.
inline int TriggerSourceChannel(const ScopeSettings& s) {
  return s.triggerSource == 0 ? kChannel1 : s.triggerSource == 1 ? kChannel2 : -1;
}

} // namespace velmora

#endif
