#pragma once
// The closed-form signal of the ADC stream, public so a test can predict every
// sample the simulator sends.

#include <cstdint>

#include "modsim/SimulatorConfig.h"

namespace modsim {

// Sample number sampleIndex of a stream (counted from the start, including the
// samples of packets skipped by a gap), interleaved over `channels` channels;
// `sampleRate` (per channel) is the time base of SignalKind::Scope.
std::int16_t signalSample(const SignalConfig& signal, std::uint64_t sampleIndex,
                          std::uint16_t channels, double sampleRate = 1e6);

} // namespace modsim
