// Processes killed in every state of sharing must not hang the others: after
// each SIGKILL a new process opens the module, streams and ends on time.
// Every party is a lanx_test_peer process; the module simulator runs here.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lanx5716/lanx5716.h"
#include "modsim/ModuleSimulator.h"
#include "peer_process.h"

namespace lanx {
namespace {

using testing::PeerProcess;

constexpr uint64_t kPackets = 400;   // per start; 240 words each
constexpr int kRounds = 25;          // four kills a round
constexpr int kExitMs = 5000;        // a process asked to end must be gone by then

bool Eventually(PeerProcess& p, const std::string& command, const std::string& expected, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (p.Call(command, timeoutMs) == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class KillLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    modsim::SimulatorConfig c;
    c.packetsPerSecond = 40000;
    c.packetLimit = kPackets;
    ASSERT_EQ(sim.start(c), modsim::SimStatus::Ok);
    open = "open 0 127.0.0.1 " + std::to_string(sim.basePort()) + " 0 2000";
  }

  // A process that has never seen the victim opens the module, streams one
  // start into its own mapping and ends, each step within its time-out.
  void FreshProcessStreams(const std::string& after) {
    PeerProcess c(ns, "tcp");
    ASSERT_EQ(c.Call(open, 15000), "0") << after;
    ASSERT_EQ(c.Call("role"), "2") << after;
    ASSERT_EQ(c.Call("mapadc 0"), "0") << after;
    ASSERT_EQ(c.Call("start 0"), "0") << after;
    EXPECT_TRUE(Eventually(c, "adcpos 0", std::to_string(kPackets * 240) + " " + std::to_string(2 * kPackets)))
        << after << ": " << c.Call("adcpos 0");
    // The survivor that only watches for owners attaches to this one.
    EXPECT_TRUE(Eventually(watcher, "ready 0", "0")) << after;
    EXPECT_TRUE(c.Quit(kExitMs)) << after;
  }

  void Kill(PeerProcess& victim, const std::string& state) {
    victim.Kill();
    ++kills;
    FreshProcessStreams(state + " victim killed, round " + std::to_string(round));
  }

  modsim::ModuleSimulator sim;
  const std::string ns = testing::UniqueNamespace("kill");
  std::string open;
  PeerProcess watcher{ns, "tcp"};  // lives through every round
  int kills = 0;
  int round = 0;
};

TEST_F(KillLoop, NoKilledProcessHangsTheOthers) {
  ASSERT_EQ(watcher.Call("ready 0"), "1");
  for (round = 0; round < kRounds && !HasFatalFailure(); ++round) {
    {  // idle: started, no owner anywhere, waiting for one to appear
      PeerProcess v(ns, "tcp");
      ASSERT_EQ(v.Call("ready 0"), "1");
      Kill(v, "idle");
    }
    {  // waiting: its request queued at the owner behind another's command lock
      PeerProcess owner(ns, "tcp"), v(ns, "tcp");
      ASSERT_EQ(owner.Call(open, 15000), "0");
      ASSERT_TRUE(Eventually(v, "ready 0", "0"));
      ASSERT_EQ(v.Call("open 0"), "0");
      ASSERT_EQ(owner.Call("lock 0"), "0");
      ASSERT_EQ(v.Call("async g getinfo 0 8000"), "started");
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 10));
      v.Kill();
      ASSERT_EQ(owner.Call("unlock 0"), "0");
      ASSERT_EQ(owner.Call("getinfo 0"), "0");  // the queue moved on
      ASSERT_TRUE(owner.Quit(kExitMs));
      ++kills;
      FreshProcessStreams("waiting victim killed, round " + std::to_string(round));
    }
    {  // attached: mapped the ring and follows a stream the owner started
      PeerProcess owner(ns, "tcp"), v(ns, "tcp");
      ASSERT_EQ(owner.Call(open, 15000), "0");
      ASSERT_TRUE(Eventually(v, "ready 0", "0"));
      ASSERT_EQ(v.Call("open 0"), "0");
      ASSERT_EQ(v.Call("mapadc 0"), "0");
      ASSERT_EQ(owner.Call("start 0"), "0");
      if (round % 2 == 0) {
        ASSERT_EQ(v.Call("async g getinfo 0 8000"), "started");
      }
      v.Kill();
      ASSERT_EQ(owner.Call("getinfo 0"), "0");
      ASSERT_TRUE(owner.Quit(kExitMs));
      ++kills;
      FreshProcessStreams("attached victim killed, round " + std::to_string(round));
    }
    {  // owner: streaming, with another process attached and waiting on it
      PeerProcess v(ns, "tcp"), a(ns, "tcp");
      ASSERT_EQ(v.Call(open, 15000), "0");
      ASSERT_EQ(v.Call("mapadc 0"), "0");
      ASSERT_TRUE(Eventually(a, "ready 0", "0"));
      ASSERT_EQ(a.Call("open 0"), "0");
      ASSERT_EQ(v.Call("lock 0"), "0");  // keeps a's request waiting at the owner
      ASSERT_EQ(a.Call("async g getinfo 0 8000"), "started");
      ASSERT_EQ(v.Call("start 0"), "0");
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 3));
      v.Kill();
      // The owner is gone: failed, or not ready if the call began after that.
      const std::string r = a.AwaitAsync("g", 5000);
      EXPECT_TRUE(r == std::to_string(LANX_ERR_FAILED) || r == std::to_string(LANX_ERR_NOT_READY)) << r;
      EXPECT_TRUE(Eventually(a, "ready 0", "1"));
      ASSERT_TRUE(a.Quit(kExitMs));
      ++kills;
      FreshProcessStreams("owner victim killed, round " + std::to_string(round));
    }
  }
  EXPECT_GE(kills, 100);
  EXPECT_TRUE(watcher.Quit(kExitMs));
}

}  // namespace
}  // namespace lanx
