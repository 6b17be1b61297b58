#pragma once
// Signals a scope can show: per channel a waveform with frequency, amplitude,
// offset, phase and seeded noise in volts, sampled at the module's sample rate
// and turned into ADC codes with the module's scale. The configuration text
// reads like the acquisition library's simulated module ("ch1.wave=sine;
// ch1.freq=1000; ch2.amp=0.5; seed=7"), so one text can drive both.

#include <array>
#include <cstdint>
#include <string>

namespace modsim {

enum class Waveform { Sine, Square, Triangle };

struct ChannelWave {
  Waveform wave = Waveform::Sine;
  double frequency = 1000.0; // Hz
  double amplitude = 1.0;    // volts peak
  double offset = 0.0;       // volts
  double phaseDegrees = 0.0;
  double noise = 0.0; // volts rms, added
};

struct ScopeSignalConfig {
  // Channel 1 a 1 V sine, channel 2 a 0.5 V square, both at 1 kHz.
  std::array<ChannelWave, 2> channels{
      ChannelWave{}, ChannelWave{Waveform::Square, 1000.0, 0.5, 0.0, 0.0, 0.0}};
  std::uint32_t seed = 1;
  double voltsPerCode = 10.0 / 32768.0; // the module's ADC scale (reply 320)
};

// Replaces the entries the text names and keeps the others; false with `error`
// set (and `config` unchanged) on an unknown key or a bad value.
bool parseScopeSignal(const std::string& text, ScopeSignalConfig& config, std::string& error);

// Volts of channel `channel` (0 or 1; others read 0) at per-channel sample
// number `sample` for `sampleRate` samples per second: the waveform at time
// sample / sampleRate plus the noise. Phase 0 starts at zero rising (sine,
// triangle) or high (square, high for the first half period).
double scopeVolts(const ScopeSignalConfig& config, int channel, std::uint64_t sample,
                  double sampleRate);

// The code the module sends: volts / voltsPerCode, rounded, clipped to 16 bits.
std::int16_t scopeCode(const ScopeSignalConfig& config, int channel, std::uint64_t sample,
                       double sampleRate);

// Word `word` of the interleaved stream over `channels` active channels.
inline std::int16_t scopeStreamSample(const ScopeSignalConfig& config, std::uint64_t word,
                                      std::uint16_t channels, double sampleRate) {
  const std::uint64_t n = channels == 0 ? 1 : channels;
  return scopeCode(config, static_cast<int>(word % n), word / n, sampleRate);
}

} // namespace modsim
