// The measurement fields on a running scope: the simulated module with a 1 kHz
// sine on channel 1 and a 1 kHz square on channel 2, the acquisition cycle
// ticked in real time for a second, the display set up as at start.
#include <gtest/gtest.h>

#include <cmath>

#include "LiveScope.h"
#include "analysis/MeasureType.h"

namespace velmora {
namespace {

using test::LiveScope;

constexpr double kSineVolts = 0.8;    // 4 divisions peak at 0.2 V/div
constexpr double kSquareVolts = 0.2;  // ±1 division
constexpr double kCodeVolts = 2.0 / 65536.0;  // one code step of the 2 V range

class LiveMeasurementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KxSimConfigure("devices=0; ch1.wave=sine; ch1.freq=1000; ch1.amp=0.8;"
                             "ch2.wave=square; ch2.freq=1000; ch2.amp=0.2"),
              0);
  }
  void TearDown() override { KxSimConfigure("devices=0"); }
};

TEST_F(LiveMeasurementsTest, DefaultFieldsAndSquareLevelsAfterOneSecond) {
  LiveScope s;
  ASSERT_TRUE(s.Start());
  s.RunFor(1000);
  ASSERT_TRUE(s.errors.empty());
  ASSERT_TRUE(s.flags.dataReady);
  ASSERT_GE(s.measured, 5);

  // The five default fields: frequency, period, mean, peak-to-peak, RMS of
  // channel 1, as the last tick left them in the export values.
  const auto& v = s.buffers.exportValues;
  EXPECT_NEAR(v[0], 1000.0, 10.0);
  EXPECT_NEAR(v[1], 1e-3, 1e-5);
  EXPECT_NEAR(v[3], 2.0 * kSineVolts, 0.01 * 2.0 * kSineVolts);
  // 2.5 periods on screen: RMS and mean of a part period, only roughly.
  EXPECT_NEAR(v[4], kSineVolts / std::sqrt(2.0), 0.05 * kSineVolts);
  EXPECT_LT(std::fabs(v[2]), 0.15 * kSineVolts);
  EXPECT_EQ(s.ValueText(0).substr(s.ValueText(0).size() - 6), "кГц");
  EXPECT_EQ(s.ValueText(1).substr(s.ValueText(1).size() - 4), "мс");

  // Channel 2's square: extremes to the code; top and base are the lower
  // edges of their histogram bins (1.1/256 screen heights wide here, the base
  // bin starting at the minimum itself).
  auto read = [&](int type) { return s.reader.ReadAuto(1, type).value; };
  EXPECT_NEAR(read(MeasureMaximum), kSquareVolts, 2 * kCodeVolts);
  EXPECT_NEAR(read(MeasureMinimum), -kSquareVolts, 2 * kCodeVolts);
  EXPECT_NEAR(read(MeasureBase), -kSquareVolts, 2 * kCodeVolts);
  const double bin = 2.0 * 1.1 / 256.0;  // volts
  EXPECT_LE(read(MeasureTop), kSquareVolts + 2 * kCodeVolts);
  EXPECT_GE(read(MeasureTop), kSquareVolts - bin);
  EXPECT_NEAR(read(MeasureFrequency), 1000.0, 10.0);
  // The square goes high where the sine crosses zero rising: in phase.
  EXPECT_NEAR(s.reader.ReadAuto(0, MeasurePhaseType).value, 0.0, 1.0);
}

}  // namespace
}  // namespace velmora
