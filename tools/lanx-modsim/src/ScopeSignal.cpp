/*
 * Parses a text description of a two-channel test signal and computes its value at any sample, as
 * volts or as a clamped ADC code. Parsing works on a copy and commits it at the end, so a bad
 * entry leaves the caller's settings untouched. Evaluation keeps no state: waveform phase and
 * noise both follow from the sample number, which makes a stream repeatable for a given seed.
 */
#include "modsim/ScopeSignal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace modsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Accepts text only if the whole of it is one finite number within low and high, both included;
// out is left alone on failure.
bool parseNumber(const std::string& text, double low, double high, double& out) {
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtod reports range errors only through errno and never clears it, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high)
    return false;
  out = v;
  return true;
}

// splitmix64: a well mixed 64-bit value for each (seed, channel, sample).
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Sum of four uniforms on [-0.5, 0.5): variance 1/3, so scaled by sqrt(3) it
// has unit rms, nearly Gaussian and bounded at +-3.46.
double unitNoise(std::uint32_t seed, int channel, std::uint64_t sample) {
  // Seed and channel are folded into the high bits, so the two channels draw different noise at
  // the same sample.
  std::uint64_t h = mix((static_cast<std::uint64_t>(seed) << 32) ^
                        (static_cast<std::uint64_t>(channel) << 62) ^ sample);
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    // Each 16-bit slice of the hash gives one uniform value; four slices use up all 64 bits.
    sum += static_cast<double>(h & 0xFFFF) / 65536.0 - 0.5;
    h >>= 16;
  }
  return sum * 1.7320508075688772;
}

// Returns the waveform at unit amplitude, -1 to 1. Only the fraction of cycles counts, and floor
// makes that right for negative phase too: -0.25 becomes 0.75. The triangle starts at 0, peaks at
// 0.25 and bottoms at 0.75, in step with the sine.
double shape(Waveform wave, double cycles) {
  const double x = cycles - std::floor(cycles); // 0..1 of the period
  switch (wave) {
  case Waveform::Sine:
    return std::sin(2.0 * kPi * x);
  case Waveform::Square:
    return x < 0.5 ? 1.0 : -1.0;
  case Waveform::Triangle:
    if (x < 0.25)
      return 4.0 * x;
    if (x < 0.75)
      return 2.0 - 4.0 * x;
    return 4.0 * x - 4.0;
  }
  return 0.0;
}

} // namespace

// Reads key=value entries separated by semicolons or newlines. Keys not mentioned keep their
// present value, and a repeated key takes its last one. On failure error names the entry, and
// config is unchanged.
bool parseScopeSignal(const std::string& text, ScopeSignalConfig& config, std::string& error) {
  ScopeSignalConfig next = config;
  std::size_t start = 0;
  int line = 1;
  // Equality is allowed so that empty text or a trailing separator gives one last blank entry;
  // start then moves past the size and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";\n", start);
    if (end == std::string::npos)
      end = text.size();
    std::string entry = text.substr(start, end - start);
    // The text is already split here, so a semicolon ends a comment as well: in "# off; seed=3"
    // the seed is still read.
    const auto hash = entry.find('#');
    if (hash != std::string::npos)
      entry.resize(hash);
    entry = trim(entry);
    if (!entry.empty()) {
      const auto eq = entry.find('=');
      const std::string key = trim(entry.substr(0, eq));
      const std::string value = eq == std::string::npos ? "" : trim(entry.substr(eq + 1));
      auto bad = [&](const std::string& why) {
        error = "entry " + std::to_string(line) + " '" + entry + "': " + why;
        return false;
      };
      if (eq == std::string::npos)
        return bad("expected key=value");
      double v = 0;
      if (key == "seed") {
        // A double holds every 32-bit integer exactly, so the floor test catches fractions and the
        // cast loses nothing.
        if (!parseNumber(value, 0, 4294967295.0, v) || v != std::floor(v))
          return bad("seed must be an unsigned integer");
        next.seed = static_cast<std::uint32_t>(v);
      } else if (key.size() > 4 && key.compare(0, 2, "ch") == 0 &&
                 (key[2] == '1' || key[2] == '2') && key[3] == '.') {
        ChannelWave& ch = next.channels[key[2] == '1' ? 0 : 1];
        const std::string field = key.substr(4);
        if (field == "wave") {
          if (value == "sine")
            ch.wave = Waveform::Sine;
          else if (value == "square")
            ch.wave = Waveform::Square;
          else if (value == "triangle")
            ch.wave = Waveform::Triangle;
          else
            return bad("wave must be sine, square or triangle");
        } else if (field == "freq") {
          if (!parseNumber(value, 0, 1e9, v))
            return bad("freq must be 0 to 1e9 Hz");
          ch.frequency = v;
        } else if (field == "amp") {
          if (!parseNumber(value, 0, 1e4, v))
            return bad("amp must be 0 to 1e4 V");
          ch.amplitude = v;
        } else if (field == "offset") {
          if (!parseNumber(value, -1e4, 1e4, v))
            return bad("offset must be -1e4 to 1e4 V");
          ch.offset = v;
        } else if (field == "phase") {
          if (!parseNumber(value, -1e6, 1e6, v))
            return bad("phase must be -1e6 to 1e6 degrees");
          ch.phaseDegrees = v;
        } else if (field == "noise") {
          if (!parseNumber(value, 0, 1e4, v))
            return bad("noise must be 0 to 1e4 V rms");
          ch.noise = v;
        } else {
          return bad("unknown key");
        }
      } else {
        return bad("unknown key");
      }
    }
    // Blank and comment entries count too, so the number in an error is the position among all
    // separated pieces.
    ++line;
    start = end + 1;
  }
  config = next;
  return true;
}

double scopeVolts(const ScopeSignalConfig& config, int channel, std::uint64_t sample,
                  double sampleRate) {
  if (channel < 0 || channel > 1 || sampleRate <= 0)
    return 0.0;
  const ChannelWave& ch = config.channels[static_cast<std::size_t>(channel)];
  // Cycles from the sample count directly, so long streams keep their phase.
  const double periodSamples = ch.frequency > 0 ? sampleRate / ch.frequency : 0.0;
  double cycles = ch.phaseDegrees / 360.0;
  if (periodSamples > 0) {
    // Whole periods are removed before phase is added, which keeps the fraction accurate. With a
    // period of 100 samples, sample 1050 has 10 whole periods and gives 0.5 cycles.
    const double whole = std::floor(static_cast<double>(sample) / periodSamples);
    cycles += (static_cast<double>(sample) - whole * periodSamples) / periodSamples;
  }
  double v = ch.offset + ch.amplitude * shape(ch.wave, cycles);
  if (ch.noise > 0)
    v += ch.noise * unitNoise(config.seed, channel, sample);
  return v;
}

// Values beyond the 16-bit range saturate instead of wrapping: at 0.0005 V per code, 1 V gives
// 2000 and 20 V gives 32767.
std::int16_t scopeCode(const ScopeSignalConfig& config, int channel, std::uint64_t sample,
                       double sampleRate) {
  const double code = scopeVolts(config, channel, sample, sampleRate) / config.voltsPerCode;
  return static_cast<std::int16_t>(std::clamp(std::lround(code), -32768L, 32767L));
}

} // namespace modsim
