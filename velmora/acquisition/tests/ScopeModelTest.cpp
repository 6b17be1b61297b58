/*
 * Checks the small shared pieces of the scope's state: time-base thresholds and their latches, the
 * conversion between divisions and screen fractions, the sample buffers, and the settings record.
 * The latches are preset from a time base before the first real evaluation.
 */
#include <gtest/gtest.h>

#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeConstants.h"
#include "acquisition/ScopeSettings.h"

using namespace velmora;

TEST(TimebaseThresholds, RollAndFastSweep) {
  EXPECT_TRUE(IsRollMode(1.0f));
  EXPECT_TRUE(IsRollMode(0.1f)); // one second per screen
  EXPECT_FALSE(IsRollMode(0.05f));
  EXPECT_TRUE(IsFastSweep(1e-5f));
  EXPECT_FALSE(IsFastSweep(2.5e-5f));
}

// A latch preset to the wrong state makes the first evaluation see a change and set up the
// controls. At 250 µs neither mode applies, so both start true.
TEST(TimebaseThresholds, LatchesArePresetToTheOpposite) {
  RunFlags f;
  PresetTimebaseLatches(f, ScopeSettings().secondsPerDiv); // 250 µs
  EXPECT_TRUE(f.rollMode);
  EXPECT_TRUE(f.fastSweep);
  PresetTimebaseLatches(f, 1.0f);
  EXPECT_FALSE(f.rollMode);
  EXPECT_TRUE(f.fastSweep);
  PresetTimebaseLatches(f, 1e-8f);
  EXPECT_TRUE(f.rollMode);
  EXPECT_FALSE(f.fastSweep);
}

TEST(ScreenFractions, RoundTrip) {
  EXPECT_DOUBLE_EQ(DivisionsToFraction(0.0), 0.5);
  EXPECT_DOUBLE_EQ(DivisionsToFraction(2.5), 0.75);
  EXPECT_DOUBLE_EQ(FractionToDivisions(0.25), -2.5);
}

// ClearDisplay zeroes samples but keeps the length, whereas Release empties the buffers and
// rewinds the frame index.
TEST(SampleBuffers, ScalesClearAndRelease) {
  SampleBuffers b;
  EXPECT_DOUBLE_EQ(b.scale[0], 1.0);
  EXPECT_DOUBLE_EQ(b.scale[1], 1.0 / 65536.0);
  EXPECT_DOUBLE_EQ(ChannelScale(true), -1.0 / 65536.0);
  b.display[1].assign(10, 0.25);
  b.ClearDisplay();
  EXPECT_EQ(b.display[1], std::vector<double>(10, 0.0));
  b.rawFrames[1].assign(3, std::vector<double>(5, 1.0));
  b.frameIndex = 2;
  b.Release();
  EXPECT_TRUE(b.display[1].empty());
  EXPECT_TRUE(b.rawFrames[1].empty());
  EXPECT_EQ(b.frameIndex, 0);
}

TEST(ScopeSettings, EqualityCoversEveryField) {
  ScopeSettings a, b;
  EXPECT_EQ(a, b);
  b.averagesIndex = 3;
  EXPECT_NE(a, b);
  b = a;
  b.voltsPerDivIndex[2] = 7;
  EXPECT_NE(a, b);
}

// Sources 0 and 1 map to channels 1 and 2, and -1 tells callers that no trace carries the level.
TEST(ScopeSettings, TriggerSourceChannelIsNoneOutsideZeroAndOne) {
  const std::pair<int32_t, int> cases[] = {{0, kChannel1}, {1, kChannel2}, {-1, -1}, {2, -1}, {5, -1}};
  for (const auto& [source, channel] : cases) {
    ScopeSettings s;
    s.triggerSource = source;
    EXPECT_EQ(TriggerSourceChannel(s), channel) << source;
  }
}
