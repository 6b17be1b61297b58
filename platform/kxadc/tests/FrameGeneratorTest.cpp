// What the simulated module writes, driven by a virtual clock so every case is
// exact and independent of scheduling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FrameGenerator.h"
#include "SignalFit.h"

namespace kxsim {
namespace {

using kxtest::FitSine;
using kxtest::Mean;
using kxtest::StdDev;

constexpr double kTwoPi = 6.283185307179586;

struct Frame {
  std::vector<int16_t> ch[2];
  std::vector<int16_t> padding;
};

class FrameGeneratorTest : public ::testing::Test {
 protected:
  // Both ranges are 2 V, so one code is 2 / 65536 V, about 31 µV. Many cases below write 2.0 for
  // the range and depend on this.
  void SetUp() override {
    record.SetF32(offsets::kRange1, 2.0f);
    record.SetF32(offsets::kRange2, 2.0f);
  }

  void Configure(const std::string& text) {
    std::string error;
    ASSERT_TRUE(SimConfig::Parse(text, config, error)) << error;
  }

  // Record and configuration have to be set before this call, as the plan and the generator are
  // made from them anew. The ring comes first because the generator takes it by reference, and the
  // clock goes back to 0 with the fresh generator.
  void Build() {
    std::string why;
    ASSERT_TRUE(AcquisitionPlan::FromRecord(record, plan, why)) << why;
    ring = std::make_unique<SampleRing>(0x100000);
    generator = std::make_unique<FrameGenerator>(plan, config, *ring);
    clock = 0;
  }

  // The clock goes on from where the last call left it, and the last step is cut short so that the
  // run ends exactly at the time given.
  void RunUntil(double end, double step = 0.001) {
    while (clock < end) {
      clock = std::min(end, clock + step);
      generator->Advance(clock);
    }
  }

  // Every whole block written so far, split into channels and padding.
  std::vector<Frame> Frames() const {
    const int packets = plan.geometry.packetsPerFrame;
    const int valid = plan.geometry.validPerPacket;
    // A block takes 126 sample pairs per packet however few are valid. With 64 packets that is
    // 16128 values, so the ring of 1048576 holds 65 whole blocks.
    const int64_t blockSamples = 2LL * packets * 126;
    const int64_t written = static_cast<int64_t>(generator->FramesWritten()) * blockSamples;
    // Blocks are read from the start of the ring, which is right only while nothing has been
    // overwritten, so a case must not run past one round.
    EXPECT_LE(written, ring->Size()) << "the case overran the ring";
    EXPECT_EQ(ring->PublishedPosition(), written % ring->Size());
    std::vector<Frame> frames;
    const int16_t* r = ring->Data();
    for (int64_t start = 0; start + blockSamples <= std::min<int64_t>(written, ring->Size());
         start += blockSamples) {
      Frame f;
      for (int p = 0; p < packets; ++p) {
        for (int i = 0; i < 126; ++i) {
          // Channels alternate within the ring, two values to a pair. With 115 valid samples the
          // pairs 115 to 125 of each packet are padding.
          int64_t at = start + 2 * (p * 126 + i);
          if (i < valid) {
            f.ch[0].push_back(r[at]);
            f.ch[1].push_back(r[at + 1]);
          } else {
            f.padding.push_back(r[at]);
            f.padding.push_back(r[at + 1]);
          }
        }
      }
      frames.push_back(f);
    }
    return frames;
  }

  // Codes are signed and 65536 of them span the whole range, so a 2 V range reaches from −1 V to
  // just below +1 V.
  static std::vector<double> Volts(const std::vector<int16_t>& codes, double range) {
    std::vector<double> v;
    for (int16_t c : codes) v.push_back(c / 65536.0 * range);
    return v;
  }

  ParamRecord record = ParamRecord::Defaults(0, 1);
  SimConfig config;
  AcquisitionPlan plan;
  std::unique_ptr<SampleRing> ring;
  std::unique_ptr<FrameGenerator> generator;
  double clock = 0;
};

TEST_F(FrameGeneratorTest, FramesMatchTheConfiguredSignals) {
  Configure("ch1.wave=sine;ch1.freq=1000;ch1.amp=0.8;ch1.offset=0.1;ch1.phase=30\n"
            "ch2.wave=square;ch2.freq=2000;ch2.amp=0.5;ch2.offset=-0.2");
  record.SetF32(offsets::kRange2, 4.0f);
  Build();
  RunUntil(0.05);
  std::vector<Frame> frames = Frames();
  ASSERT_GE(frames.size(), 5u);
  const double step1 = 2.0 / 65536, step2 = 4.0 / 65536;
  for (const Frame& f : frames) {
    ASSERT_EQ(f.ch[0].size(), 8064u);
    kxtest::SineFit fit = FitSine(Volts(f.ch[0], 2.0), kTwoPi * 1000 * plan.samplePeriod);
    EXPECT_NEAR(fit.amplitude, 0.8, step1);
    EXPECT_NEAR(fit.offset, 0.1, step1);
    EXPECT_LE(fit.maxResidual, step1);
    std::vector<double> sq = Volts(f.ch[1], 4.0);
    std::vector<size_t> edges;
    for (size_t i = 0; i < sq.size(); ++i) {
      // The square swings 0.5 V about an offset of −0.2 V, so 0.3 V and −0.7 V are its only
      // levels; anything between would be a smeared edge.
      bool isHigh = std::fabs(sq[i] - 0.3) <= step2;
      EXPECT_TRUE(isHigh || std::fabs(sq[i] + 0.7) <= step2) << sq[i];
      if (i > 0 && (sq[i] > 0) != (sq[i - 1] > 0)) edges.push_back(i);
    }
    // 2 kHz: an edge every quarter millisecond, placed to within a sample.
    ASSERT_GE(edges.size(), 10u);
    // A quarter millisecond is about 701 sample periods of 0.357 µs, and the window holds 11.5
    // such half periods, hence the ten edges asked for.
    const double halfPeriod = 0.25e-3 / plan.samplePeriod;
    for (size_t e = 1; e < edges.size(); ++e) EXPECT_NEAR(edges[e] - edges[e - 1], halfPeriod, 1.0);
    EXPECT_TRUE(f.padding.empty());
  }
}

struct TriggerCase {
  int source;  // 1 or 2
  bool falling;
  double levelVolts;
  // Divisions of 0.25 ms, negative for a trigger left of the middle. The values used keep the
  // trigger index between 877 and 7538, well inside the 8064 samples.
  double delayDivisions;
};

TEST_F(FrameGeneratorTest, FramesStartAtTheCrossingShiftedByTheDelay) {
  Configure("ch1.wave=sine;ch1.freq=1000;ch1.amp=0.8\n"
            "ch2.wave=triangle;ch2.freq=1500;ch2.amp=0.6;ch2.offset=0.1");
  const TriggerCase cases[] = {
      {1, false, 0.0, 0},  {1, true, 0.0, 0},   {1, false, 0.5, 0},  {1, true, -0.7, 0},
      {2, false, 0.3, 0},  {2, true, -0.4, 0},  {1, false, 0.2, -2}, {1, true, 0.2, 5},
      {2, false, 0.0, -4.5},
  };
  const double secondsPerDiv = 0.25e-3;
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "source " << c.source << " falling " << c.falling
                                      << " level " << c.levelVolts << " delay " << c.delayDivisions);
    record.SetF32(offsets::kWindow, static_cast<float>(secondsPerDiv * 11.5));
    // Volts become codes by the 2 V range: 0.5 V gives 16384, and −0.7 V gives −22937 as the cast
    // cuts towards zero.
    int16_t level = static_cast<int16_t>(c.levelVolts / 2.0 * 65536);
    record.SetI16(offsets::kTriggerLevel, level);
    record.SetU16(offsets::kTriggerSlope, c.falling ? 1 : 0);
    record.SetU16(offsets::kTriggerSource, static_cast<uint16_t>(c.source));
    record.SetU16(offsets::kTriggerMode, 1);
    record.SetF32(offsets::kDelay, static_cast<float>(c.delayDivisions * secondsPerDiv));
    Build();
    RunUntil(0.1);
    // The trigger sample lies in the middle of the frame, moved by the delay.
    double dt = plan.samplePeriod;
    // A delay of −2 divisions is −0.5 ms or about −1402.4 samples, so the trigger lands at 4032 −
    // 1402.4, rounded to 2630.
    int64_t k = std::llround(8064 / 2.0 + static_cast<double>(record.F32(offsets::kDelay)) / dt);
    ASSERT_EQ(k, generator->TriggerIndex());
    std::vector<Frame> frames = Frames();
    ASSERT_GE(frames.size(), 15u);
    for (const Frame& f : frames) {
      const std::vector<int16_t>& s = f.ch[c.source - 1];
      // The sample before has to lie strictly beyond the level, while the trigger sample may equal
      // it; the rising case mirrors this.
      if (c.falling) {
        EXPECT_GT(s[k - 1], level);
        EXPECT_LE(s[k], level);
      } else {
        EXPECT_LT(s[k - 1], level);
        EXPECT_GE(s[k], level);
      }
    }
  }
}

TEST_F(FrameGeneratorTest, CrossingSearchAgreesWithAPlainScan) {
  const char* signals[] = {
      "ch1.wave=sine;ch1.freq=1000;ch1.amp=0.8",
      "ch1.wave=sine;ch1.freq=1000;ch1.amp=0.8;ch1.noise=0.02",
      "ch1.wave=square;ch1.freq=3000;ch1.amp=0.5;ch1.offset=0.1",
      "ch1.wave=square;ch1.freq=3000;ch1.amp=0.5;ch1.noise=0.05",
      "ch1.wave=triangle;ch1.freq=700;ch1.amp=0.9;ch1.phase=45",
      "ch1.wave=noise;ch1.amp=0.1;ch1.offset=0.05",
      "ch1.wave=sine;ch1.freq=2e6;ch1.amp=0.3",  // several samples per period only
      "ch1.wave=sine;ch1.freq=0;ch1.amp=0.5;ch1.phase=10",
  };
  const double levels[] = {-0.9, -0.3, 0.0, 0.05, 0.2, 0.49, 1.2};
  for (const char* text : signals) {
    for (bool falling : {false, true}) {
      for (double lv : levels) {
        SCOPED_TRACE(::testing::Message() << text << " falling " << falling << " level " << lv);
        Configure(text);
        int16_t level = static_cast<int16_t>(lv / 2.0 * 65536);
        record.SetI16(offsets::kTriggerLevel, level);
        record.SetU16(offsets::kTriggerSlope, falling);
        Build();
        // This source gets the generator's seed, range and sample period, so that even noise comes
        // out the same sample for sample.
        SignalSource source(config.channels[0], config.seed, 0, 2.0, false, plan.samplePeriod);
        const int64_t from = 12345, to = from + 60000;
        int64_t expected = -1;
        // The range is half open, and sample from − 1 is read as well, so a crossing on the very
        // first index counts. Without a crossing −1 stays, the value FindCrossing returns too.
        for (int64_t j = from; j < to && expected < 0; ++j) {
          int16_t a = source.Code(j - 1), b = source.Code(j);
          if (falling ? (a > level && b <= level) : (a < level && b >= level)) expected = j;
        }
        EXPECT_EQ(generator->FindCrossing(from, to), expected);
      }
    }
  }
}

TEST_F(FrameGeneratorTest, NormalModeWithoutCrossingSendsNothing) {
  Configure("ch1.wave=sine;ch1.amp=0.8");
  record.SetI16(offsets::kTriggerLevel, static_cast<int16_t>(0.9 / 2.0 * 65536));
  record.SetU16(offsets::kTriggerMode, 1);
  Build();
  RunUntil(1.0);
  EXPECT_EQ(generator->FramesWritten(), 0u);
  EXPECT_EQ(ring->PublishedPosition(), 0);
}

TEST_F(FrameGeneratorTest, AutoModeSendsUntriggeredFramesAfterAShortWait) {
  Configure("ch1.wave=sine;ch1.amp=0.8");
  record.SetI16(offsets::kTriggerLevel, static_cast<int16_t>(0.9 / 2.0 * 65536));
  record.SetU16(offsets::kTriggerMode, 0);
  Build();
  RunUntil(1.0);
  // One frame per auto wait of 50 ms plus the frame itself.
  EXPECT_GE(generator->FramesWritten(), 15u);
  // Wait and window come to about 52.9 ms, which makes some 19 frames in the second.
  EXPECT_LE(generator->FramesWritten(), 20u);
}

// Auto mode waits a frame window for a crossing: at 25 and 50 ms/div slow
// signals lock on every frame whatever their frequency.
TEST_F(FrameGeneratorTest, AutoModeLocksSlowSignalsAtSlowTimeBases) {
  for (double secondsPerDiv : {25e-3, 50e-3}) {
    // Periods of 137 and 79 ms are longer than a wait of 50 ms, so a fixed wait of that length
    // would let frames go untriggered; windows of 287.5 and 575 ms hold at least two periods.
    for (double frequency : {7.3, 12.7}) {
      SCOPED_TRACE(::testing::Message() << secondsPerDiv << " s/div, " << frequency << " Hz");
      Configure("ch1.wave=sine;ch1.amp=0.8;ch1.freq=" + std::to_string(frequency));
      const int16_t level = static_cast<int16_t>(0.3 / 2.0 * 65536);
      record.SetF32(offsets::kWindow, static_cast<float>(secondsPerDiv * 11.5));
      record.SetI16(offsets::kTriggerLevel, level);
      record.SetU16(offsets::kTriggerMode, 0);
      Build();
      // Allows 1.5 windows for each of twelve frames and a second on top: 11.35 s of virtual time
      // at 50 ms/div.
      RunUntil(12 * 1.5 * secondsPerDiv * 11.5 + 1.0, 0.01);
      const std::vector<Frame> frames = Frames();
      ASSERT_GE(frames.size(), 12u);
      const int64_t k = generator->TriggerIndex();
      int triggered = 0;
      for (const Frame& f : frames) triggered += f.ch[0][k - 1] < level && f.ch[0][k] >= level;
      EXPECT_EQ(triggered, static_cast<int>(frames.size()));
    }
  }
}

TEST_F(FrameGeneratorTest, NormalModeWaitsForRareCrossings) {
  Configure("ch1.wave=square;ch1.freq=2;ch1.amp=0.5");
  record.SetU16(offsets::kTriggerMode, 1);
  Build();
  RunUntil(3.0, 0.01);
  // Rising edges every 0.5 s; the first one at time 0 lies before the pre-trigger part.
  EXPECT_GE(generator->FramesWritten(), 5u);
  // The edges at 0.5, 1, 1.5, 2 and 2.5 s account for five frames; the sixth leaves room for the
  // one at 3 s.
  EXPECT_LE(generator->FramesWritten(), 6u);
  int64_t k = generator->TriggerIndex();
  for (const Frame& f : Frames()) {
    EXPECT_LT(f.ch[0][k - 1], 0);
    EXPECT_GE(f.ch[0][k], 0);
  }
}

TEST_F(FrameGeneratorTest, SearchWorkIsBoundedWhenTheLevelIsOnlyGrazed) {
  // Pure noise with the level in its far tail, at the top sample rate: almost no
  // sample can be skipped and crossings are rare. Each call must stay bounded.
  Configure("ch1.wave=noise;ch1.amp=0.1");
  record.SetF32(offsets::kWindow, 1.15e-7f);
  record.SetI16(offsets::kTriggerLevel, static_cast<int16_t>(0.345 / 2.0 * 65536));
  // Finishing is the check in normal mode, where crossings may be too rare for a frame count to be
  // promised; the 0.3 s stand for about 29 million samples. Auto mode must deliver frames on top.
  for (int mode : {1, 0}) {
    record.SetU16(offsets::kTriggerMode, static_cast<uint16_t>(mode));
    Build();
    RunUntil(0.3, 0.01);
    if (mode == 0) {
      EXPECT_GE(generator->FramesWritten(), 4u) << "auto mode still delivers";
    }
  }
}

TEST_F(FrameGeneratorTest, AtMostTwoHundredFramesPerSecond) {
  Configure("ch1.wave=sine;ch1.freq=100000;ch1.amp=0.8");
  record.SetF32(offsets::kWindow, 1.15e-7f);
  Build();
  RunUntil(1.0);
  // The 100 kHz signal offers a crossing every 10 µs and the window is 115 ns, so the limit comes
  // from pacing, not from a lack of triggers. One frame beyond 200 is tolerated.
  EXPECT_LE(generator->FramesWritten(), 201u);
  EXPECT_GE(generator->FramesWritten(), 190u);
}

TEST_F(FrameGeneratorTest, AcCouplingRemovesTheMean) {
  Configure("ch1.wave=sine;ch1.amp=0.3;ch1.offset=0.4;ch2.wave=triangle;ch2.amp=0.2;ch2.offset=-0.5");
  for (int ac = 0; ac < 2; ++ac) {
    record.SetU16(offsets::kCoupling1, static_cast<uint16_t>(ac));
    record.SetU16(offsets::kCoupling2, static_cast<uint16_t>(ac));
    Build();
    RunUntil(0.1);
    std::vector<Frame> frames = Frames();
    ASSERT_FALSE(frames.empty());
    kxtest::SineFit fit = FitSine(Volts(frames[0].ch[0], 2.0), kTwoPi * 1000 * plan.samplePeriod);
    EXPECT_NEAR(fit.amplitude, 0.3, 1e-4);
    EXPECT_NEAR(fit.offset, ac ? 0.0 : 0.4, 1e-4);
    // Two whole periods of the triangle.
    std::vector<double> tri = Volts(frames[0].ch[1], 2.0);
    // A part of a period would shift the mean, so the data is cut to 2 ms, 5610 samples.
    tri.resize(static_cast<size_t>(std::llround(2e-3 / plan.samplePeriod)));
    EXPECT_NEAR(Mean(tri), ac ? 0.0 : -0.5, 1e-3);
  }
}

TEST_F(FrameGeneratorTest, AveragingReducesNoiseAndPeakDetectSpreadsTheEnvelope) {
  Configure("ch1.wave=sine;ch1.amp=0;ch1.offset=0.2;ch1.noise=0.05;seed=7");
  const double sigma = 0.05;
  auto collect = [&](int mode, int averages) {
    record.SetU16(offsets::kAcquisitionMode, static_cast<uint16_t>(mode));
    record.SetU16(offsets::kAverages, static_cast<uint16_t>(averages));
    Build();
    RunUntil(0.3);
    std::vector<Frame> frames = Frames();
    EXPECT_GE(frames.size(), 5u);
    return Volts(frames.back().ch[0], 2.0);
  };
  std::vector<double> sample = collect(2, 4);
  EXPECT_NEAR(Mean(sample), 0.2, 0.005);
  EXPECT_NEAR(StdDev(sample), sigma, 0.1 * sigma);

  std::vector<double> averaged = collect(0, 4);
  EXPECT_NEAR(Mean(averaged), 0.2, 0.005);
  // Averaging four frames divides the noise by the square root of 4, so 0.05 V falls to 0.025 V,
  // give or take a tenth.
  EXPECT_NEAR(StdDev(averaged), sigma / 2, 0.1 * sigma / 2);

  std::vector<double> peak = collect(1, 4);
  std::vector<double> maxima, minima;
  // Peak detect writes maxima and minima on alternate samples; which comes first is unknown here,
  // so the two halves are told apart by their means.
  for (size_t i = 0; i < peak.size(); ++i) (i % 2 == 0 ? maxima : minima).push_back(peak[i]);
  if (Mean(maxima) < Mean(minima)) std::swap(maxima, minima);  // the frame began on an odd sample
  // The largest of four normal values averages about 1.03 standard deviations.
  EXPECT_GT(Mean(maxima), 0.2 + 0.85 * sigma);
  EXPECT_LT(Mean(minima), 0.2 - 0.85 * sigma);
  for (size_t i = 0; i < maxima.size() && i < minima.size(); ++i) {
    EXPECT_GT(maxima[i], 0.2 - 3.47 * sigma);
    EXPECT_LT(minima[i], 0.2 + 3.47 * sigma);
  }
}

TEST_F(FrameGeneratorTest, PeakDetectCatchesTheExtremesBetweenSamples) {
  Configure("ch1.wave=sine;ch1.amp=0.8;ch1.freq=1234.5");
  record.SetU16(offsets::kAcquisitionMode, 1);
  Build();
  RunUntil(0.05);
  std::vector<Frame> frames = Frames();
  ASSERT_FALSE(frames.empty());
  for (const Frame& f : frames) {
    auto [lo, hi] = std::minmax_element(f.ch[0].begin(), f.ch[0].end());
    // 0.8 V of a 2 V range is code 26214.4, cut to 26214. The period is about 2272 samples and the
    // window holds 3.5 periods, so each frame contains both extremes.
    EXPECT_EQ(*hi, 26214);
    EXPECT_EQ(*lo, -26214);
  }
}

TEST_F(FrameGeneratorTest, AveragingANoiseFreeSignalKeepsItExactly) {
  record.SetU16(offsets::kTriggerMode, 1);
  record.SetU16(offsets::kAcquisitionMode, 2);
  // This first build only yields the sample period, from which the frequency is derived: 1000
  // periods of 0.357 µs give about 2805 Hz. The second build takes up the new signal.
  Build();
  // A period of exactly 1000 samples, so every triggered frame sees the same phase
  // (otherwise the trigger sample jitters by up to one sample period).
  Configure("ch1.wave=sine;ch1.amp=0.8;ch1.freq=" + std::to_string(1.0 / (1000 * plan.samplePeriod)));
  Build();
  RunUntil(0.1);
  std::vector<Frame> sampled = Frames();
  record.SetU16(offsets::kAcquisitionMode, 0);
  record.SetU16(offsets::kAverages, 8);
  Build();
  RunUntil(0.1);
  std::vector<Frame> averaged = Frames();
  ASSERT_GE(averaged.size(), 10u);
  // Triggered frames of a periodic signal agree to a code, so their mean does too.
  for (size_t i = 0; i < averaged.size(); ++i) {
    // Every 97th sample is compared; as 97 shares no factor with the period of 1000, the 84 points
    // all fall on different phases.
    for (size_t k = 0; k < averaged[i].ch[0].size(); k += 97) {
      EXPECT_NEAR(averaged[i].ch[0][k], sampled[0].ch[0][k], 1) << i << " " << k;
    }
  }
}

TEST_F(FrameGeneratorTest, PaddingFillsEachPacketBeyondTheValidSamples) {
  Configure("ch1.wave=sine;ch1.amp=0.8;ch1.freq=200000");
  for (float window : {5e-6f, 1.15e-6f}) {
    record.SetF32(offsets::kWindow, window);
    Build();
    RunUntil(0.05);
    std::vector<Frame> frames = Frames();
    ASSERT_FALSE(frames.empty());
    // Two channels times the unused places of each packet: 5 µs gives 4 × 125 and so 8 padding
    // values, 1.15 µs gives 1 × 115 and so 22.
    const size_t padPerFrame = 2u * plan.geometry.packetsPerFrame * (126 - plan.geometry.validPerPacket);
    ASSERT_GT(padPerFrame, 0u);
    for (const Frame& f : frames) {
      ASSERT_EQ(f.padding.size(), padPerFrame);
      for (int16_t p : f.padding) EXPECT_EQ(p, kPaddingCode);
      // A sine of 0.4 of the range never reaches the padding code.
      for (int16_t v : f.ch[0]) EXPECT_GT(v, -30000);
    }
  }
}

TEST_F(FrameGeneratorTest, FramesWrapRoundTheRing) {
  // A ring that is not a multiple of the block: blocks straddle its end.
  Configure("ch1.wave=sine;ch1.freq=1e6;ch1.amp=0.8");
  record.SetF32(offsets::kWindow, 1.15e-6f);  // one packet of 115 valid samples
  record.SetU16(offsets::kTriggerMode, 1);
  std::string why;
  ASSERT_TRUE(AcquisitionPlan::FromRecord(record, plan, why));
  // Build would make the usual ring, so the pieces are put together by hand. A block is 252 values
  // and 3000 is no multiple of it: the twelfth block starts at 2772 and ends just before position
  // 24 of the next round.
  ring = std::make_unique<SampleRing>(3000);
  generator = std::make_unique<FrameGenerator>(plan, config, *ring);
  const int block = 2 * 126;
  for (double t = 0.001; t < 0.2; t += 0.001) {
    generator->Advance(t);
    ASSERT_EQ(ring->PublishedPosition(), generator->FramesWritten() * block % 3000);
  }
  ASSERT_GT(generator->FramesWritten() * block, 3000u * 3);
  // The newest block, read across the end of the ring, shows its crossing.
  int64_t first = (static_cast<int64_t>(generator->FramesWritten()) - 1) * block % 3000;
  auto at = [&](int64_t i) { return ring->Data()[(first + 2 * i) % 3000]; };
  int64_t k = generator->TriggerIndex();
  EXPECT_LT(at(k - 1), 0);
  EXPECT_GE(at(k), 0);
  EXPECT_EQ(at(115), kPaddingCode);
}

TEST_F(FrameGeneratorTest, RollModeStreamsInRealTime) {
  Configure("ch1.wave=sine;ch1.freq=2;ch1.amp=0.8;ch2.wave=triangle;ch2.freq=1;ch2.amp=0.5");
  record.SetF32(offsets::kWindow, 11.5f);
  Build();
  ASSERT_TRUE(plan.roll);
  ASSERT_EQ(plan.geometry.validPerPacket, 126);
  const double dt = plan.samplePeriod;
  for (int step = 1; step <= 200; ++step) {
    clock = step * 0.01;
    generator->Advance(clock);
    // Every sample is in the ring as soon as its time has come, not a frame later.
    int64_t due = static_cast<int64_t>(std::floor(clock / dt)) + 1;
    // Sample 0 is due at time 0, hence the one added: at 10 ms, with a period of 1.426 ms, samples
    // 0 to 7 are due and the position is 16.
    ASSERT_EQ(ring->PublishedPosition(), 2 * due) << clock;
  }
  int32_t pairs = ring->PublishedPosition() / 2;
  std::vector<double> ch1;
  for (int32_t i = 0; i < pairs; ++i) ch1.push_back(ring->Data()[2 * i] / 65536.0 * 2.0);
  kxtest::SineFit fit = FitSine(ch1, kTwoPi * 2 * dt);
  EXPECT_NEAR(fit.amplitude, 0.8, 2.0 / 65536);
  EXPECT_LE(fit.maxResidual, 2.0 / 65536);
}

TEST_F(FrameGeneratorTest, SameSeedSameSamples) {
  auto run = [&](const char* text) {
    Configure(text);
    Build();
    RunUntil(0.02);
    // The published part is copied out, since the next run replaces the ring.
    return std::vector<int16_t>(ring->Data(), ring->Data() + ring->PublishedPosition());
  };
  std::vector<int16_t> a = run("ch1.noise=0.1;ch2.wave=noise;ch2.amp=0.2;seed=5");
  std::vector<int16_t> b = run("ch1.noise=0.1;ch2.wave=noise;ch2.amp=0.2;seed=5");
  std::vector<int16_t> c = run("ch1.noise=0.1;ch2.wave=noise;ch2.amp=0.2;seed=6");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace kxsim
