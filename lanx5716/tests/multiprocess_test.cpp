// Process sharing across real processes: each party is a lanx_test_peer
// process (or this test acting as a raw peer on the pipe).
#include <chrono>
#include <dirent.h>
#include <cstring>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client_device.h"
#include "ipc_message.h"
#include "lanx5716/lanx5716.h"
#include "namespace_users.h"
#include "object_names.h"
#include "owner_event.h"
#include "owner_mutex.h"
#include "peer_process.h"

namespace lanx {
namespace {

using testing::PeerProcess;
using testing::UniqueNamespace;

const char kOpen0[] = "open 0 127.0.0.1 6000 0 1000";

// Polls a peer command until it gives the expected answer (bounded).
bool Eventually(PeerProcess& p, const std::string& command, const std::string& expected, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (p.Call(command) == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ProcessSharing, FirstOpenMakesTheOwnerAndASecondProcessAttaches) {
  const std::string ns = UniqueNamespace("own");
  PeerProcess a(ns, "instant"), b(ns, "instant");
  ASSERT_EQ(a.Call(kOpen0), "0");
  EXPECT_EQ(a.Call("role"), "2");
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  OwnerEvent event;
  ASSERT_TRUE(event.Open(names.eventShm, names.eventInitLock));
  EXPECT_TRUE(event.IsSet());

  // b starts, attaches and has the snapshot before its first call returns.
  EXPECT_EQ(b.Call("ready 0"), "0");
  EXPECT_EQ(b.Call("readyext 0"), "0 127.0.0.1 6000");
  EXPECT_EQ(b.Call("ready 1"), "1");
  EXPECT_EQ(b.Call("getdata 0"), "2048 0 0");  // not opened in b yet
  EXPECT_EQ(b.Call("open 0"), "0");            // open at the owner: nothing to send
  EXPECT_EQ(b.Call("getdata 0").substr(0, 4), "0 2 ");
  EXPECT_EQ(b.Call("open 1 127.0.0.1 6000"), "2048");  // only the owner opens links
  EXPECT_EQ(b.Call("getinfo 0"), "0");
  EXPECT_EQ(b.Call("role"), "0");
  EXPECT_EQ(b.Call("close 0"), "0");
  EXPECT_EQ(a.Call("ready 0"), "0");  // still open for the owner
  EXPECT_EQ(b.Call("ready 0"), "0");
}

TEST(ProcessSharing, KilledOwnerFailsPendingRequestsAndTheNextOpenTakesOver) {
  const std::string ns = UniqueNamespace("kill");
  PeerProcess a(ns, "instant"), b(ns, "instant");
  ASSERT_EQ(a.Call(kOpen0), "0");
  ASSERT_EQ(a.Call("open 3 127.0.0.1 6003 0 1000"), "0");
  ASSERT_EQ(a.Call("hang 1"), "0");
  ASSERT_EQ(b.Call("open 0"), "0");
  ASSERT_EQ(b.Call("ready 3"), "0");
  ASSERT_EQ(b.Call("async g getinfo 0 8000"), "started");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // at the owner by now
  a.Kill();

  EXPECT_EQ(b.AwaitAsync("g", 5000), "2048");
  EXPECT_EQ(b.Call("ready 0"), "1");
  EXPECT_EQ(b.Call("ready 3"), "1");
  EXPECT_EQ(b.Call("readyext 0"), "1 0.0.0.0 0");
  // The hand-over is complete once b has found the mutex abandoned and reset
  // the event; until then an open may still see a process attaching.
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  OwnerEvent event;
  ASSERT_TRUE(event.Open(names.eventShm, names.eventInitLock));
  for (int i = 0; i < 500 && event.IsSet(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(b.Call(kOpen0), "0");
  EXPECT_EQ(b.Call("role"), "2");

  PeerProcess c(ns, "instant");
  EXPECT_EQ(c.Call("ready 0"), "0");  // attached to the new owner
  EXPECT_EQ(c.Call("ready 3"), "1");
}

TEST(ProcessSharing, OwnerGivingUpItsLastDeviceHandsTheRoleOver) {
  const std::string ns = UniqueNamespace("end");
  PeerProcess a(ns, "instant"), b(ns, "instant");
  ASSERT_EQ(a.Call(kOpen0), "0");
  ASSERT_EQ(b.Call("open 0"), "0");
  ASSERT_EQ(a.Call("close 0"), "0");
  EXPECT_TRUE(Eventually(a, "role", "0"));
  EXPECT_TRUE(Eventually(b, "ready 0", "1"));
  EXPECT_TRUE(Eventually(b, kOpen0, "0"));  // the role is free: b takes it
  EXPECT_EQ(b.Call("role"), "2");
  EXPECT_TRUE(Eventually(a, "ready 0", "0"));  // a attaches to b
}

TEST(ProcessSharing, CommandLockQueuesAnotherProcessesRequest) {
  const std::string ns = UniqueNamespace("lock");
  PeerProcess owner(ns, "instant"), b(ns, "instant"), c(ns, "instant");
  ASSERT_EQ(owner.Call(kOpen0), "0");
  ASSERT_EQ(b.Call("open 0"), "0");
  ASSERT_EQ(c.Call("open 0"), "0");

  EXPECT_EQ(c.Call("unlock 0"), "17");  // nobody holds it
  ASSERT_EQ(b.Call("lock 0"), "0");
  ASSERT_EQ(c.Call("async q getinfo 0 4000"), "started");
  EXPECT_EQ(c.AwaitAsync("q", 700), "");  // waits while b holds the lock
  EXPECT_EQ(b.Call("getinfo 0"), "0");    // the holder is served
  ASSERT_EQ(b.Call("unlock 0"), "0");
  EXPECT_EQ(c.AwaitAsync("q", 4000), "0");

  // A stray unlock from c waits like any other request, then finds no lock.
  ASSERT_EQ(b.Call("lock 0"), "0");
  ASSERT_EQ(c.Call("async w unlock 0"), "started");
  EXPECT_EQ(c.AwaitAsync("w", 500), "");
  ASSERT_EQ(b.Call("unlock 0"), "0");
  EXPECT_EQ(c.AwaitAsync("w", 4000), "17");

  // Held longer than the waiter's time-out plus a second: ERR_TIMEOUT.
  ASSERT_EQ(b.Call("lock 0"), "0");
  ASSERT_EQ(c.Call("async t getinfo 0 300"), "started");
  EXPECT_EQ(c.AwaitAsync("t", 4000), std::to_string(LANX_ERR_TIMEOUT));

  // The holder's pipe closing frees the lock and the queue moves on.
  ASSERT_EQ(c.Call("async u getinfo 0 8000"), "started");
  EXPECT_EQ(c.AwaitAsync("u", 500), "");
  b.Kill();
  EXPECT_EQ(c.AwaitAsync("u", 5000), "0");
  EXPECT_EQ(owner.Call("getinfo 0"), "0");
}

// A command lock that another process holds keeps this process's
// LanxLockCommands_5716 waiting, but not its other calls beyond their own
// time-outs.
TEST(ProcessSharing, WaitingForTheCommandLockHoldsNoOtherCallBeyondItsTimeOut) {
  const std::string ns = UniqueNamespace("lockwait");
  PeerProcess owner(ns, "instant"), holder(ns, "instant"), p(ns, "instant");
  ASSERT_EQ(owner.Call(kOpen0), "0");
  ASSERT_EQ(holder.Call("open 0"), "0");
  ASSERT_EQ(p.Call("open 0"), "0");
  ASSERT_EQ(holder.Call("lock 0"), "0");
  ASSERT_EQ(p.Call("async l lock 0"), "started");
  EXPECT_EQ(p.AwaitAsync("l", 300), "");  // waits for the holder
  ASSERT_EQ(p.Call("async g getinfo 0 500"), "started");
  EXPECT_EQ(p.AwaitAsync("g", 5000), std::to_string(LANX_ERR_TIMEOUT));  // 500 ms + 1 s, not until the unlock
  ASSERT_EQ(holder.Call("unlock 0"), "0");
  EXPECT_EQ(p.AwaitAsync("l", 5000), "0");
  EXPECT_EQ(p.Call("getinfo 0"), "0");
  EXPECT_EQ(p.Call("unlock 0"), "0");
  EXPECT_EQ(p.Call("unlock 0"), "17");
}

// Every named object of a namespace: shared memory and the files of the
// private directory.
std::vector<std::string> NamedObjects(const ObjectNames& names) {
  std::vector<std::string> found;
  const std::string prefix = names.shmPrefix.substr(1);
  for (const std::string& dir : {std::string("/dev/shm"), names.directory}) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (dir == names.directory || name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
      }
      closedir(d);
    }
  }
  return found;
}

bool HasRing(const std::vector<std::string>& objects) {
  for (const std::string& o : objects) {
    if (o.find("lanx_buffer_adc") != std::string::npos) return true;
  }
  return false;
}

TEST(NamedObjects, TheLastProcessRemovesThemAndAStartRemovesThoseOfKilledOnes) {
  const std::string ns = UniqueNamespace("objs");
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  {
    PeerProcess a(ns, "instant"), b(ns, "instant");
    ASSERT_EQ(a.Call(kOpen0), "0");
    ASSERT_EQ(a.Call("mapadc 0"), "0");
    ASSERT_EQ(b.Call("open 0"), "0");
    ASSERT_EQ(b.Call("mapadc 0"), "0");
    EXPECT_TRUE(HasRing(NamedObjects(names)));
    EXPECT_TRUE(b.Quit(5000));
    EXPECT_TRUE(HasRing(NamedObjects(names)));  // a still uses them
    EXPECT_TRUE(a.Quit(5000));
  }
  EXPECT_EQ(NamedObjects(names), std::vector<std::string>{});
  EXPECT_NE(access(names.directory.c_str(), F_OK), 0);

  {  // killed processes leave their objects behind ...
    PeerProcess a(ns, "instant"), b(ns, "instant");
    ASSERT_EQ(a.Call(kOpen0), "0");
    ASSERT_EQ(b.Call("open 0"), "0");
    ASSERT_EQ(b.Call("mapadc 0"), "0");
    a.Kill();
    b.Kill();
  }
  ASSERT_TRUE(HasRing(NamedObjects(names)));
  {  // ... which the next process to start alone removes
    PeerProcess c(ns, "instant");
    ASSERT_EQ(c.Call("ready 0"), "1");
    EXPECT_FALSE(HasRing(NamedObjects(names)));
    ASSERT_EQ(c.Call(kOpen0), "0");
    ASSERT_EQ(c.Call("mapadc 0"), "0");  // a fresh ring serves as before
    EXPECT_TRUE(c.Quit(5000));
  }
  EXPECT_EQ(NamedObjects(names), std::vector<std::string>{});
}

// LanxLockCommands_5716 gives up after 10 s plus the grace; the lock the
// owner grants it later is given back, not held by a process that does not
// know it has it. In an attached process, and in the owner process, where
// the unlock's answer comes back within the same loop turn.
TEST(ProcessSharing, ALockGrantedAfterItsCallGaveUpIsGivenBack) {
  for (const bool pIsOwner : {false, true}) {
    const std::string ns = UniqueNamespace("latelock");
    PeerProcess first(ns, "instant"), second(ns, "instant"), q(ns, "instant");
    PeerProcess& p = pIsOwner ? first : second;
    PeerProcess& holder = pIsOwner ? second : first;
    ASSERT_EQ(first.Call(kOpen0), "0");
    ASSERT_EQ(second.Call("open 0"), "0");
    ASSERT_EQ(q.Call("open 0"), "0");
    ASSERT_EQ(holder.Call("lock 0"), "0");
    EXPECT_EQ(p.Call("lock 0", 15000), std::to_string(LANX_ERR_TIMEOUT));  // its request stays queued
    ASSERT_EQ(holder.Call("unlock 0"), "0");  // now p's queued lock is granted, late
    ASSERT_EQ(q.Call("async l lock 0"), "started");
    EXPECT_EQ(q.AwaitAsync("l", 3000), "0") << "owner " << pIsOwner;  // p gave it back at once
    EXPECT_EQ(q.Call("unlock 0"), "0");
    EXPECT_EQ(p.Call("unlock 0"), std::to_string(LANX_ERR_LOCKED));
    EXPECT_EQ(p.Call("getinfo 0"), "0");  // and goes on working
  }
}

// --- this test as a raw peer on the pipe ---

int ConnectUnix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes the connection (true) or the time runs out.
bool ClosedByPeer(int fd, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return true;
  }
  return false;
}

void SendAll(int fd, const std::vector<uint8_t>& bytes, size_t chunk) {
  for (size_t off = 0; off < bytes.size(); off += chunk) {
    const size_t n = std::min(chunk, bytes.size() - off);
    if (send(fd, bytes.data() + off, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return;
  }
}

// Stands in for an owner: holds the mutex, signals the event, listens.
class FakeOwner {
 public:
  explicit FakeOwner(const std::string& ns) : names(ObjectNames::Make("5716", ns.c_str())) {
    EXPECT_TRUE(users.Join(names));  // as every process does: its objects are in use
    EXPECT_TRUE(mutex.Open(names.mutexPath) && mutex.TryTake());
    EXPECT_TRUE(event.Open(names.eventShm, names.eventInitLock));
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, names.pipePath.c_str(), sizeof sa.sun_path - 1);
    unlink(names.pipePath.c_str());
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(listen(listener, 4), 0);
    event.Set();
  }
  ~FakeOwner() {
    event.Reset();
    close(listener);
    unlink(names.pipePath.c_str());
  }
  int Accept(int timeoutMs) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  static std::vector<uint8_t> Snapshot(uint32_t dev) {
    std::vector<uint8_t> s;
    const uint8_t ip[4] = {127, 0, 0, 1};
    DeviceInfoBlock info{};
    info.SetU16(blk::kAdcChannelCount, 2);
    const uint32_t stamps[4] = {};
    for (const Message& m : {MakeState(dev, LANX_LINK_OPEN, WireAddress::FromIpv4(ip, 6000)),
                             MakeInfo(dev, info, stamps, 1), MakeSnapshotEnd()}) {
      s.insert(s.end(), m.bytes.begin(), m.bytes.end());
    }
    return s;
  }

  ObjectNames names;
  NamespaceUsers users;
  OwnerMutex mutex;
  OwnerEvent event;
  int listener = -1;
};

// p starts its library, which attaches to the fake owner and is shown
// device 0 open. fd: the owner's end of the pipe.
void AttachToFakeOwner(FakeOwner& owner, PeerProcess& p, int& fd) {
  ASSERT_EQ(p.Call("async s ready 0"), "started");
  fd = owner.Accept(5000);
  ASSERT_GE(fd, 0);
  SendAll(fd, FakeOwner::Snapshot(0), 4096);
  ASSERT_EQ(p.AwaitAsync("s", 5000), "0");
}

TEST(PipeFraming, AttachedProcessReassemblesAndDropsTheOwnerOnBadLengths) {
  const std::string ns = UniqueNamespace("frame");
  FakeOwner owner(ns);
  PeerProcess p(ns, "tcp");
  ASSERT_EQ(p.Call("async s ready 0"), "started");  // starts the library: it attaches
  int fd = owner.Accept(5000);
  ASSERT_GE(fd, 0);
  SendAll(fd, FakeOwner::Snapshot(0), 1);  // one byte per write
  EXPECT_EQ(p.AwaitAsync("s", 5000), "0");
  EXPECT_EQ(p.Call("readyext 0"), "0 127.0.0.1 6000");

  for (uint16_t bad : {uint16_t{4}, uint16_t{3000}}) {
    std::vector<uint8_t> frame(bad == 4 ? 4 : 3000, 0);
    WriteU16(frame.data(), bad);
    frame[2] = NOTE_INFO;
    frame[3] = kClassAnswer;
    SendAll(fd, frame, frame.size());
    EXPECT_TRUE(ClosedByPeer(fd, 5000)) << bad;
    close(fd);
    EXPECT_TRUE(Eventually(p, "ready 0", "1")) << bad;
    // The event is still set and the mutex held, so the process attaches again.
    fd = owner.Accept(5000);
    ASSERT_GE(fd, 0);
    SendAll(fd, FakeOwner::Snapshot(0), 100000);  // merged into one write
    EXPECT_TRUE(Eventually(p, "ready 0", "0")) << bad;
  }
  close(fd);
}

// Replies nobody receives are kept up to a bound, the newest of them, and
// the rest are counted.
TEST(PipeFraming, UnreceivedRepliesKeepTheNewestWithinABound) {
  const std::string ns = UniqueNamespace("replies");
  FakeOwner owner(ns);
  PeerProcess p(ns, "tcp");
  int fd = -1;
  ASSERT_NO_FATAL_FAILURE(AttachToFakeOwner(owner, p, fd));
  ASSERT_EQ(p.Call("open 0"), "0");
  constexpr uint32_t kSent = 2000;
  std::vector<uint8_t> stream;
  for (uint32_t i = 0; i < kSent; ++i) {
    uint8_t reply[512] = {};
    WriteU32(reply + 8, i);
    const Message m = MakeReply(0, reply, 0);
    stream.insert(stream.end(), m.bytes.begin(), m.bytes.end());
  }
  SendAll(fd, stream, 65536);
  const std::string kept = std::to_string(kMaxQueuedReplies);
  const std::string dropped = std::to_string(kSent - kMaxQueuedReplies);
  EXPECT_TRUE(Eventually(p, "replystats 0", kept + " " + dropped));
  for (uint32_t i = kSent - kMaxQueuedReplies; i < kSent; ++i) {  // oldest kept first
    ASSERT_EQ(p.Call("receive 0 100"), "0 " + std::to_string(i));
  }
  EXPECT_EQ(p.Call("replystats 0"), "0 " + dropped);
  close(fd);
}

TEST(PipeFraming, AttachedProcessFollowsStateNotesByTheRules) {
  const std::string ns = UniqueNamespace("state");
  FakeOwner owner(ns);
  PeerProcess p(ns, "tcp");
  int fd = -1;
  ASSERT_NO_FATAL_FAILURE(AttachToFakeOwner(owner, p, fd));
  const uint8_t ip[4] = {10, 1, 2, 3};
  struct Step {
    int note;
    const char* expected;  // readyext after the note
  };
  // LINK_LOST only replaces LINK_OPEN; LINK_CONNECTING does not replace LINK_LOST.
  const Step steps[] = {{4, "4 10.1.2.3 7000"}, {2, "4 10.1.2.3 7000"}, {0, "0 10.1.2.3 7000"},
                        {1, "1 0.0.0.0 0"},     {4, "1 0.0.0.0 0"},     {3, "3 10.1.2.3 7000"},
                        {4, "3 10.1.2.3 7000"}, {14, "14 10.1.2.3 7000"}};
  int marker = 100;
  for (const Step& st : steps) {
    const Message m = MakeState(0, st.note, WireAddress::FromIpv4(ip, 7000));
    SendAll(fd, m.bytes, m.bytes.size());
    // Notes are handled in order: once device 5 shows the marker, the note
    // for device 0 has been handled too.
    const Message mark = MakeState(5, ++marker, WireAddress::FromIpv4(ip, 1));
    SendAll(fd, mark.bytes, mark.bytes.size());
    ASSERT_TRUE(Eventually(p, "ready 5", std::to_string(marker)));
    EXPECT_EQ(p.Call("readyext 0"), st.expected) << "note " << st.note;
  }
  close(fd);
}

TEST(PipeFraming, RandomMessagesFromTheOwnerDoNotHarmTheAttachedProcess) {
  const std::string ns = UniqueNamespace("fuzzc");
  FakeOwner owner(ns);
  PeerProcess p(ns, "tcp");
  int fd = -1;
  ASSERT_NO_FATAL_FAILURE(AttachToFakeOwner(owner, p, fd));
  std::mt19937 rng(20261222);
  const uint8_t types[] = {1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 0, 99, 255};
  std::vector<uint8_t> stream;
  for (int i = 0; i < 3000; ++i) {
    const uint8_t type = types[rng() % sizeof types];
    size_t length = AnswerLength(type);
    if (length == 0 || rng() % 4 == 0) length = 8 + rng() % (kMaxFromOwner - 7);
    std::vector<uint8_t> f(length);
    for (auto& byte : f) byte = static_cast<uint8_t>(rng());
    WriteU16(f.data(), static_cast<uint16_t>(length));
    f[2] = type;
    f[3] = static_cast<uint8_t>(rng() % 4);
    const uint32_t devices[] = {0, 1, 137, 138, 0xFFFFFFFFu, static_cast<uint32_t>(rng())};
    WriteU32(f.data() + 4, devices[rng() % 6]);
    if (type == NOTE_SNAPSHOT_END) continue;
    stream.insert(stream.end(), f.begin(), f.end());
  }
  SendAll(fd, stream, 997);
  // Still alive, answering, and attached (nothing closed the pipe).
  EXPECT_NE(p.Call("ready 0"), "");
  EXPECT_NE(p.Call("getdata 1"), "");
  EXPECT_FALSE(ClosedByPeer(fd, 200));
  close(fd);
  EXPECT_TRUE(Eventually(p, "ready 0", "1"));
}

TEST(PipeFraming, RandomRequestsFromAClientDoNotHarmTheOwner) {
  const std::string ns = UniqueNamespace("fuzzo");
  PeerProcess o(ns, "instant");
  ASSERT_EQ(o.Call(kOpen0), "0");
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  int fd = ConnectUnix(names.pipePath);
  ASSERT_GE(fd, 0);
  std::mt19937 rng(777);
  std::vector<uint8_t> stream;
  for (int i = 0; i < 2000; ++i) {
    const uint8_t type = static_cast<uint8_t>(16 + rng() % 18);  // 16..33, some unknown
    size_t length = RequestLength(type);
    if (length == 0 || rng() % 4 == 0) length = 8 + rng() % (kMaxToOwner - 7);
    std::vector<uint8_t> f(length);
    for (auto& byte : f) byte = static_cast<uint8_t>(rng());
    WriteU16(f.data(), static_cast<uint16_t>(length));
    f[2] = type;
    f[3] = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : kClassRequest;
    // Device 0 is left alone (a close or put-data from a peer is legitimate);
    // the rest lands on unused or invalid numbers.
    const uint32_t devices[] = {5, 137, 138, 0xFFFFFFFFu, static_cast<uint32_t>(rng())};
    WriteU32(f.data() + 4, devices[rng() % 5]);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  SendAll(fd, stream, 1500);
  std::vector<uint8_t> bad(8, 0);
  WriteU16(bad.data(), 4);
  SendAll(fd, bad, bad.size());
  EXPECT_TRUE(ClosedByPeer(fd, 5000));
  close(fd);
  EXPECT_EQ(o.Call("getinfo 0"), "0");
  EXPECT_EQ(o.Call("ready 0"), "0");
  PeerProcess b(ns, "instant");
  EXPECT_EQ(b.Call("ready 0"), "0");
}

TEST(PipeFraming, OwnerClosesAClientThatSendsABadLength) {
  const std::string ns = UniqueNamespace("badlen");
  PeerProcess o(ns, "instant");
  ASSERT_EQ(o.Call(kOpen0), "0");
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  for (uint16_t bad : {uint16_t{4}, uint16_t{7}, uint16_t{2061}, uint16_t{3000}}) {
    const int fd = ConnectUnix(names.pipePath);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> frame(8, 0);
    WriteU16(frame.data(), bad);
    frame[2] = REQ_PUT_DATA;
    frame[3] = kClassRequest;
    SendAll(fd, frame, frame.size());
    EXPECT_TRUE(ClosedByPeer(fd, 5000)) << bad;
    close(fd);
  }
  EXPECT_EQ(o.Call("getinfo 0"), "0");
}

}  // namespace
}  // namespace lanx
