// The acquisition tick over a ring the test writes itself: blocks cut into
// frames, wrapped positions, frame rotation, roll mode and the time base.
#include "acquisition/CAcquisitionCycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/ScaleTables.h"
#include "support/RecordingPlotra.h"

namespace velmora {
namespace {

class AcquisitionCycleTest : public ::testing::Test {
 protected:
  static constexpr int kRing = 8 * 1024;

  AcquisitionCycleTest()
      : seconds_(MakeSecondsPerDivTable()),
        ring_(kRing, 0),
        cycle_(settings_, geometry_, buffers_, flags_, device_, seconds_, display_, hooks_) {
    device_.type = 13;
    device_.number = 0;
    device_.ringBuffer = ring_.data();
    device_.ringSize = kRing;
    flags_.deviceOpen = true;
    settings_.running = 1;
    settings_.interpolation = InterpolationNone;
    cycle_.SetPointerReader([this](int, int, int32_t* p) {
      *p = writePointer_;
      return pointerStatus_;
    });
  }

  // Geometry of a module that sends `packets` packets of 126 samples per
  // channel, `valid` of them usable, over a window of windowSeconds.
  void Geometry(int packets, int valid, int frames, float windowSeconds = 0.0f) {
    geometry_.packetsPerFrame = packets;
    geometry_.validPerPacket = valid;
    geometry_.blockSize = packets * kPacketSamples;
    geometry_.frameLength = packets * valid;
    geometry_.frameCount = frames;
    geometry_.windowSeconds = windowSeconds;
    cycle_.ApplyTimebase();
  }

  // Fills ring positions [from, from + 2 × samples) with interleaved codes:
  // channel 1 gets code(i), channel 2 gets −code(i), i counting per channel.
  template <typename F> void WriteRing(int from, int samples, F code) {
    for (int i = 0; i < samples; ++i) {
      ring_[(from + 2 * i) % kRing] = static_cast<int16_t>(code(i));
      ring_[(from + 2 * i + 1) % kRing] = static_cast<int16_t>(-code(i));
    }
  }

  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CDeviceInfo device_;
  CScaleTable seconds_;
  testing::RecordingPlotra display_;
  ITickHooks hooks_;
  std::vector<int16_t> ring_;
  int32_t writePointer_ = 0;
  int pointerStatus_ = 0;
  CAcquisitionCycle cycle_;
};

TEST_F(AcquisitionCycleTest, BlockKeepsValidSamplesOfEachPacketScaled) {
  Geometry(3, 100, 1);
  buffers_.scale[kChannel2] = -kCodeScale;  // channel 2 inverted
  // Code = packet × 1000 + position inside the packet.
  WriteRing(0, 3 * 126, [](int i) { return (i / 126) * 1000 + i % 126; });
  writePointer_ = 2 * 3 * 126;

  cycle_.TickAcquire();

  ASSERT_EQ(cycle_.LastTickBlocks(), 1);
  const auto& f1 = buffers_.rawFrames[kChannel1][0];
  const auto& f2 = buffers_.rawFrames[kChannel2][0];
  ASSERT_EQ(f1.size(), 300u);
  for (int d = 0; d < 300; ++d) {
    const int code = (d / 100) * 1000 + d % 100;
    ASSERT_DOUBLE_EQ(f1[d], code / 65536.0) << d;
    ASSERT_DOUBLE_EQ(f2[d], code / 65536.0) << d;  // −code × −1/65536
  }
  EXPECT_EQ(device_.readPosition, 2 * 378);
  EXPECT_TRUE(flags_.dataReady);
}

TEST_F(AcquisitionCycleTest, WrappedWritePositionReadsAcrossTheRingEnd) {
  Geometry(2, 126, 1);
  const int b = 2 * 126;
  device_.readPosition = kRing - b;  // the block straddles the end
  WriteRing(kRing - b, b, [](int i) { return 7 * i + 1; });
  writePointer_ = b;  // wrapped: p < readPosition

  cycle_.TickAcquire();

  ASSERT_EQ(cycle_.LastTickBlocks(), 1);
  for (int d = 0; d < b; ++d) ASSERT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][0][d], (7 * d + 1) / 65536.0);
  EXPECT_EQ(device_.readPosition, b);
}

TEST_F(AcquisitionCycleTest, LessThanOneBlockReadsNothing) {
  Geometry(2, 126, 1);
  writePointer_ = 2 * 2 * 126 - 2;
  cycle_.TickAcquire();
  EXPECT_EQ(cycle_.LastTickBlocks(), 0);
  EXPECT_EQ(device_.readPosition, 0);
  EXPECT_FALSE(flags_.dataReady);
  // Running, so the display is still fed with what it had.
  EXPECT_EQ(display_.refreshes, 1);
}

TEST_F(AcquisitionCycleTest, ThreeBlocksWithOneFrameRewriteTheSameFrame) {
  Geometry(1, 126, 1);
  WriteRing(0, 3 * 126, [](int i) { return i; });
  writePointer_ = 3 * 2 * 126;

  cycle_.TickAcquire();

  EXPECT_EQ(cycle_.LastTickBlocks(), 3);
  EXPECT_EQ(buffers_.frameIndex, 0);
  // The last block (codes 252..377) is what the frame holds.
  EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][0][0], 252 / 65536.0);
  EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][0][125], 377 / 65536.0);
}

TEST_F(AcquisitionCycleTest, ThreeBlocksWithTenFramesFillConsecutiveFramesAndWrap) {
  Geometry(1, 126, 10);
  buffers_.frameIndex = 8;
  WriteRing(0, 3 * 126, [](int i) { return i / 126 + 1; });  // block number 1, 2, 3
  writePointer_ = 3 * 2 * 126;

  cycle_.TickAcquire();

  EXPECT_EQ(buffers_.frameIndex, 1);
  EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][8][0], 1 / 65536.0);
  EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][9][0], 2 / 65536.0);
  EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][0][0], 3 / 65536.0);
  EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][1][0], 0.0);
}

// Twelve blocks for ten frames: every slot ends up with the newest block that
// lands in it (blocks 1 and 2 are overwritten by 11 and 12), as if all were copied.
TEST_F(AcquisitionCycleTest, MoreBlocksThanFramesLeaveTheNewestInEverySlot) {
  Geometry(1, 126, 10);
  buffers_.frameIndex = 8;
  WriteRing(0, 12 * 126, [](int i) { return i / 126 + 1; });  // block number 1..12
  writePointer_ = 12 * 2 * 126;

  cycle_.TickAcquire();

  EXPECT_EQ(cycle_.LastTickBlocks(), 12);
  EXPECT_EQ(buffers_.frameIndex, 0);
  EXPECT_EQ(device_.readPosition, 12 * 2 * 126);
  const int expected[10] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int slot = 0; slot < 10; ++slot) {
    EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel1][slot][0], expected[slot] / 65536.0) << slot;
    EXPECT_DOUBLE_EQ(buffers_.rawFrames[kChannel2][slot][125], -expected[slot] / 65536.0) << slot;
  }
}

TEST_F(AcquisitionCycleTest, PointerFailureSkipsBlocksButStillFeedsAndMeasures) {
  struct CountingHooks : ITickHooks {
    int measured = 0;
    float MeasureField(int i) override { return static_cast<float>(++measured + i); }
  } hooks;
  CAcquisitionCycle cycle(settings_, geometry_, buffers_, flags_, device_, seconds_, display_, hooks);
  cycle.SetPointerReader([](int, int, int32_t*) { return 1; });
  Geometry(1, 126, 1);
  flags_.dataReady = true;

  cycle.TickAcquire();

  EXPECT_EQ(device_.readPosition, 0);
  EXPECT_EQ(display_.refreshes, 1);
  EXPECT_EQ(hooks.measured, 5);
  EXPECT_FLOAT_EQ(buffers_.exportValues[4], 9.0f);
}

// A second of failed position reads in a row is lost data, reported once;
// a read that works in between starts the count again.
TEST_F(AcquisitionCycleTest, ASecondOfFailedPositionReadsIsReportedAsLostData) {
  struct LostHooks : ITickHooks {
    int lost = 0;
    void ReadPositionLost() override { ++lost; }
  } hooks;
  CAcquisitionCycle cycle(settings_, geometry_, buffers_, flags_, device_, seconds_, display_, hooks);
  int status = 1;
  cycle.SetPointerReader([&](int, int, int32_t* p) {
    *p = 0;
    return status;
  });
  Geometry(1, 126, 1);
  for (int i = 0; i < 9; ++i) cycle.TickAcquire();
  status = 0;
  cycle.TickAcquire();
  status = 1;
  for (int i = 0; i < 9; ++i) cycle.TickAcquire();
  EXPECT_EQ(hooks.lost, 0);
  cycle.TickAcquire();
  EXPECT_EQ(hooks.lost, 1);
  for (int i = 0; i < 9; ++i) cycle.TickAcquire();
  EXPECT_EQ(hooks.lost, 1);
}

TEST_F(AcquisitionCycleTest, StoppedFeedsOnceAfterStartUpThenFillsTheAfterglow) {
  Geometry(1, 126, 1);
  settings_.running = 0;
  geometry_.glowGraphs = 10;
  flags_.forceRedraw = true;
  cycle_.TickAcquire();
  EXPECT_EQ(display_.refreshes, 10);
  EXPECT_FALSE(flags_.forceRedraw);
  cycle_.TickAcquire();
  EXPECT_EQ(display_.refreshes, 10);
}

TEST_F(AcquisitionCycleTest, RollModeAppendsValidSamplesCyclically) {
  flags_.rollMode = true;
  Geometry(1, 126, 1);
  geometry_.frameLength = 300;
  geometry_.interpFrameLength = 300;
  geometry_.screenPoints = 261;
  display_.put_NumPoints(261);
  for (auto& d : buffers_.display) d.assign(300, 0.0);
  device_.writePosition = 252;
  WriteRing(0, 2 * 126, [](int i) { return i + 1; });
  writePointer_ = 2 * 2 * 126;

  cycle_.TickAcquire();

  ASSERT_EQ(cycle_.LastTickBlocks(), 2);
  const auto& d1 = buffers_.display[kChannel1];
  // The first block lands at 252..299 and wraps to 0..77; the second starts at
  // writePosition 78 (252 + 126 − 300) and fills 78..203.
  EXPECT_DOUBLE_EQ(d1[252], 1 / 65536.0);
  EXPECT_DOUBLE_EQ(d1[299], 48 / 65536.0);
  EXPECT_DOUBLE_EQ(d1[0], 49 / 65536.0);
  EXPECT_DOUBLE_EQ(d1[77], 126 / 65536.0);
  EXPECT_DOUBLE_EQ(d1[78], 127 / 65536.0);
  EXPECT_DOUBLE_EQ(d1[203], 252 / 65536.0);
  EXPECT_EQ(device_.writePosition, 204);
}

TEST_F(AcquisitionCycleTest, RollModeFeedsTheWholeBufferFromTheWritePosition) {
  display_.put_ChannelCount(3);
  flags_.rollMode = true;
  Geometry(1, 126, 1);
  geometry_.frameLength = geometry_.interpFrameLength = 300;
  geometry_.screenPoints = 261;
  display_.put_NumPoints(261);
  for (auto& d : buffers_.display) {
    d.resize(300);
    for (int i = 0; i < 300; ++i) d[i] = i;
  }
  device_.writePosition = 204;

  cycle_.FeedDisplay();

  // The newest 261 of the 300 points, ending with point 203 just before the
  // write position: from 243 through 299, then 0 through 203.
  const auto& ch1 = display_.channels[kChannel1];
  EXPECT_EQ(ch1.cyclicStart, 243);
  EXPECT_EQ(ch1.cyclicLength, 300);
  ASSERT_EQ(ch1.lastFrame.size(), 261u);
  EXPECT_DOUBLE_EQ(ch1.lastFrame[0], 243);
  EXPECT_DOUBLE_EQ(ch1.lastFrame[56], 299);
  EXPECT_DOUBLE_EQ(ch1.lastFrame[57], 0);
  EXPECT_DOUBLE_EQ(ch1.lastFrame.back(), 203);
  EXPECT_EQ(display_.channels[kMathChannel].frames, 0);  // math hidden by default
}

TEST_F(AcquisitionCycleTest, FeedDisplayHandsExactlyTheVisibleWindow) {
  display_.put_ChannelCount(3);
  Geometry(10, 126, 1);
  display_.put_NumPoints(5);
  geometry_.screenPoints = 5;
  geometry_.windowStart = 17;
  for (int i = 0; i < geometry_.interpFrameLength; ++i) buffers_.display[kChannel2][i] = i * 0.001;

  cycle_.FeedDisplay();

  EXPECT_EQ(display_.channels[kChannel2].lastFrame,
            (std::vector<double>{17 * 0.001, 18 * 0.001, 19 * 0.001, 20 * 0.001, 21 * 0.001}));
  EXPECT_EQ(display_.channels[kChannel2].cyclicStart, -1);
  EXPECT_EQ(display_.refreshes, 1);
}

TEST_F(AcquisitionCycleTest, MathFollowsTheOperation) {
  Geometry(1, 126, 1);
  buffers_.display[kChannel1].assign(geometry_.interpFrameLength, 0.3);
  buffers_.display[kChannel2].assign(geometry_.interpFrameLength, 0.1);
  const struct {
    int op;
    double expected;
  } cases[] = {{MathSum, 0.4}, {MathDiff12, 0.2}, {MathDiff21, -0.2}, {7, 0.4}};
  for (const auto& c : cases) {
    settings_.mathOperation = c.op;
    cycle_.ComputeMath();
    EXPECT_DOUBLE_EQ(buffers_.display[kMathChannel].back(), c.expected) << c.op;
  }
}

// ApplyTimebase: screen points from the window read back, interpolation
// factors by kind, and the display told its point count.
struct TimebaseCase {
  const char* name;
  int secondsIndex;  // into the time-base table
  int packets, valid;
  float windowSeconds;
  int interpolation;
  int screenPoints, factor, interpFrameLength, centreStart;
};

class ApplyTimebaseTest : public AcquisitionCycleTest,
                          public ::testing::WithParamInterface<TimebaseCase> {};

TEST_P(ApplyTimebaseTest, Geometry) {
  const auto& c = GetParam();
  settings_.secondsPerDivIndex = c.secondsIndex;
  settings_.interpolation = c.interpolation;
  Geometry(c.packets, c.valid, 1, c.windowSeconds);
  EXPECT_EQ(geometry_.interpFactor, c.factor);
  EXPECT_EQ(geometry_.interpFrameLength, c.interpFrameLength);
  EXPECT_EQ(geometry_.screenPoints, c.screenPoints);
  EXPECT_EQ(geometry_.centreStart, c.centreStart);
  EXPECT_EQ(geometry_.windowStart, geometry_.centreStart);
  EXPECT_EQ(display_.get_NumPoints(), c.screenPoints);
  EXPECT_EQ(display_.get_NumPointsVisible(), c.screenPoints);
  EXPECT_EQ(display_.get_IndFirstVisible(), 0);
  EXPECT_EQ(buffers_.display[kChannel1].size(), static_cast<size_t>(c.interpFrameLength));
  EXPECT_EQ(buffers_.interpFrames[kChannel2][0].size(), static_cast<size_t>(c.interpFrameLength));
  EXPECT_EQ(buffers_.rawFrames[kChannel1][0].size(), static_cast<size_t>(c.packets * c.valid));
}

// Index 13 is 250 µs/div (window 2.875 ms); index 3 is 100 нс/div. The
// screen's ten divisions hold screenPoints − 1 point spacings of window /
// (frameLength × L), and its middle sits on the window's middle, point
// frameLength × L / 2 (where the module puts the trigger).
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyTimebaseTest,
    ::testing::Values(
        // 64 × 126 points over 11.5 divisions: 10 of them are 7012.2 spacings, no interpolation.
        TimebaseCase{"Dense", 13, 64, 126, 2.875e-3f, InterpolationLinear, 7013, 1, 8064, 4032 - 3506},
        // 8 × 126 = 1008 points: 876 on screen, Linear needs ceil(2000/876) = 3;
        // 3024 / 1.15 = 2629.6 spacings.
        TimebaseCase{"Linear", 13, 8, 126, 2.875e-3f, InterpolationLinear, 2630, 3, 3022, 198},
        // SinX rounds the factor up to a power of two: 4032 / 1.15 = 3506.1 spacings.
        TimebaseCase{"SinX", 13, 8, 126, 2.875e-3f, InterpolationSinX, 3507, 4, 4029, 2016 - 1753},
        TimebaseCase{"None", 13, 8, 126, 2.875e-3f, InterpolationNone, 877, 1, 1008, 504 - 438},
        // 1 µs/div: 10 × 115 points over 11.5 µs; ten divisions are 1000 points
        // (999.99994 in single precision), so SinX needs L = 2, not 4.
        TimebaseCase{"SinXAtOneMicrosecond", 6, 10, 115, 11.5e-6f, InterpolationSinX, 2001, 2, 2299, 150},
        // A window shorter than the screen (device could not stretch): all points.
        TimebaseCase{"ShortWindow", 3, 1, 12, 5e-7f, InterpolationNone, 12, 1, 12, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
