// The Ethernet back end's framing without a network: the address map, the rate
// and geometry choice, and the cutting of a stream written here into the
// program's ring (trigger position, delay, modes, auto and normal, roll, and
// frames with gaps kept off it).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lan/FrameCutter.h"
#include "lan/LanAddressMap.h"
#include "lan/LanPlan.h"

namespace kxlan {
namespace {

using kxsim::AcquisitionMode;
using kxsim::ParamRecord;
namespace off = kxsim::offsets;

constexpr double kPi = 3.14159265358979323846;
constexpr double kVoltsPerCode = 10.0 / 32768.0;

TEST(LanAddressMapTest, TakesEntriesAndRefusesMalformedOnes) {
  std::map<int, LanAddress> map;
  std::string why;
  ASSERT_TRUE(ParseAddressMap(" 3=127.0.0.1:6000 ; 12 = 10.1.2.3:40000;", map, why)) << why;
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[3].host, "127.0.0.1");
  EXPECT_EQ(map[3].port, 6000);
  EXPECT_EQ(map[12].host, "10.1.2.3");
  for (const char* bad : {"3", "3=127.0.0.1", "x=127.0.0.1:6000", "138=127.0.0.1:6000",
                          "3=localhost:6000", "3=127.0.0.1:0", "3=127.0.0.1:65534",
                          "3=127.0.0.1:6000;3=127.0.0.1:7000", "3=127.0.0.1:60a0"}) {
    std::map<int, LanAddress> kept = map;
    EXPECT_FALSE(ParseAddressMap(bad, kept, why)) << bad;
    EXPECT_EQ(kept.size(), 2u) << bad;
  }
}

ParamRecord Record(double secondsPerDiv, AcquisitionMode mode) {
  ParamRecord r = ParamRecord::Defaults(0, 0);
  r.SetF32(off::kWindow, static_cast<float>(secondsPerDiv * 11.5));
  r.SetU16(off::kAcquisitionMode, static_cast<uint16_t>(mode));
  return r;
}

struct PlanCase {
  double secondsPerDiv;
  AcquisitionMode mode;
  int rateCode, decimation, packets, valid;
};

TEST(LanPlanTest, ChoosesRateDecimationAndGeometry) {
  const PlanCase cases[] = {
      // 11.5 us at 1 MS/s: 115 points
      {1e-5, AcquisitionMode::Sample, 0, 1, 1, 115},
      // 2.875 ms: no rate gives 8064 points, so the top rate; 23 x 125
      {2.5e-4, AcquisitionMode::Sample, 0, 1, 23, 125},
      // 115 ms: 100 kS/s gives 11500 samples, every second one a point
      {1e-2, AcquisitionMode::Sample, 3, 2, 46, 125},
      // roll, 11.5 s: 1 kS/s, 11500 samples, 5750 points
      {1.0, AcquisitionMode::Sample, 9, 2, 46, 125},
      // 575 s: 100 S/s, 57500 samples, 8 a point, 57 x 126 = 7182 points
      {50.0, AcquisitionMode::Sample, 12, 8, 57, 126},
      // peak detect at 2.875 ms: the top rate as in sample mode
      {2.5e-4, AcquisitionMode::PeakDetect, 0, 1, 23, 125},
  };
  for (const PlanCase& c : cases) {
    LanPlan plan;
    std::string why;
    ASSERT_TRUE(LanPlan::FromRecord(Record(c.secondsPerDiv, c.mode), -1, plan, why)) << why;
    EXPECT_EQ(plan.rateCode, c.rateCode) << c.secondsPerDiv;
    EXPECT_EQ(plan.decimation, c.decimation) << c.secondsPerDiv;
    EXPECT_EQ(plan.acquisition.geometry.packetsPerFrame, c.packets) << c.secondsPerDiv;
    EXPECT_EQ(plan.acquisition.geometry.validPerPacket, c.valid) << c.secondsPerDiv;
    const double points = c.packets * c.valid;
    EXPECT_NEAR(plan.acquisition.geometry.windowSeconds, points * c.decimation / kModuleRates[c.rateCode],
                1e-6 * c.secondsPerDiv);
    EXPECT_EQ(plan.acquisition.roll, c.secondsPerDiv >= 0.1) << c.secondsPerDiv;
  }
  // Peak detect takes the fastest rate with at most 64 samples a point.
  LanPlan peak;
  std::string why;
  ASSERT_TRUE(LanPlan::FromRecord(Record(1e-2, AcquisitionMode::PeakDetect), -1, peak, why));
  EXPECT_EQ(peak.rateCode, 0);
  EXPECT_EQ(peak.decimation, 15);  // 115000 samples over at most 8064 points
  // A stream already running keeps its rate.
  LanPlan joined;
  ASSERT_TRUE(LanPlan::FromRecord(Record(2.5e-4, AcquisitionMode::Sample), 3, joined, why));
  EXPECT_EQ(joined.rate, 1e5);
  EXPECT_EQ(joined.acquisition.geometry.FrameLength(), 287);  // 41 x 7
  // A bad field is refused.
  ParamRecord bad = Record(1e-3, AcquisitionMode::Sample);
  bad.SetU16(off::kTriggerSource, 3);
  EXPECT_FALSE(LanPlan::FromRecord(bad, -1, joined, why));
}

// A stream of two channels written into a cutter, and the frames read back.
class CutterFixture : public ::testing::Test {
 protected:
  void Make(ParamRecord record) {
    std::string why;
    ASSERT_TRUE(LanPlan::FromRecord(record, -1, plan, why)) << why;
    ring.Rewind();
    fed = 0;
    cutter = std::make_unique<FrameCutter>(plan, kVoltsPerCode, 2, ring);
  }
  // Channel 1: volts of a sine; channel 2 a square; both at `hz`.
  void Feed(double seconds, double amp = 1.0, double hz = 1000.0, double offset = 0.0) {
    const auto pairs = static_cast<std::uint64_t>(seconds * plan.rate);
    const std::uint64_t base = fed;
    std::vector<std::int16_t> words;
    words.reserve(2 * 4096);
    for (std::uint64_t p = 0; p < pairs; ++p) {
      const double t = static_cast<double>(base + p) / plan.rate;
      const double x = t * hz - std::floor(t * hz);
      words.push_back(
          static_cast<std::int16_t>(std::lround((offset + amp * std::sin(2 * kPi * x)) / kVoltsPerCode)));
      words.push_back(static_cast<std::int16_t>(std::lround((x < 0.5 ? 0.5 : -0.5) / kVoltsPerCode)));
      if (words.size() == 2 * 4096 || p + 1 == pairs) {
        cutter->OnWords(2 * fed, words.data(), words.size());
        fed += words.size() / 2;
        words.clear();
        cutter->Advance(2 * fed);
      }
    }
  }
  // The newest whole frame of one channel, valid points only.
  std::vector<int> LastFrame(int ch) {
    const auto& g = plan.acquisition.geometry;
    const int block = g.packetsPerFrame * 126;
    const int end = ring.PublishedPosition() / 2;
    std::vector<int> out;
    if (end < block) return out;
    for (int i = 0; i < block; ++i)
      if (i % 126 < g.validPerPacket) out.push_back(ring.Data()[2 * (end - block + i) + ch]);
    return out;
  }
  int Frames() const {
    return ring.PublishedPosition() / (2 * plan.acquisition.geometry.packetsPerFrame * 126);
  }

  LanPlan plan;
  kxsim::SampleRing ring{0x100000};
  std::unique_ptr<FrameCutter> cutter;
  std::uint64_t fed = 0;
};

TEST_F(CutterFixture, TheCrossingSitsWhereTheDelayPutsIt) {
  struct Case { double divisions; int level; bool falling; };
  for (const Case c : {Case{0, 0, false}, Case{2.0, 0, false}, Case{-3.0, 0, false},
                       Case{0, 6553, false}, Case{1.0, -6553, true}}) {
    ParamRecord r = Record(2e-4, AcquisitionMode::Sample);  // 2.3 ms at 1 MS/s
    r.SetF32(off::kDelay, static_cast<float>(c.divisions * 2e-4));
    r.SetI16(off::kTriggerLevel, static_cast<int16_t>(c.level));
    r.SetU16(off::kTriggerSlope, c.falling ? 1 : 0);
    Make(r);
    fed = 0;
    Feed(0.03);
    ASSERT_GT(Frames(), 2) << c.divisions;
    const std::vector<int> f = LastFrame(0);
    const int length = static_cast<int>(f.size());
    const int at = static_cast<int>(std::lround(length / 2.0 + c.divisions * 2e-4 / plan.pointPeriod));
    ASSERT_GT(at, 0);
    ASSERT_LT(at, length);
    if (!c.falling) {
      EXPECT_GE(f[at], c.level) << c.divisions;
      EXPECT_LT(f[at - 1], c.level) << c.divisions;
    } else {
      EXPECT_LE(f[at], c.level) << c.divisions;
      EXPECT_GT(f[at - 1], c.level) << c.divisions;
    }
    // Codes on the program's scale: 1 V of a 4 V range peaks at 16384.
    int peak = 0;
    for (int v : f) peak = std::max(peak, v);
    EXPECT_NEAR(peak, 16384, 8);
    EXPECT_EQ(cutter->Counts().framesDropped, 0u);
  }
}

TEST_F(CutterFixture, LongFramesAreAllTriggeredAndNeverOverlap) {
  // 115 ms frames, longer than the auto wait of one screen: auto mode must
  // not slip untriggered frames in between.
  Make(Record(1e-2, AcquisitionMode::Sample));
  Feed(1.2);
  const auto& g = plan.acquisition.geometry;
  const int block = g.packetsPerFrame * 126;
  const int frames = Frames();
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 11);  // 1.2 s / 115 ms
  const int mid = static_cast<int>(std::lround(g.FrameLength() / 2.0));
  for (int n = 0; n < frames; ++n) {
    std::vector<int> f;
    for (int i = 0; i < block; ++i)
      if (i % 126 < g.validPerPacket) f.push_back(ring.Data()[2 * (n * block + i)]);
    EXPECT_GE(f[mid], 0) << n;
    EXPECT_LT(f[mid - 1], 0) << n;
  }
}

TEST_F(CutterFixture, PeakDetectKeepsEachPairsExtremesAndAverageTheMean) {
  // 115 ms at 1 MS/s: 15 samples a point, a 1 kHz sine has 66.7 points a period.
  Make(Record(1e-2, AcquisitionMode::PeakDetect));
  Feed(0.4);
  ASSERT_GE(Frames(), 1);
  std::vector<int> f = LastFrame(0);
  ASSERT_EQ(f.size() % 2, 0u);
  int top = 0, bottom = 0;
  for (size_t i = 0; i + 1 < f.size(); i += 2) {
    EXPECT_GE(f[i], f[i + 1]) << i;
    top = std::max(top, f[i]);
    bottom = std::min(bottom, f[i + 1]);
  }
  EXPECT_NEAR(top, 16384, 8);
  EXPECT_NEAR(bottom, -16384, 8);

  // Average: a sine whose period is exactly one interval (15 samples at
  // 1 MS/s) averages out in every point, where sampling would show it whole.
  Make(Record(1e-2, AcquisitionMode::Average));
  fed = 0;
  Feed(0.4, 1.0, 1e6 / 15);
  ASSERT_GE(Frames(), 1);
  int largest = 0;
  for (int v : LastFrame(0)) largest = std::max(largest, std::abs(v));
  EXPECT_LE(largest, 3);
}

TEST_F(CutterFixture, AcCouplingTakesTheOffsetAwayBeforeTheTrigger) {
  ParamRecord r = Record(1e-3, AcquisitionMode::Sample);  // 11.5 ms: whole periods average out
  r.SetU16(off::kCoupling1, 1);
  Make(r);
  Feed(0.2, 1.0, 1000.0, 1.5);  // a 1 V sine on 1.5 V
  ASSERT_GE(Frames(), 3);
  const std::vector<int> f = LastFrame(0);
  double mean = 0;
  for (int v : f) mean += v;
  mean /= static_cast<double>(f.size());
  EXPECT_NEAR(mean, 0.0, 200.0);  // 1.5 V would read 24576
  const int mid = static_cast<int>(std::lround(f.size() / 2.0));
  EXPECT_GE(f[mid], 0);
  EXPECT_LT(f[mid - 1], 0);
}

TEST_F(CutterFixture, NormalWaitsForACrossingAndAutoSendsWithoutOne) {
  ParamRecord r = Record(2e-4, AcquisitionMode::Sample);
  r.SetI16(off::kTriggerLevel, 30000);  // above the 1 V sine on a 4 V range
  r.SetU16(off::kTriggerMode, 1);
  Make(r);
  Feed(0.3);
  EXPECT_EQ(Frames(), 0);
  r.SetU16(off::kTriggerMode, 0);
  Make(r);
  fed = 0;
  Feed(0.3);
  // Auto: one untriggered frame per wait of max(screen, 50 ms).
  EXPECT_GE(Frames(), 4);
  EXPECT_LE(Frames(), 6);
}

TEST_F(CutterFixture, FramesHoldingAGapAreDroppedAndCounted) {
  Make(Record(2e-4, AcquisitionMode::Sample));
  Feed(0.02);
  const int before = Frames();
  // The driver filled a stretch: announce it, then go on.
  cutter->OnEvent(lanclient::StreamEvent{lanclient::StreamEvent::Kind::Gap, 2 * fed, 2 * 256, 0});
  Feed(0.0025);
  cutter->OnEvent(lanclient::StreamEvent{lanclient::StreamEvent::Kind::Resync, 2 * fed, 0, 300});
  Feed(0.03);
  EXPECT_GE(cutter->Counts().framesDropped, 1u);
  EXPECT_EQ(cutter->Counts().gaps, 1u);
  EXPECT_EQ(cutter->Counts().resyncs, 1u);
  EXPECT_GT(Frames(), before);
  EXPECT_EQ(static_cast<std::uint64_t>(Frames()), cutter->Counts().framesSent);
}

TEST_F(CutterFixture, RollStreamsPacketsOfValidPoints) {
  Make(Record(1.0, AcquisitionMode::Sample));  // 1 kS/s, 2 samples a point, 125 of 126 valid
  Feed(2.0, 1.0, 2.0);
  const int packets = ring.PublishedPosition() / (2 * 126);
  EXPECT_EQ(packets, 2000 / (2 * 125));
  EXPECT_EQ(ring.Data()[2 * 125], -32768);  // padding after the valid points
  // Point i is stream sample 2i: a 2 Hz sine at 500 points a second.
  for (int i : {0, 50, 100, 124}) {
    const double x = 2.0 * (2 * i) / 1000.0;
    EXPECT_NEAR(ring.Data()[2 * i], 16384 * std::sin(2 * kPi * (x - std::floor(x))), 6) << i;
  }
}

}  // namespace
}  // namespace kxlan
