// Shared by the loopback tests: this process is the owner, talking to a
// module simulator on 127.0.0.1 through the real TCP link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "device_info_block.h"
#include "device_link.h"
#include "device_server.h"
#include "driver.h"
#include "lanx5716/lanx5716.h"
#include "modsim/ModuleSimulator.h"

namespace lanx {
namespace testing {

using Clock = std::chrono::steady_clock;

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

inline int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct Block {
  DeviceInfoBlock b{};
  void* p() { return b.bytes; }
  void SetBuffer(void* buffer, uint32_t size) {
    b.SetPointer(blk::kBuffer, buffer);
    b.SetU32(blk::kBufferSize, size);
  }
};

class LoopbackTest : public ::testing::Test {
 public:
  static constexpr int kDev = 3;

 protected:

  void SetUp() override {
    LinkTimings t;
    t.reconnectDelayMs = 300;  // the 5000 ms default on a shorter clock
    SetLinkTimings(t);
    ASSERT_EQ(sim.start(Config()), modsim::SimStatus::Ok);
  }

  void TearDown() override {
    ClientDevice* d = Driver::Get().Device(kDev);
    if (d != nullptr) {
      for (int i = 0; i < 8 && d->openCount.load() > 0; ++i) LanxClose_5716(kDev, 2000);
    }
    sim.stop();
    // The owner role ends once no session is open; the next test starts clean.
    EXPECT_TRUE(WaitFor([] { return Driver::Get().Server().Role() == kNotOwner; }, 5000));
    SetLinkTimings(LinkTimings{});
  }

  virtual modsim::SimulatorConfig Config() { return modsim::SimulatorConfig{}; }

  // After a failed open the owner role ends on its own; tests that look at
  // the role wait for its end first.
  static bool RoleEnded() {
    return WaitFor([] { return Driver::Get().Server().Role() == kNotOwner; }, 5000);
  }

  int Open(int timeoutMs = 3000) { return LanxOpen_5716(kDev, 0, timeoutMs, "127.0.0.1", sim.basePort()); }

  // adcWriteIndex, adcPacketCounter and changeCounter as the caller sees them.
  Block Data() {
    Block b;
    EXPECT_EQ(LanxGetData_5716(kDev, 0, b.p()), 0);
    return b;
  }
  uint64_t PacketCounter() { return Data().b.U64(blk::kAdcPacketCounter); }

  // Maps the ADC (or DAC) ring in this process and returns its view.
  int16_t* MapRing(bool dac) {
    Block b;
    b.b.SetU16(blk::kDirection, dac ? 1 : 0);
    EXPECT_EQ(LanxBuffer_5716(kDev, 0, b.p()), 0);
    return static_cast<int16_t*>(b.b.Pointer(dac ? blk::kDacRingView : blk::kAdcRingView));
  }
  void UnmapRing(bool dac) {
    Block b;
    b.b.SetU16(blk::kDirection, dac ? 1 : 0);
    EXPECT_EQ(LanxRemBuffer_5716(kDev, 0, b.p()), 0);
  }

  int Start(bool dac, int timeoutMs = 3000) {
    Block b = Data();
    b.b.SetU16(blk::kDirection, dac ? 1 : 0);
    return LanxStart_5716(kDev, timeoutMs, b.p());
  }
  int Stop(bool dac, int timeoutMs = 3000) {
    Block b = Data();
    b.b.SetU16(blk::kDirection, dac ? 1 : 0);
    return LanxStop_5716(kDev, timeoutMs, b.p());
  }

  // The last parameter command the module received: (ADC action, DAC action).
  std::pair<uint16_t, uint16_t> LastActions() {
    const auto cmds = sim.commandsWithCode(modsim::kCmdSetParameters);
    if (cmds.empty()) return {0xBEEF, 0xBEEF};
    const auto& u = cmds.back().unit;
    return {static_cast<uint16_t>(u[4] | (u[5] << 8)), static_cast<uint16_t>(u[6] | (u[7] << 8))};
  }

  modsim::ModuleSimulator sim;
};

}  // namespace testing
}  // namespace lanx
