// The scope signal: its configuration text, the waveforms in closed form, the
// seeded noise, and the stream at the sample rate the host chose.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "LoopbackClient.h"
#include "modsim/ByteOrder.h"
#include "modsim/ModuleSimulator.h"
#include "modsim/SampleRates.h"
#include "modsim/ScopeSignal.h"

namespace modsim {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The 16-bit codes span -10 V to just under +10 V, so 1 V is 3276.8 codes and rounds to 3277.
constexpr double kVoltsPerCode = 10.0 / 32768.0;
constexpr int kWaitMs = 5000;

TEST(ScopeSignalText, TakesEveryKeyAndKeepsWhatItDoesNotName) {
  ScopeSignalConfig c;
  std::string error;
  // Semicolons and line ends both separate entries, blanks around '=' are ignored, and a comment
  // runs only to the end of its line, so the ch2 entries after it still count.
  ASSERT_TRUE(parseScopeSignal(" ch1.wave = triangle; ch1.freq=250 # comment\n"
                               "ch2.amp=2.5;ch2.offset=-1; ch2.phase=90; ch2.noise=0.01; seed=7",
                               c, error))
      << error;
  EXPECT_EQ(c.channels[0].wave, Waveform::Triangle);
  EXPECT_EQ(c.channels[0].frequency, 250.0);
  EXPECT_EQ(c.channels[0].amplitude, 1.0); // not named: kept
  // Square was not named either; it is the default of the second channel.
  EXPECT_EQ(c.channels[1].wave, Waveform::Square);
  EXPECT_EQ(c.channels[1].amplitude, 2.5);
  EXPECT_EQ(c.channels[1].offset, -1.0);
  EXPECT_EQ(c.channels[1].phaseDegrees, 90.0);
  EXPECT_EQ(c.channels[1].noise, 0.01);
  EXPECT_EQ(c.seed, 7u);
  // Empty text is valid input with nothing to change, not an error.
  EXPECT_TRUE(parseScopeSignal("", c, error));
}

TEST(ScopeSignalText, RefusesBadEntriesAndChangesNothing) {
  // One text per rule: unknown waveform, no such channel, negative frequency, amplitude out of
  // range, unit suffix, fractional seed, unknown key, missing value and a number that is not
  // finite.
  for (const char* text : {"ch1.wave=saw", "ch3.freq=1", "ch1.freq=-1", "ch1.amp=1e5",
                           "ch1.freq=1k", "seed=1.5", "volume=3", "ch1.freq", "ch2.noise=nan"}) {
    ScopeSignalConfig c;
    // Differs from the default, so a configuration that was reset would be noticed as well as one
    // that was changed.
    c.channels[0].frequency = 123;
    std::string error;
    // The valid ch1.amp=3 in front would take effect if entries were applied one by one. The
    // amplitude must still be 1.0 afterwards, so a text is taken whole or not at all.
    EXPECT_FALSE(parseScopeSignal(std::string("ch1.amp=3;") + text, c, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(c.channels[0].frequency, 123.0) << text;
    EXPECT_EQ(c.channels[0].amplitude, 1.0) << text;
  }
}

TEST(ScopeSignalWaves, FollowTheirClosedForms) {
  ScopeSignalConfig c;
  // The values after the waveform are frequency, amplitude, offset, phase and noise.
  c.channels[0] = ChannelWave{Waveform::Sine, 1000, 1.0, 0.25, 0, 0};
  c.channels[1] = ChannelWave{Waveform::Triangle, 1000, 2.0, 0, 0, 0};
  const double rate = 100e3; // 100 samples per period
  // Samples 0, 25, 50 and 75 hit the zeros and peaks, 99 and 100 straddle the end of the period,
  // and 12345 lies many periods on, at position 45.
  for (std::uint64_t j : {0u, 7u, 25u, 50u, 75u, 99u, 100u, 12345u}) {
    const double x = static_cast<double>(j % 100) / 100.0;
    EXPECT_NEAR(scopeVolts(c, 0, j, rate), 0.25 + std::sin(2 * kPi * x), 1e-9) << j;
    // The triangle starts at 0 and rises, peaks at a quarter and bottoms at three quarters. Sample
    // 7 gives 4 * 0.07 = 0.28, times the amplitude 2.0 is 0.56 V.
    const double tri = x < 0.25 ? 4 * x : x < 0.75 ? 2 - 4 * x : 4 * x - 4;
    EXPECT_NEAR(scopeVolts(c, 1, j, rate), 2.0 * tri, 1e-9) << j;
  }
  c.channels[1] = ChannelWave{Waveform::Square, 1000, 0.5, 0, 0, 0};
  EXPECT_EQ(scopeVolts(c, 1, 0, rate), 0.5);
  EXPECT_EQ(scopeVolts(c, 1, 49, rate), 0.5);
  // The second half starts exactly at sample 50; 49 is still high.
  EXPECT_EQ(scopeVolts(c, 1, 50, rate), -0.5);
  c.channels[1].phaseDegrees = 180; // half a period on
  // Half a period of phase puts sample 0 where sample 50 was.
  EXPECT_EQ(scopeVolts(c, 1, 0, rate), -0.5);
  // Codes: volts over the module's scale, rounded and clipped.
  EXPECT_EQ(scopeCode(c, 0, 25, rate), std::lround(1.25 / kVoltsPerCode));
  // 20 V exceeds the 10 V range, so both peaks clip, each at its own limit: the negative side
  // reaches one code further.
  c.channels[0].amplitude = 20;
  EXPECT_EQ(scopeCode(c, 0, 25, rate), 32767);
  EXPECT_EQ(scopeCode(c, 0, 75, rate), -32768);
}

TEST(ScopeSignalWaves, NoiseHasItsRmsAndRepeatsWithItsSeed) {
  ScopeSignalConfig c;
  // With amplitude, offset and frequency at 0 only the noise of 0.1 V RMS remains.
  c.channels[0] = ChannelWave{Waveform::Sine, 0, 0, 0, 0, 0.1};
  double sum = 0, sumSq = 0, peak = 0;
  constexpr int kN = 200000;
  for (int j = 0; j < kN; ++j) {
    const double v = scopeVolts(c, 0, static_cast<std::uint64_t>(j), 1e6);
    sum += v;
    sumSq += v * v;
    peak = std::max(peak, std::fabs(v));
  }
  // The mean of 200000 samples scatters by about 0.1 / sqrt(200000) = 0.0002, so a tolerance of
  // 0.002 leaves ample room.
  EXPECT_NEAR(sum / kN, 0.0, 0.002);
  EXPECT_NEAR(std::sqrt(sumSq / kN), 0.1, 0.002);
  // Holds the noise within 3.465 times its RMS. Normally distributed noise would almost surely go
  // past that in so many samples.
  EXPECT_LE(peak, 0.3465);
  ScopeSignalConfig other = c;
  other.seed = 2;
  // A sample depends on the configuration and its index, not on the calls made before it, so a
  // copy of the configuration reproduces it.
  EXPECT_EQ(scopeVolts(c, 0, 42, 1e6), scopeVolts(ScopeSignalConfig(c), 0, 42, 1e6));
  EXPECT_NE(scopeVolts(c, 0, 42, 1e6), scopeVolts(other, 0, 42, 1e6));
}

TEST(ScopeSampleRates, CodesPickTheTableAndClampPastIt) {
  EXPECT_EQ(sampleRateOfCode(0), 1e6);
  EXPECT_EQ(sampleRateOfCode(3), 1e5);
  EXPECT_EQ(sampleRateOfCode(9), 1e3);
  // A code past the end of the table gives 100 samples per second instead of an error.
  EXPECT_EQ(sampleRateOfCode(500), 100.0);
}

// The stream over loopback: both channels interleaved at 100 kS/s, paced.
TEST(ScopeSignalStream, StreamsTheWaveformsAtTheHostsRate) {
  ModuleSimulator sim;
  SimulatorConfig config;
  config.signal.kind = SignalKind::Scope; // defaults: 1 V sine, 0.5 V square, 1 kHz
  ASSERT_EQ(sim.start(config), SimStatus::Ok);
  test::LoopbackClient cmd, data;
  ASSERT_TRUE(cmd.connect(sim.port(Channel::Command)));
  ASSERT_TRUE(cmd.readGreeting(kWaitMs).has_value());
  ASSERT_TRUE(data.connect(sim.port(Channel::Data)));
  ASSERT_TRUE(data.readGreeting(kWaitMs).has_value());
  // 256 words per packet hold 128 pairs, one sample of each channel.
  test::Block start = test::parameterCommand(kActionStart, kActionNone, 256, 0x3);
  // Code 3 selects 1e5 samples per second, as in the sample rate test above.
  writeU16(MutableBytes{start.data(), start.size()}, field::kWord752, 3); // 100 kS/s
  // The clock starts before the start command is sent. The measured time can then only be too
  // long, which never makes the pace check fail wrongly.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(cmd.sendCommand(start));
  ASSERT_TRUE(cmd.readUnit(kWaitMs).has_value());
  constexpr int kPackets = 100; // 12800 pairs, 128 ms of signal
  for (int n = 0; n < kPackets; ++n) {
    auto unit = data.readUnit(kWaitMs);
    ASSERT_TRUE(unit.has_value()) << n;
    const ConstBytes p{unit->data(), unit->size()};
    for (int w = 0; w < 256; w += 2) {
      // Number of the pair since the start: packet 2, word 10 is 2 * 128 + 5 = 261, position 0.61
      // in the period. The samples must run on without a break from packet to packet.
      const std::uint64_t j = static_cast<std::uint64_t>(n) * 128 + static_cast<std::uint64_t>(w) / 2;
      const double x = static_cast<double>(j % 100) / 100.0;
      // The first channel is at byte 2 * w, the second one word later at 2 * w + 2.
      ASSERT_EQ(static_cast<std::int16_t>(readU16(p, 2 * w)),
                std::lround(std::sin(2 * kPi * x) / kVoltsPerCode))
          << n << " " << w;
      ASSERT_EQ(static_cast<std::int16_t>(readU16(p, 2 * w + 2)),
                std::lround((x < 0.5 ? 0.5 : -0.5) / kVoltsPerCode))
          << n << " " << w;
    }
  }
  // 100000 samples on two channels are 200000 words per second, or 781.25 packets of 256 words.
  // With the allowance of 2, the 100 packets must take at least 98 / 781.25, about 0.125 s.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Paced at 100 kS/s on two channels: 781.25 packets per second at most (the
  // bound only gets looser on a slow machine).
  EXPECT_LE(kPackets, static_cast<int>(781.25 * elapsed) + 2);
}

} // namespace
} // namespace modsim
