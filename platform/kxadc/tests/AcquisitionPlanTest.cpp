// Frame geometry and the parameter fields the module honours.
#include <gtest/gtest.h>

#include "AcquisitionPlan.h"

namespace kxsim {
namespace {

TEST(AcquisitionPlanTest, GeometryIsAsLongAsTheRateAllows) {
  // Every window from 10 ns/div to 50 s/div over 11.5 divisions.
  for (double spd : {1e-8, 2.5e-8, 5e-8, 1e-7, 2.5e-7, 1e-6, 2.5e-6, 1e-5, 5e-5, 1e-3, 1.0, 50.0}) {
    float window = static_cast<float>(spd * 11.5);
    FrameGeometry g = AcquisitionPlan::ChooseGeometry(window);
    int length = g.FrameLength();
    ASSERT_GE(g.packetsPerFrame, 1);
    ASSERT_LE(g.packetsPerFrame, 64);
    ASSERT_GE(g.validPerPacket, 1);
    ASSERT_LE(g.validPerPacket, 126);
    EXPECT_LE(length / static_cast<double>(g.windowSeconds), 100e6 * (1 + 1e-6)) << spd;
    // Up to 50 samples the slack of one sample is the wider bound, beyond that the 2 %. At 250
    // ns/div the window of 2.875 µs has room for 287.5 samples, so at least 281.75 are asked for.
    double fit = std::min(8064.0, window * 100e6);
    // Within one sample of the most that fits, and never less than 98 % of it.
    EXPECT_GE(length, std::min(fit - 1, fit * 0.98)) << spd;
  }
}

TEST(AcquisitionPlanTest, RollModeFromOneSecondPerScreen) {
  // The program's own threshold: seconds per division × 10 ≥ 0.999999 s.
  const struct {
    float secondsPerDiv;
    bool roll;
  } cases[] = {{0.05f, false}, {0.0999f, false}, {0.1f, true}, {0.25f, true}, {1.0f, true}, {50.0f, true}};
  for (const auto& c : cases) {
    ParamRecord r = ParamRecord::Defaults(0, 1);
    // The window spans 11.5 divisions while the threshold counts ten, hence the 1.15: 0.1 s/div
    // gives a window of 1.15 s and must already roll.
    r.SetF32(offsets::kWindow, c.secondsPerDiv * 1.15f * 10);
    AcquisitionPlan plan;
    std::string why;
    ASSERT_TRUE(AcquisitionPlan::FromRecord(r, plan, why)) << why;
    EXPECT_EQ(plan.roll, c.roll) << c.secondsPerDiv;
  }
}

TEST(AcquisitionPlanTest, FieldsAreRead) {
  ParamRecord r = ParamRecord::Defaults(0, 1);
  r.SetF32(offsets::kRange1, 2.0f);
  r.SetF32(offsets::kRange2, 0.5f);
  r.SetU16(offsets::kCoupling2, 1);
  r.SetI16(offsets::kTriggerLevel, -1234);
  r.SetU16(offsets::kTriggerSlope, 1);
  // The record counts sources from 1 and the plan counts channels from 0, so source 2 is read back
  // as channel 1.
  r.SetU16(offsets::kTriggerSource, 2);
  r.SetU16(offsets::kTriggerMode, 1);
  r.SetF32(offsets::kDelay, 1e-3f);
  r.SetU16(offsets::kAcquisitionMode, 1);
  AcquisitionPlan p;
  std::string why;
  ASSERT_TRUE(AcquisitionPlan::FromRecord(r, p, why)) << why;
  EXPECT_DOUBLE_EQ(p.range[0], 2.0);
  EXPECT_DOUBLE_EQ(p.range[1], 0.5);
  EXPECT_FALSE(p.acCoupled[0]);
  EXPECT_TRUE(p.acCoupled[1]);
  EXPECT_EQ(p.triggerLevel, -1234);
  EXPECT_TRUE(p.triggerFalling);
  EXPECT_EQ(p.triggerChannel, 1);
  EXPECT_TRUE(p.normalMode);
  // The delay passed through single precision, so it is compared with a tolerance.
  EXPECT_NEAR(p.delaySeconds, 1e-3, 1e-9);
  EXPECT_EQ(p.mode, AcquisitionMode::PeakDetect);
  // No window was set above, so this rests on the default record: 2.875 ms over 8064 points, about
  // 0.357 µs each.
  EXPECT_NEAR(p.samplePeriod, 2.875e-3 / 8064, 1e-15);
}

}  // namespace
}  // namespace kxsim
