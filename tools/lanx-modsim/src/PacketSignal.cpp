/*
 * Computes one 16-bit ADC sample from its position in an interleaved stream. Nothing is kept
 * between calls, so the same index and settings give the same value and a caller may jump ahead
 * freely.
 */
#include "modsim/PacketSignal.h"

#include <algorithm>
#include <cmath>

#include "modsim/ScopeSignal.h"

namespace modsim {

std::int16_t signalSample(const SignalConfig& signal, std::uint64_t sampleIndex,
                          std::uint16_t channels, double sampleRate) {
  switch (signal.kind) {
  case SignalKind::Sequence:
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sampleIndex & 0xFFFFu));
  case SignalKind::Constant:
    return signal.constant;
  case SignalKind::Scope:
    return scopeStreamSample(signal.scope, sampleIndex, channels, sampleRate);
  case SignalKind::Sine: {
    // Samples are interleaved: with 2 channels, index 7 is time step 3 of channel 1. Each channel
    // leads the one before by a quarter period, so channel 4 repeats channel 0. Zero channels
    // counts as one to keep the division valid.
    const std::uint64_t n = channels == 0 ? 1 : channels;
    const double t = static_cast<double>(sampleIndex / n);
    const double channel = static_cast<double>(sampleIndex % n);
    const double period = signal.periodSamples > 0.0 ? signal.periodSamples : 1.0;
    const double pi = 3.14159265358979323846;
    const double v = signal.amplitude * std::sin(2.0 * pi * t / period + channel * pi / 2.0);
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  }
  }
  return 0;
}

} // namespace modsim
