// Two programs on one Ethernet module: another process holds it (and is the
// driver's owner), this one attaches and sees the same signal; when the other
// is killed, this one's pointer reads fail (the program then reports error 2
// and stops) and starting again takes the module over.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "RecordBytes.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_lan.h"
#include "modsim/ModuleSimulator.h"

extern char** environ;

using namespace kxtest;

namespace {

constexpr int kType = 13;
constexpr int kDevice = 9;

class LanSharing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string ns = "kxshare" + std::to_string(getpid());
    setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
  }

  void SetUp() override {
    modsim::SimulatorConfig config;
    config.signal.kind = modsim::SignalKind::Scope;
    ASSERT_EQ(sim.start(config), modsim::SimStatus::Ok);
    map = std::to_string(kDevice) + "=127.0.0.1:" + std::to_string(sim.basePort());
    ASSERT_EQ(KxLanConfigure(map.c_str()), 0);
  }

  void TearDown() override {
    StopPeer(SIGTERM);
    KxStopADC(kType, kDevice);
    KxRemBufferADC(kType, kDevice, &ring);
    KxExclusive2Close(kType, kDevice);
    ASSERT_EQ(KxLanConfigure(""), 0);
    sim.stop();
  }

  // The other program, with the map in its environment; true once it runs.
  bool StartPeer() {
    setenv("VELMORA_KXADC_LAN", map.c_str(), 1);
    int toPeer[2], fromPeer[2];
    if (pipe(toPeer) != 0 || pipe(fromPeer) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromPeer[1], 1);
    posix_spawn_file_actions_addclose(&fa, toPeer[1]);
    posix_spawn_file_actions_addclose(&fa, fromPeer[0]);
    const std::string number = std::to_string(kDevice);
    char* argv[] = {const_cast<char*>(KXADC_LAN_PEER), const_cast<char*>(number.c_str()), nullptr};
    const int rc = posix_spawn(&peer, KXADC_LAN_PEER, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    unsetenv("VELMORA_KXADC_LAN");
    close(toPeer[0]);
    close(fromPeer[1]);
    peerInput = toPeer[1];
    if (rc != 0) return false;
    std::string said;
    char c;
    while (said.find('\n') == std::string::npos && read(fromPeer[0], &c, 1) == 1) said += c;
    close(fromPeer[0]);
    return said == "running\n";
  }

  void StopPeer(int sig) {
    if (peerInput >= 0) close(peerInput);
    peerInput = -1;
    if (peer > 0) {
      kill(peer, sig);
      int status = 0;
      waitpid(peer, &status, 0);
    }
    peer = -1;
  }

  void OpenAndStart() {
    KxOpen(kType, kDevice);
    ASSERT_EQ(KxExclusive2Open(kType, kDevice), 0);
    ASSERT_EQ(KxSetBufferSizeADC(kType, kDevice, 0x100000), 0);
    ASSERT_EQ(KxGetBufferADC(kType, kDevice, &ring, &ringSize), 0);
    ASSERT_EQ(KxGetData(kType, kDevice, record.data()), 0);
    ASSERT_EQ(KxPutInfo(kType, kDevice, record.data()), 0);
    ASSERT_EQ(KxGetInfo(kType, kDevice, record.data()), 0);
    ASSERT_EQ(KxStartADC(kType, kDevice), 0);
  }

  // Waits (bounded) for whole frames beyond `from` in the ring.
  bool FramesAfter(int32_t from, int32_t& at) {
    const int block = 2 * I32(record, 0x184) * 126;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (KxGetPointerADC(kType, kDevice, &at) == 0 && at >= from + 2 * block) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  modsim::ModuleSimulator sim;
  std::string map;
  pid_t peer = -1;
  int peerInput = -1;
  Record record{};
  int16_t* ring = nullptr;
  int32_t ringSize = 0;
};

TEST_F(LanSharing, ASecondProgramSeesTheSameSignalAndTakesOverWhenTheOwnerDies) {
  ASSERT_TRUE(StartPeer());
  OpenAndStart();
  int32_t at = 0;
  ASSERT_TRUE(FramesAfter(0, at));
  // The same module: the 1 V sine on the 4 V range, locked at the middle.
  const int valid = U16(record, 0x18A);
  const int length = I32(record, 0x184) * valid;
  std::vector<int> f;
  for (int i = 0; i < I32(record, 0x184) * 126; ++i)
    if (i % 126 < valid) f.push_back(ring[2 * i]);
  const int mid = static_cast<int>(std::lround(length / 2.0));
  EXPECT_GE(f[mid], 0);
  EXPECT_LT(f[mid - 1], 0);
  KxLanStats stats{};
  ASSERT_EQ(KxLanGetStats(kDevice, &stats), 0);
  EXPECT_EQ(stats.restarts, 0u);  // joined the stream the other started

  // The owner process dies: this one's reads fail within a bounded time.
  StopPeer(SIGKILL);
  bool failed = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!failed && std::chrono::steady_clock::now() < until) {
    int32_t p = 0;
    failed = KxGetPointerADC(kType, kDevice, &p) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(failed);
  // Reporting error 2 stops; Run then does StartAcquisition and
  // RestartDevice, and this process takes the module over as the owner.
  ASSERT_EQ(KxStopADC(kType, kDevice), 0);
  int32_t p = -1;
  ASSERT_EQ(KxGetPointerADC(kType, kDevice, &p), 0);
  ASSERT_EQ(KxStopADC(kType, kDevice), 0);
  ASSERT_EQ(KxStartADC(kType, kDevice), 0);
  ASSERT_EQ(KxStopADC(kType, kDevice), 0);
  ASSERT_EQ(KxPutInfo(kType, kDevice, record.data()), 0);
  ASSERT_EQ(KxGetInfo(kType, kDevice, record.data()), 0);
  ASSERT_EQ(KxStartADC(kType, kDevice), 0);
  ASSERT_TRUE(FramesAfter(0, at));
  ASSERT_EQ(KxLanGetStats(kDevice, &stats), 0);
  EXPECT_EQ(stats.linkLost, 0);
  EXPECT_EQ(stats.running, 1);
}

}  // namespace
