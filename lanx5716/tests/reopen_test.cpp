// Closing a device and opening it again at once, against the module
// simulator on loopback: the open meets the owner role still ending (in this
// process or in another) and must wait for its end, not fail.
#include <cstdlib>
#include <string>
#include <thread>

#include "link_fixture.h"
#include "namespace_users.h"
#include "object_names.h"
#include "owner_mutex.h"
#include "peer_process.h"

namespace lanx {
namespace {

using testing::Block;
using testing::Clock;
using testing::LoopbackTest;
using testing::MsSince;
using testing::WaitFor;

const std::string g_namespace = testing::UseUniqueNamespace("reopen");

using ReopenTest = LoopbackTest;

int Attachments(testing::PeerProcess& peer) { return std::atoi(peer.Call("attachments").c_str()); }

// The peer has attached to an owner after its attach count was `before` and
// reads the device open through it.
bool PeerAttachedAgain(testing::PeerProcess& peer, int before) {
  return WaitFor([&] { return Attachments(peer) > before && peer.Call("ready 3") == "0"; }, 5000);
}

// Spins (no sleep) until this process no longer reads the device open.
bool SeesDeviceGone() {
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (LanxGetReady_5716(LoopbackTest::kDev) == LANX_LINK_OPEN && Clock::now() < end) std::this_thread::yield();
  return LanxGetReady_5716(LoopbackTest::kDev) != LANX_LINK_OPEN;
}

// The oscilloscope closes and reopens its module on every run after a failure.
TEST_F(ReopenTest, OwnerClosesAndOpensAgainAtOnce) {
  ASSERT_EQ(Open(), 0);
  Block b;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(LanxClose_5716(kDev, 2000), 0) << i;
    ASSERT_EQ(Open(), 0) << "round " << i;
    EXPECT_EQ(Driver::Get().Server().Role(), kRoleRunning);
    EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_OPEN);
    ASSERT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0) << i;
  }
}

// The role's end also lets an attached process go; the open waits for that
// too, and the process attaches to the new role.
TEST_F(ReopenTest, OwnerWithAnAttachedProcessClosesAndOpensAgainAtOnce) {
  ASSERT_EQ(Open(), 0);
  testing::PeerProcess peer(g_namespace, "tcp");
  ASSERT_TRUE(peer.Running());
  peer.Call("ready 3");  // starts its library, which attaches
  ASSERT_TRUE(PeerAttachedAgain(peer, 0));
  ASSERT_EQ(peer.Call("open 3"), "0");
  for (int i = 0; i < 15; ++i) {
    const int attached = Attachments(peer);
    ASSERT_EQ(LanxClose_5716(kDev, 2000), 0) << i;
    ASSERT_EQ(Open(), 0) << "round " << i;
    ASSERT_TRUE(PeerAttachedAgain(peer, attached)) << i;
    EXPECT_EQ(peer.Call("open 3"), "0") << i;
    EXPECT_EQ(peer.Call("getinfo 3 2000"), "0") << i;
  }
}

// The role passes back and forth: each process opens the moment it sees the
// other's close, while the other's role is still ending and holds the owner
// lock, and becomes the owner.
TEST_F(ReopenTest, RoleChangesHandsWhenTheOtherProcessOpensAtOnce) {
  ASSERT_EQ(Open(), 0);
  testing::PeerProcess peer(g_namespace, "tcp");
  ASSERT_TRUE(peer.Running());
  peer.Call("ready 3");  // starts its library, which attaches
  ASSERT_TRUE(PeerAttachedAgain(peer, 0));
  const std::string openInPeer = "openwhenclosed 3 127.0.0.1 " + std::to_string(sim.basePort());
  Block b;
  for (int i = 0; i < 10; ++i) {
    // This process hands the role to the peer.
    ASSERT_EQ(peer.Call("open 3"), "0") << i;  // attached: the owner's device
    const int attached = static_cast<int>(Driver::Get().Client().Attachments());
    ASSERT_EQ(LanxClose_5716(kDev, 2000), 0) << i;
    ASSERT_EQ(peer.Call(openInPeer), "0") << "peer, round " << i;
    EXPECT_EQ(peer.Call("role"), std::to_string(kRoleRunning));
    EXPECT_EQ(peer.Call("getinfo 3 2000"), "0") << i;

    // And takes it back.
    ASSERT_TRUE(WaitFor([&] {
      return Driver::Get().Client().Attachments() > attached && LanxGetReady_5716(kDev) == LANX_LINK_OPEN;
    }, 5000)) << i;
    const int peerAttached = Attachments(peer);
    ASSERT_EQ(peer.Call("close 3"), "0") << i;
    ASSERT_TRUE(SeesDeviceGone()) << i;
    ASSERT_EQ(Open(), 0) << "this process, round " << i;
    EXPECT_EQ(Driver::Get().Server().Role(), kRoleRunning);
    ASSERT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0) << i;
    ASSERT_TRUE(PeerAttachedAgain(peer, peerAttached)) << i;
  }
}

// Another process holds the owner lock without serving anyone yet (it is
// starting or ending its role): an open waits for it to let go and then takes
// the role; one it never lets go fails by the open's connect time-out.
TEST_F(ReopenTest, OpenWaitsForAnotherProcessToLetGoOfTheOwnerLock) {
  const std::string ns = testing::UniqueNamespace("held");
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  NamespaceUsers users;
  ASSERT_TRUE(users.Join(names));  // as every process does: the lock file is in use
  OwnerMutex held;
  ASSERT_TRUE(held.Open(names.mutexPath) && held.TryTake());
  testing::PeerProcess peer(ns, "tcp");
  ASSERT_TRUE(peer.Running());
  const std::string open = "open 3 127.0.0.1 " + std::to_string(sim.basePort());
  ASSERT_EQ(peer.Call("async o " + open), "started");
  EXPECT_EQ(peer.AwaitAsync("o", 300), "");  // still waiting, not failed
  held.Release();
  EXPECT_EQ(peer.AwaitAsync("o", 5000), "0");
  EXPECT_EQ(peer.Call("role"), std::to_string(kRoleRunning));
  EXPECT_EQ(peer.Call("getinfo 3 2000"), "0");
  ASSERT_EQ(peer.Call("close 3"), "0");

  ASSERT_TRUE(WaitFor([&] { return held.TryTake(); }, 5000));  // once the peer's role has ended
  const auto begun = Clock::now();
  EXPECT_EQ(peer.Call(open + " 10000", 20000), std::to_string(LANX_ERR_FAILED));
  EXPECT_GE(MsSince(begun), 9000);  // it waited for the lock, it did not fail at once
  EXPECT_EQ(peer.Call("role"), std::to_string(kNotOwner));
  held.Release();
  EXPECT_EQ(peer.Call(open), "0");  // and nothing was left behind
  EXPECT_EQ(peer.Call("close 3"), "0");
}

}  // namespace
}  // namespace lanx
