// The simulated module end to end through the library, with its own thread
// writing the ring in real time while the test reads it as the program does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "RecordBytes.h"
#include "SignalFit.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"

using namespace kxtest;

namespace {

// Runs the library against a simulated device and checks the samples that reach the ring buffer.
// Start configures the signals, opens the device, obtains the ring, writes the edited parameter
// record and reads it back to learn the block geometry. The tests then poll the write position,
// usually stop production, and decode blocks into volts for a sine fit or a direct comparison. The
// ring, record and geometry are fixture members that become usable once Start has succeeded;
// TearDown returns the ring before closing the device.
constexpr int kType = 13;
constexpr int kNumber = 4;
constexpr int32_t kRing = 0x100000;
constexpr double kTwoPi = 6.283185307179586;
using Clock = std::chrono::steady_clock;

// Block layout as read back from the library, not as requested. Each packet has 126 slots per
// channel, of which the first `valid` hold samples.
struct Geometry {
  float window;
  int packets;
  int valid;
  // Padding takes no part of the time window: 11.5 ms over 64 packets of 126 valid samples is
  // about 1.43 us per sample.
  double SamplePeriod() const { return static_cast<double>(window) / (packets * valid); }
  // Counts int16 values of both channels, padding included, in the unit of the write position: 64
  // packets give 16128.
  int BlockSamples() const { return 2 * packets * 126; }
};

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KxSimConfigure("devices=4"), 0); }

  void TearDown() override {
    // Also runs when Start failed early; a null ring then means there is no buffer to give back.
    if (ring != nullptr) {
      EXPECT_EQ(KxRemBufferADC(kType, kNumber, &ring), 0);
    }
    EXPECT_EQ(KxExclusive2Close(kType, kNumber), 0);
    EXPECT_EQ(KxSimDeviceState(kNumber), KXSIM_STATE_PRESENT) << "everything released";
    KxSimConfigure("");
  }

  // Opens as the program does, applies `edit` to the record and starts.
  template <typename Edit>
  void Start(const std::string& signals, Edit edit) {
    // A failed ASSERT here leaves Start but not the calling test body, which runs on with whatever
    // was set so far.
    ASSERT_EQ(KxSimConfigure(("devices=4;" + signals).c_str()), 0) << KxSimLastConfigError();
    KxOpen(kType, kNumber);
    ASSERT_EQ(KxExclusive2Open(kType, kNumber), 0);
    ASSERT_EQ(KxSetBufferSizeADC(kType, kNumber, kRing), 0);
    ASSERT_EQ(KxGetBufferADC(kType, kNumber, &ring, &ringSize), 0);
    // Fills the record from the device first, so fields the test does not edit keep the library's
    // values.
    ASSERT_EQ(KxGetData(kType, kNumber, record.data()), 0);
    // Both ranges are 2 V before the edit, matching the 2.0 that the tests pass to BlockVolts and
    // use to compute trigger levels.
    SetF32(record, kRange1, 2.0f);
    SetF32(record, kRange2, 2.0f);
    edit(record);
    ASSERT_EQ(KxStopADC(kType, kNumber), 0);
    ASSERT_EQ(KxPutInfo(kType, kNumber, record.data()), 0);
    ASSERT_EQ(KxGetInfo(kType, kNumber, record.data()), 0);
    // Taken after the read-back because the library chooses packets and valid to suit the window;
    // the tests must index the ring with its choice.
    geometry = {F32(record, kWindow), I32(record, kPackets), U16(record, kValid)};
    ASSERT_EQ(KxStartADC(kType, kNumber), 0);
    ASSERT_TRUE(KxSimDeviceState(kNumber) & KXSIM_STATE_RUNNING);
  }

  int32_t Pointer() {
    int32_t p = -1;
    EXPECT_EQ(KxGetPointerADC(kType, kNumber, &p), 0);
    return p;
  }

  // Waits (at most 3 s) until `samples` ring samples lie below the write position.
  int32_t WaitFor(int32_t samples) {
    // On timeout the last position is returned without a failure, so the caller has to compare it
    // with the amount it needs.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
    int32_t p = Pointer();
    while (p < samples && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      p = Pointer();
    }
    return p;
  }

  // Stops production so the ring can be read at leisure, however slow the
  // machine: nothing overwrites it any more.
  int32_t WaitAndStop(int32_t samples) {
    // The position is read before the stop, so it may lie below the final one; the samples under
    // it are already written.
    int32_t p = WaitFor(samples);
    EXPECT_EQ(KxStopADC(kType, kNumber), 0);
    return p;
  }

  // Valid samples of channel `ch` (1 or 2) of block `b`, in volts.
  std::vector<double> BlockVolts(int b, int ch, double range) const {
    std::vector<double> v;
    const int base = b * geometry.BlockSamples();
    for (int p = 0; p < geometry.packets; ++p) {
      for (int i = 0; i < geometry.valid; ++i) {
        // Channels are interleaved, so ch - 1 picks the slot in the pair. The 65536 codes span the
        // whole range: with 2 V, code 16384 is 0.5 V.
        v.push_back(ring[base + 2 * (p * 126 + i) + ch - 1] / 65536.0 * range);
      }
    }
    return v;
  }

  int16_t* ring = nullptr;
  int32_t ringSize = 0;
  Record record{};
  Geometry geometry{};
};

TEST_F(StreamingTest, WholeBlocksCarryTheConfiguredSignals) {
  Start("ch1.wave=sine;ch1.freq=1000;ch1.amp=0.7;ch1.offset=0.1;ch1.phase=30;"
        "ch2.wave=sine;ch2.freq=3000;ch2.amp=0.25;ch2.offset=-0.3",
        [](Record& r) {
          SetF32(r, kWindow, 1e-3f * 11.5f);  // 1 ms per division
          SetU16(r, kAcqMode, 2);
        });
  EXPECT_EQ(geometry.packets, 64);
  EXPECT_EQ(geometry.valid, 126);
  EXPECT_FLOAT_EQ(geometry.window, 11.5e-3f);
  int32_t p = WaitAndStop(3 * geometry.BlockSamples());
  ASSERT_GE(p, 3 * geometry.BlockSamples());
  // One code of the 2 V range, about 30.5 uV, is the tolerance.
  const double step = 2.0 / 65536;
  for (int b = 0; b < 3; ++b) {
    // The fit solves for phase, so a block may begin anywhere in the sine; only the angle between
    // samples must be right.
    SineFit fit1 = FitSine(BlockVolts(b, 1, 2.0), kTwoPi * 1000 * geometry.SamplePeriod());
    EXPECT_NEAR(fit1.amplitude, 0.7, step);
    EXPECT_NEAR(fit1.offset, 0.1, step);
    EXPECT_LE(fit1.maxResidual, step);
    SineFit fit2 = FitSine(BlockVolts(b, 2, 2.0), kTwoPi * 3000 * geometry.SamplePeriod());
    EXPECT_NEAR(fit2.amplitude, 0.25, step);
    EXPECT_NEAR(fit2.offset, -0.3, step);
    EXPECT_LE(fit2.maxResidual, step);
  }
}

TEST_F(StreamingTest, TriggeredBlocksAndPaddingAsReportedBack) {
  // 500 ns per division: 575 samples fit, as 5 packets of 115 valid samples.
  const int16_t level = static_cast<int16_t>(0.2 / 2.0 * 65536);
  Start("ch1.wave=square;ch1.freq=300000;ch1.amp=0.5;ch2.wave=sine;ch2.freq=1e6;ch2.amp=0.6",
        [&](Record& r) {
          SetF32(r, kWindow, 500e-9f * 11.5f);
          SetU16(r, kSource, 2);
          SetU16(r, kSlope, 1);
          SetI16(r, kLevel, level);
          SetU16(r, kTrigMode, 1);
          SetF32(r, kDelay, 1.0f * 500e-9f);
        });
  ASSERT_EQ(geometry.packets * geometry.valid, 575);
  ASSERT_LT(geometry.valid, 126);
  const int frames = 10;
  ASSERT_GE(WaitAndStop(frames * geometry.BlockSamples()), frames * geometry.BlockSamples());
  // Expected index of the trigger crossing: the middle of the frame plus the delay of one
  // division. With a window of 5.75 us a sample takes 10 ns, giving 287.5 + 50 = 337.5 before
  // rounding.
  const int k = static_cast<int>(std::lround(575 / 2.0 + 500e-9 / geometry.SamplePeriod()));
  for (int b = 0; b < frames; ++b) {
    std::vector<double> ch2 = BlockVolts(b, 2, 2.0);
    // The selected slope is falling: the sample before k is still above the level and the one at k
    // is not.
    EXPECT_GT(ch2[k - 1], 0.2);
    EXPECT_LE(ch2[k], 0.2);
    const int base = b * geometry.BlockSamples();
    for (int pk = 0; pk < geometry.packets; ++pk) {
      // Slots behind the valid samples must hold the lowest code. With 115 valid samples that is
      // 11 slots at the end of each packet.
      for (int i = geometry.valid; i < 126; ++i) EXPECT_EQ(ring[base + 2 * (pk * 126 + i)], -32768);
    }
  }
}

TEST_F(StreamingTest, NormalModeWithoutCrossingDeliversNothing) {
  Start("ch1.wave=sine;ch1.amp=0.5", [](Record& r) {
    // The level of 0.8 V lies above the 0.5 V peak of the sine, so no crossing can occur.
    SetI16(r, kLevel, static_cast<int16_t>(0.8 / 2.0 * 65536));
    SetU16(r, kTrigMode, 1);
  });
  // Gives the producer time to write a block wrongly; an immediate read would find 0 in either
  // case.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Pointer(), 0);
}

TEST_F(StreamingTest, AcCouplingRemovesTheOffset) {
  Start("ch1.wave=sine;ch1.amp=0.3;ch1.offset=0.5", [](Record& r) {
    SetU16(r, kCoupling1, 1);
    SetF32(r, kWindow, 1e-3f * 11.5f);
  });
  ASSERT_GE(WaitAndStop(geometry.BlockSamples()), geometry.BlockSamples());
  SineFit fit = FitSine(BlockVolts(0, 1, 2.0), kTwoPi * 1000 * geometry.SamplePeriod());
  // The 0.5 V offset has to vanish while the amplitude stays, each within one code.
  EXPECT_NEAR(fit.offset, 0.0, 2.0 / 65536);
  EXPECT_NEAR(fit.amplitude, 0.3, 2.0 / 65536);
}

TEST_F(StreamingTest, RollModeStreamsContinuously) {
  Start("ch1.wave=sine;ch1.freq=5;ch1.amp=0.6", [](Record& r) { SetF32(r, kWindow, 11.5f); });
  // The loop below reads the ring as one unbroken run of pairs, which works only if packets have
  // no padding.
  ASSERT_EQ(geometry.valid, 126);
  // About 700 samples a second: the position moves by single samples long before
  // a frame's worth is there.
  std::vector<int32_t> seen;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
  while (seen.size() < 4 && Clock::now() < deadline) {
    int32_t p = Pointer();
    // Keeps a position only when it has moved, so four entries mean three separate advances.
    if (p > 0 && (seen.empty() || p != seen.back())) seen.push_back(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // 2 * 8064 values make one frame of 64 packets. Staying below that shows that data arrived
  // before a frame was complete.
  EXPECT_LT(seen.back(), 2 * 8064) << "streamed, not framed";
  std::vector<double> v;
  // The position counts int16 values, so half of it is the number of samples per channel.
  for (int32_t i = 0; i < seen.back() / 2; ++i) v.push_back(ring[2 * i] / 65536.0 * 2.0);
  SineFit fit = FitSine(v, kTwoPi * 5 * geometry.SamplePeriod());
  EXPECT_NEAR(fit.amplitude, 0.6, 2.0 / 65536);
  EXPECT_LE(fit.maxResidual, 2.0 / 65536);
}

TEST_F(StreamingTest, StopHaltsAndStartWritesFromTheRingStart) {
  Start("", [](Record&) {});
  ASSERT_GE(WaitFor(2 * geometry.BlockSamples()), 2 * geometry.BlockSamples());
  ASSERT_EQ(KxStopADC(kType, kNumber), 0);
  EXPECT_FALSE(KxSimDeviceState(kNumber) & KXSIM_STATE_RUNNING);
  int32_t stopped = Pointer();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Pointer(), stopped);
  ASSERT_EQ(KxStartADC(kType, kNumber), 0);
  // At least two blocks were in the ring at the stop, so a smaller position shows that writing
  // began again at the start.
  EXPECT_LT(Pointer(), stopped);
  ASSERT_GE(WaitFor(geometry.BlockSamples()), geometry.BlockSamples());
  EXPECT_EQ(Pointer() % geometry.BlockSamples(), 0) << "whole blocks are published";
}

}  // namespace
