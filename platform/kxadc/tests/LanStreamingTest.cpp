// The Ethernet back end end to end: the acquisition library's calls as the
// program makes them, on a device number mapped to the module simulator on
// 127.0.0.1, through the network driver loaded at run time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "RecordBytes.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_lan.h"
#include "modsim/ModuleSimulator.h"

using namespace kxtest;

namespace {

constexpr int kType = 13;
constexpr int kDevice = 5;
constexpr double kPi = 3.14159265358979323846;

class LanStreaming : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The driver's named objects of this process group only.
    const std::string ns = "kxlan" + std::to_string(getpid());
    setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
  }

  void SetUp() override {
    modsim::SimulatorConfig config;
    config.signal.kind = modsim::SignalKind::Scope;  // 1 V sine and 0.5 V square, 1 kHz
    ASSERT_EQ(sim.start(config), modsim::SimStatus::Ok);
    const std::string map = std::to_string(kDevice) + "=127.0.0.1:" + std::to_string(sim.basePort());
    ASSERT_EQ(KxLanConfigure(map.c_str()), 0) << KxLanLastConfigError();
    // The program's OpenDevice.
    KxOpen(kType, kDevice);
    ASSERT_EQ(KxExclusive2Open(kType, kDevice), 0);
    ASSERT_EQ(KxSetBufferSizeADC(kType, kDevice, 0x100000), 0);
    ASSERT_EQ(KxGetBufferADC(kType, kDevice, &ring, &ringSize), 0);
    ASSERT_EQ(KxGetData(kType, kDevice, record.data()), 0);
  }

  void TearDown() override {
    KxStopADC(kType, kDevice);
    KxRemBufferADC(kType, kDevice, &ring);
    KxExclusive2Close(kType, kDevice);
    ASSERT_EQ(KxLanConfigure(""), 0);
    sim.stop();
  }

  // The program's RestartDevice with a window of 11.5 divisions.
  void Restart(double secondsPerDiv, int mode = 2, int trigMode = 0, int16_t level = 0) {
    SetF32(record, 0x174, static_cast<float>(secondsPerDiv * 11.5));
    SetF32(record, 0x180, 0.0f);
    SetI16(record, 0x178, level);
    SetU16(record, 0x17E, static_cast<uint16_t>(trigMode));
    SetU16(record, 0x188, static_cast<uint16_t>(mode));
    ASSERT_EQ(KxStopADC(kType, kDevice), 0);
    ASSERT_EQ(KxPutInfo(kType, kDevice, record.data()), 0);
    ASSERT_EQ(KxGetInfo(kType, kDevice, record.data()), 0);
    packets = I32(record, 0x184);
    valid = U16(record, 0x18A);
    window = F32(record, 0x174);
    ASSERT_EQ(KxStartADC(kType, kDevice), 0);
  }

  // Waits (bounded) until `blocks` whole frames are in; false if they do not come.
  bool WaitFrames(int blocks, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      int32_t p = 0;
      if (KxGetPointerADC(kType, kDevice, &p) == 0 && p >= blocks * 2 * packets * 126) {
        position = p;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::vector<int> Frame(int index, int ch) const {
    std::vector<int> out;
    const int base = index * packets * 126;
    for (int i = 0; i < packets * 126; ++i)
      if (i % 126 < valid) out.push_back(ring[2 * (base + i) + ch]);
    return out;
  }

  modsim::ModuleSimulator sim;
  Record record{};
  int16_t* ring = nullptr;
  int32_t ringSize = 0;
  int packets = 0, valid = 0;
  float window = 0;
  int32_t position = 0;
};

TEST_F(LanStreaming, ASineLocksAtTheDelayMarkerAtEveryTimeBase) {
  for (double spd : {1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2}) {
    Restart(spd);
    ASSERT_TRUE(WaitFrames(1)) << spd;
    const std::vector<int> f = Frame(0, 0);
    const int length = static_cast<int>(f.size());
    const double pointPeriod = window / length;
    const int at = static_cast<int>(std::lround(length / 2.0));
    // The first crossing of level 0 upwards sits at the middle of the frame.
    EXPECT_GE(f[at], 0) << spd;
    EXPECT_LT(f[at - 1], 0) << spd;
    // The time scale: rising zero crossings of a 1 kHz sine over the frame.
    int crossings = 0;
    for (int i = 1; i < length; ++i) crossings += f[i] >= 0 && f[i - 1] < 0;
    EXPECT_NEAR(crossings, 1000.0 * length * pointPeriod, 1.01) << spd;
    // And the level: 1 V on the 4 V range peaks at 16384 where the points are
    // dense enough to catch the peak.
    if (window >= 1e-3 && pointPeriod <= 1e-5) {
      int peak = 0;
      for (int v : f) peak = std::max(peak, v);
      EXPECT_NEAR(peak, 16384, 20) << spd;
    }
    KxLanStats stats{};
    ASSERT_EQ(KxLanGetStats(kDevice, &stats), 0);
    EXPECT_EQ(stats.framesDropped, 0u) << spd;
  }
}

TEST_F(LanStreaming, FramesWithAGapOrAJumpAreNeverShown) {
  Restart(5e-3);  // 57.5 ms frames at 200 kS/s, back to back
  ASSERT_TRUE(WaitFrames(1));
  ASSERT_EQ(sim.injectCounterGap(5), modsim::SimStatus::Ok);
  ASSERT_TRUE(WaitFrames(3));
  ASSERT_EQ(sim.injectCounterJump(300), modsim::SimStatus::Ok);
  ASSERT_TRUE(WaitFrames(5));
  KxLanStats stats{};
  ASSERT_EQ(KxLanGetStats(kDevice, &stats), 0);
  EXPECT_GE(stats.gaps, 2u);  // the gap and the packet the jump cost
  EXPECT_EQ(stats.resyncs, 1u);
  EXPECT_GE(stats.framesDropped, 2u);
  // No frame in the ring holds the driver's zero fill (the square on channel
  // 2 is never 0).
  const int frames = position / (2 * packets * 126);
  for (int n = 0; n < frames; ++n) {
    const std::vector<int> f = Frame(n, 1);
    for (size_t i = 0; i < f.size(); ++i) ASSERT_NE(f[i], 0) << n << " " << i;
  }
}

TEST_F(LanStreaming, NormalModeWaitsForACrossingAutoModeDoesNot) {
  Restart(2.5e-4, 2, 1, 30000);  // above the sine
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int32_t p = -1;
  ASSERT_EQ(KxGetPointerADC(kType, kDevice, &p), 0);
  EXPECT_EQ(p, 0);
  Restart(2.5e-4, 2, 0, 30000);
  EXPECT_TRUE(WaitFrames(2));
}

TEST_F(LanStreaming, RollModeStreamsPacketByPacket) {
  Restart(0.1);  // one second per screen: 10 kS/s, every second sample a point
  EXPECT_EQ(valid * packets, 5750);
  ASSERT_TRUE(WaitFrames(0));
  int32_t first = 0, later = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ASSERT_EQ(KxGetPointerADC(kType, kDevice, &first), 0);
  while (later <= first && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(KxGetPointerADC(kType, kDevice, &later), 0);
  }
  EXPECT_GT(later, first);
  EXPECT_EQ(later % (2 * 126), 0);  // whole packets of 126 pairs
}

TEST_F(LanStreaming, ALostModuleFailsTheCallsThatNeedIt) {
  Restart(2.5e-4);
  ASSERT_TRUE(WaitFrames(1));
  sim.stop();
  bool failed = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!failed && std::chrono::steady_clock::now() < until) {
    int32_t p = 0;
    failed = KxGetPointerADC(kType, kDevice, &p) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(failed);
  EXPECT_NE(KxGetInfo(kType, kDevice, record.data()), 0);
}

}  // namespace
