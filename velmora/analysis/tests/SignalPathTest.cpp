// What the screen and the readings show against known signals from the
// simulated module, at every time base that triggers: two sines 90° apart
// keep their phase, and a period spans as many divisions on the graticule as
// the readout says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LiveScope.h"
#include "acquisition/ScopeConstants.h"
#include "analysis/MeasureType.h"

namespace velmora {
namespace {

using test::LiveScope;

// 10 ns/div up to 50 ms/div; from 100 ms/div on the screen rolls.
constexpr int kFirstTimebase = 0;
constexpr int kLastTriggeredTimebase = 20;

// Falling crossings of `level` in what the display received, in divisions
// from the left edge: the display spreads its points evenly from edge to edge.
std::vector<double> FallingCrossingsInDivisions(const std::vector<double>& shown, double level) {
  std::vector<double> at;
  const double last = static_cast<double>(shown.size()) - 1;
  for (size_t i = 1; i < shown.size(); ++i) {
    const double a = shown[i - 1] - level, b = shown[i] - level;
    if (a > 0 && b <= 0) at.push_back(10.0 * (static_cast<double>(i - 1) + a / (a - b)) / last);
  }
  return at;
}

class SignalPathTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { KxSimConfigure("devices=0"); }

  // Two sines of `volts` peak, two periods on screen, channel 2 `lag` degrees behind.
  static double Configure(float secondsPerDiv, double volts, double lag) {
    const double frequency = 2.0 / (10.0 * secondsPerDiv);
    char text[256];
    std::snprintf(text, sizeof text,
                  "devices=0; ch1.wave=sine; ch1.freq=%.9g; ch1.amp=%g;"
                  "ch2.wave=sine; ch2.freq=%.9g; ch2.amp=%g; ch2.phase=%g",
                  frequency, volts, frequency, volts, -lag);
    EXPECT_EQ(KxSimConfigure(text), 0) << KxSimLastConfigError();
    return frequency;
  }

  // Ticks until `wanted` ticks brought data after the module filled every
  // frame kept; `check` runs on each of them.
  template <typename Check>
  static int TickAndCheck(LiveScope& s, int wanted, Check check) {
    int checked = 0, blocks = 0;
    for (int tick = 0; tick < 40 && checked < wanted; ++tick) {
      s.TickAfter(100);
      if (s.cycle.LastTickBlocks() == 0) continue;
      blocks += s.cycle.LastTickBlocks();
      if (blocks < s.geometry.frameCount) continue;
      check();
      ++checked;
    }
    return checked;
  }
};

TEST_P(SignalPathTest, TwoSinesNinetyDegreesApartKeepTheirPhaseAndTheAxisIsTrue) {
  LiveScope s;
  s.SetTimebase(GetParam());
  const float secondsPerDiv = s.settings.secondsPerDiv;
  SCOPED_TRACE(s.seconds.Labels()[static_cast<size_t>(GetParam())]);
  const double period = 1.0 / Configure(secondsPerDiv, 0.6, 90.0);
  s.settings.triggerLevel = 0.0f;
  ASSERT_TRUE(s.Start());

  const int checked = TickAndCheck(s, 2, [&] {
    const MeasureReading phase = s.reader.ReadAuto(0, MeasurePhaseType);
    EXPECT_NEAR(phase.value, 90.0, 2.0) << phase.text;
    EXPECT_NEAR(s.reader.ReadAuto(0, MeasurePeriod).value, period, 0.01 * period);
    // One period on the graticule: the distance in divisions between the
    // falling zeros, a quarter screen either side of the trigger point.
    const auto& shown = s.display.channels[kChannel1].lastFrame;
    ASSERT_EQ(static_cast<int>(shown.size()), s.display.get_NumPoints());
    const std::vector<double> at = FallingCrossingsInDivisions(shown, 0.0);
    ASSERT_GE(at.size(), 2u);
    const double span = (at.back() - at.front()) / static_cast<double>(at.size() - 1) * secondsPerDiv;
    EXPECT_NEAR(span, period, 0.01 * period);
  });
  EXPECT_EQ(checked, 2);
  EXPECT_TRUE(s.errors.empty());
}

// The module triggers on the plain signal while the display holds the
// inverted one: the frames must be aligned on the mirrored crossing, which
// then sits under the delay marker, and no frame is shifted off its end
// (which would leave a flat run on screen).
class InvertedSourceTest : public SignalPathTest {};

TEST_P(InvertedSourceTest, SitsOnTheDelayMarker) {
  LiveScope s;
  s.SetTimebase(GetParam());
  SCOPED_TRACE(s.seconds.Labels()[static_cast<size_t>(GetParam())]);
  Configure(s.settings.secondsPerDiv, 0.6, 90.0);
  s.settings.inverted[kChannel1] = 1;
  s.buffers.scale[kChannel1] = ChannelScale(true);
  s.settings.triggerLevel = 1.0f;  // 0.2 V rising on the plain signal
  ASSERT_TRUE(s.Start());
  ASSERT_EQ(s.geometry.frameCount, 10);

  const int checked = TickAndCheck(s, 2, [&] {
    const auto& shown = s.display.channels[kChannel1].lastFrame;
    ASSERT_FALSE(shown.empty());
    double nearest = 1e9;
    for (double at : FallingCrossingsInDivisions(shown, -0.1))
      if (std::fabs(at - 5.0) < std::fabs(nearest - 5.0)) nearest = at;
    EXPECT_NEAR(nearest, 5.0, 0.05);
    size_t run = 1, longest = 1;
    for (size_t i = 1; i < shown.size(); ++i) {
      run = shown[i] == shown[i - 1] ? run + 1 : 1;
      longest = std::max(longest, run);
    }
    // The module's trigger jitters by up to a sample, a division at 10 ns/div,
    // and a frame has only 0.75 division beyond each screen edge: a frame
    // aligned on its crossing may run out a little before the edge.
    EXPECT_LT(longest, shown.size() / 20) << "a flat run on screen";
  });
  EXPECT_EQ(checked, 2);
}

INSTANTIATE_TEST_SUITE_P(EveryTriggeredTimebase, SignalPathTest,
                         ::testing::Range(kFirstTimebase, kLastTriggeredTimebase + 1));
// 10 ns/div to 250 ns/div, where ten frames are combined.
INSTANTIATE_TEST_SUITE_P(TenFrameTimebases, InvertedSourceTest, ::testing::Range(0, 5));

// Roll mode at 100 ms/div: once the strip is full, every tick's readings are
// those of the second on screen (the newest points, ending at the write
// position): a 2.5 Hz sine reads 2.5 Hz, and its mean and RMS are those of
// what the display received.
class RollModeReadings : public ::testing::Test {
 protected:
  void TearDown() override { KxSimConfigure("devices=0"); }
};

TEST_F(RollModeReadings, MeasureTheStripOnScreen) {
  ASSERT_EQ(KxSimConfigure("devices=0; ch1.wave=sine; ch1.freq=2.5; ch1.amp=0.6"), 0);
  {
    LiveScope s;
    s.SetTimebase(21);  // 100 ms/div: one second on screen
    s.flags.rollMode = IsRollMode(s.settings.secondsPerDiv);
    ASSERT_TRUE(s.flags.rollMode);
    ASSERT_TRUE(s.Start());
    const double k = 2.0;  // volts per screen height at 0.2 V/div
    int full = 0;
    for (int tick = 0; tick < 28; ++tick) {
      s.TickAfter(100);
      if (s.buffers.rollFilled < s.geometry.screenPoints || s.cycle.LastTickBlocks() == 0) continue;
      ++full;
      const auto& shown = s.display.channels[kChannel1].lastFrame;
      ASSERT_EQ(static_cast<int>(shown.size()), s.geometry.screenPoints);
      double sum = 0, squares = 0;
      for (double v : shown) sum += v;
      const double mean = sum / static_cast<double>(shown.size());
      for (double v : shown) squares += (v - mean) * (v - mean);
      const double rms = std::sqrt(squares / static_cast<double>(shown.size()));
      SCOPED_TRACE(::testing::Message() << "tick " << tick);
      EXPECT_NEAR(s.reader.ReadAuto(0, MeasureFrequency).value, 2.5, 0.025);
      EXPECT_NEAR(s.reader.ReadAuto(0, MeasureMean).value, k * mean, 0.01 * 0.6);
      EXPECT_NEAR(s.reader.ReadAuto(0, MeasureRms).value, k * rms, 0.01 * k * rms);
    }
    EXPECT_GE(full, 5);
    EXPECT_TRUE(s.errors.empty());
  }
}

}  // namespace
}  // namespace velmora
