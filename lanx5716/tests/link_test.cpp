// The device link and the sample streams against the module simulator on
// loopback, with this process as the owner.
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <mutex>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "modsim/PacketSignal.h"
#include "peer_process.h"

namespace lanx {
namespace {

using testing::Block;
using testing::Clock;
using testing::LoopbackTest;
using testing::MsSince;
using testing::WaitFor;

const std::string g_namespace = testing::UseUniqueNamespace("link");

constexpr uint32_t kRing = 1048576;
constexpr uint32_t kWords = 240;  // words per packet of a 2-channel module

int16_t Expected(uint64_t sampleIndex) { return modsim::signalSample(modsim::SignalConfig{}, sampleIndex, 2); }

// First ring position in [from, to) whose sample differs from want(pos), or -1.
template <typename Want>
int64_t FirstMismatch(const int16_t* ring, uint32_t from, uint32_t to, Want want) {
  for (uint32_t p = from; p < to; ++p) {
    if (ring[p] != want(p)) return p;
  }
  return -1;
}

// --- the link ---

TEST_F(LoopbackTest, OpenHandshakeGetInfoAndClose) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_OPEN);
  char text[16];
  uint32_t port = 0;
  EXPECT_EQ(LanxGetReadyExt_5716(kDev, text, &port), LANX_LINK_OPEN);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(port, sim.basePort());

  // Handshake: the status command, then the parameter command with actions 0, 0.
  const auto cmds = sim.commands();
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].code, modsim::kCmdStatus);
  EXPECT_EQ(cmds[1].code, modsim::kCmdSetParameters);
  EXPECT_TRUE(cmds[0].tailZero && cmds[1].tailZero);
  EXPECT_EQ(LastActions(), std::make_pair(uint16_t{0}, uint16_t{0}));

  Block b;
  ASSERT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(b.b.U16(blk::kDeviceType), 19);
  EXPECT_EQ(b.b.U16(blk::kAdcChannelCount), 2);
  EXPECT_EQ(b.b.U32(blk::kAdcChannelMask), 0x3u);
  EXPECT_EQ(b.b.U16(blk::kAdcWordsPerPacket), kWords);
  EXPECT_EQ(b.b.U16(blk::kAuxParamC), 310042u & 0xFFFF);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.b.bytes + blk::kModelName), "QM310");
  EXPECT_EQ(b.b.U64(blk::kStampUnit), 10000000u);
  EXPECT_EQ(sim.commands().back().code, modsim::kCmdStatus);

  EXPECT_EQ(LanxClose_5716(kDev, 2000), 0);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_CLOSED);
  EXPECT_TRUE(WaitFor([&] { return !sim.stats().connected[0]; }, 3000));
}

TEST_F(LoopbackTest, PutInfoSendsActionTwoOnlyWhileTheAdcRuns) {
  ASSERT_EQ(Open(), 0);
  Block b = Data();
  const uint16_t before = b.b.U16(blk::kChangeCounter);
  b.b.SetU16(blk::kAdcWordsPerPacket, 300);  // not taken by put-info: the module decides
  ASSERT_EQ(LanxPutInfo_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(LastActions(), std::make_pair(uint16_t{0}, uint16_t{0}));
  EXPECT_EQ(Data().b.U16(blk::kChangeCounter), before + 1);

  sim.setPacketRate(2000);
  ASSERT_EQ(Start(false), 0);
  EXPECT_EQ(LastActions(), std::make_pair(uint16_t{1}, uint16_t{0}));
  b = Data();
  const uint16_t running = b.b.U16(blk::kChangeCounter);
  b.b.SetU16(blk::kChangeCounter, 0xFFFF);  // keeps the owner's counter
  ASSERT_EQ(LanxPutInfo_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(LastActions(), std::make_pair(uint16_t{2}, uint16_t{0}));
  EXPECT_EQ(Data().b.U16(blk::kChangeCounter), running);

  // A mask beyond the module's two channels is refused before any command.
  const size_t sent = sim.commands().size();
  b = Data();
  b.b.SetU32(blk::kAdcChannelMask, 0x4);
  EXPECT_EQ(LanxPutInfo_5716(kDev, 2000, b.p()), LANX_ERR_OUT_OF_RANGE);
  EXPECT_EQ(sim.commands().size(), sent);
  EXPECT_EQ(Stop(false), 0);
}

TEST_F(LoopbackTest, DigitalInputsAndOutputsReachTheModule) {
  ASSERT_EQ(Open(), 0);
  sim.setDigitalInputs(0x1234);
  Block b = Data();
  ASSERT_EQ(LanxGetDigInput_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(b.b.U32(blk::kDigitalInputs), 0x1234u);
  b.b.SetU32(blk::kDigitalOutputs, 0xA5);
  ASSERT_EQ(LanxSetDigOutput_5716(kDev, 2000, b.p()), 0);
  b.b.SetU32(blk::kOutputEnable, 0x0F);
  ASSERT_EQ(LanxSetDigOutEnable_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(sim.moduleState().digitalOutputs, 0xA5u);
  EXPECT_EQ(sim.moduleState().outputEnable, 0x0Fu);
  EXPECT_EQ(Data().b.U32(blk::kOutputEnable), 0x0Fu);
}

TEST_F(LoopbackTest, RefusedCommandIsReportedAndTheLinkStaysOpen) {
  ASSERT_EQ(Open(), 0);
  sim.refuseNextCommands(1);
  Block b;
  EXPECT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), LANX_ERR_DEVICE_REFUSED);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_OPEN);
  // A refused start leaves the ADC stopped, so it can be started again.
  sim.refuseNextCommands(1);
  EXPECT_EQ(Start(false), LANX_ERR_DEVICE_REFUSED);
  EXPECT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(b.b.U16(blk::kAdcRunning), 0);
  sim.setPacketRate(1000);
  EXPECT_EQ(Start(false), 0);
  EXPECT_EQ(Stop(false), 0);
}

TEST_F(LoopbackTest, KeepAlivePollsAfterTwiceTheTimeOfSilence) {
  ASSERT_EQ(Open(500), 0);
  const size_t polls = sim.commandsWithCode(modsim::kCmdStatus).size();
  const auto t0 = Clock::now();
  ASSERT_TRUE(WaitFor([&] { return sim.commandsWithCode(modsim::kCmdStatus).size() >= polls + 2; }, 8000));
  EXPECT_GE(MsSince(t0), 1900);  // one poll per 1000 ms, never sooner
}

// --- faults of the link ---

TEST_F(LoopbackTest, TooLongGreetingDisconnects) {
  sim.setGreetingLength(3000, modsim::channelBit(modsim::Channel::Command));
  EXPECT_EQ(Open(), LANX_ERR_FAILED);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_CLOSED);
  EXPECT_TRUE(sim.commands().empty());
  // A greeting of length 0 goes straight to ready.
  sim.setGreetingLength(0);
  ASSERT_TRUE(RoleEnded());
  EXPECT_EQ(Open(), 0);
}

std::mutex g_statesLock;
std::vector<int> g_states;
void RecordStates(const Message& m) {
  if (m.Type() != NOTE_STATE || m.Device() != LoopbackTest::kDev) return;
  std::lock_guard<std::mutex> lock(g_statesLock);
  g_states.push_back(static_cast<int>(ReadU32(m.Payload())));
}

TEST_F(LoopbackTest, WrongDeviceTypeIsBroadcastAndAnswersTheOpen) {
  SetBroadcastObserver(&RecordStates);
  for (uint32_t type : {7u, 25u}) {
    {
      std::lock_guard<std::mutex> lock(g_statesLock);
      g_states.clear();
    }
    ASSERT_TRUE(RoleEnded());
    sim.setDeviceType(type);
    const int expected = type < 14 ? 14 : static_cast<int>(type);
    EXPECT_EQ(Open(), expected);
    EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_CLOSED);
    EXPECT_TRUE(sim.commandsWithCode(modsim::kCmdSetParameters).empty());
    std::lock_guard<std::mutex> lock(g_statesLock);
    EXPECT_EQ(g_states, (std::vector<int>{LANX_LINK_CONNECTING, LANX_LINK_INITIALISING, expected,
                                          LANX_LINK_CLOSED}));
  }
  SetBroadcastObserver(nullptr);
  // A later open is served from LINK_CLOSED.
  sim.setDeviceType(19);
  ASSERT_TRUE(RoleEnded());
  EXPECT_EQ(Open(), 0);
}

TEST_F(LoopbackTest, DroppedLinkIsLostFailsThePendingRequestAndReconnects) {
  ASSERT_EQ(Open(1500), 0);
  EXPECT_EQ(GetLinkTimings().reconnectDelayMs, 300);
  EXPECT_EQ(LinkTimings{}.reconnectDelayMs, 5000);  // the default
  sim.setReplyDelay(3000);
  const uint64_t commands = sim.stats().commandsReceived;
  std::atomic<int> result{-1};
  std::thread pending([&] {
    Block b;
    result = LanxGetInfo_5716(kDev, 4000, b.p());
  });
  ASSERT_TRUE(sim.waitUntil([&](const modsim::SimulatorStats& s) { return s.commandsReceived > commands; }, 5000));
  const uint32_t accepted = sim.stats().accepted[0];
  sim.setReplyDelay(0);
  sim.dropConnections();
  pending.join();
  EXPECT_EQ(result.load(), LANX_ERR_FAILED);
  ASSERT_TRUE(WaitFor([] { return LanxGetReady_5716(kDev) == LANX_LINK_LOST; }, 5000));
  const auto lost = Clock::now();
  Block b;
  EXPECT_EQ(LanxGetInfo_5716(kDev, 500, b.p()), LANX_ERR_NOT_READY);
  ASSERT_TRUE(sim.waitUntil([&](const modsim::SimulatorStats& s) { return s.accepted[0] > accepted; }, 5000));
  EXPECT_GE(MsSince(lost), 250);  // not before the reconnect delay
  ASSERT_TRUE(WaitFor([] { return LanxGetReady_5716(kDev) == LANX_LINK_OPEN; }, 5000));
  EXPECT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(b.b.U16(blk::kAdcRunning), 0);
}

// A close while the link is lost ends the session: no more reconnection
// attempts, and a later open against the module, back again, connects.
TEST_F(LoopbackTest, CloseWhileLostEndsTheSessionAndALaterOpenConnects) {
  ASSERT_EQ(Open(1500), 0);
  const uint16_t port = sim.basePort();
  sim.stop();  // the module goes away
  ASSERT_TRUE(WaitFor([] { return LanxGetReady_5716(kDev) == LANX_LINK_LOST; }, 5000));
  EXPECT_EQ(LanxClose_5716(kDev, 1000), 0);
  EXPECT_EQ(Driver::Get().Device(kDev)->openCount.load(), 0);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_CLOSED);
  modsim::SimulatorConfig c;
  c.basePort = port;
  ASSERT_EQ(sim.start(c), modsim::SimStatus::Ok);
  // Three reconnect delays pass without an attempt.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * GetLinkTimings().reconnectDelayMs));
  EXPECT_EQ(sim.stats().accepted[0], 0u);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_CLOSED);
  ASSERT_TRUE(RoleEnded());
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_OPEN);
}

TEST_F(LoopbackTest, SilentModuleEndsAPassthroughByItsOperationTimer) {
  ASSERT_EQ(Open(1200), 0);  // operation timer 1200 ms; keep-alive 2400 ms
  uint8_t buffer[512] = {};
  Block b;
  b.SetBuffer(buffer, sizeof buffer);
  sim.setSilent(true);
  const uint64_t before = sim.stats().commandsReceived;
  EXPECT_EQ(LanxProcessCommand_5716(kDev, 300, b.p()), LANX_ERR_TIMEOUT);
  EXPECT_GT(sim.stats().commandsReceived, before);
  sim.setSilent(false);
  // The session is free again once the operation timer has run out.
  Block info;
  EXPECT_EQ(LanxGetInfo_5716(kDev, 3000, info.p()), 0);
}

// --- replies that reach their own request ---

// Waits until a peer process in this test's namespace is attached and has
// opened the device through this process, the owner.
void AttachPeer(testing::PeerProcess& peer) {
  ASSERT_TRUE(peer.Running());
  ASSERT_TRUE(WaitFor([&] { return peer.Call("ready 3") == "0"; }, 5000));
  ASSERT_EQ(peer.Call("open 3"), "0");
}

// Replies lost while the module was silent do not block the session: each
// operation ends by its own timer, and once the module answers again the
// very first call is served (a digital-output write first, which must not
// take a lost reply's place, then a status poll).
TEST_F(LoopbackTest, ModuleSilentThenAnsweringServesTheFirstCallAfterIt) {
  ASSERT_EQ(Open(1000), 0);  // operation timers of 1000 ms; keep-alive every 2000 ms
  testing::PeerProcess peer(g_namespace, "tcp");
  AttachPeer(peer);
  sim.setSilent(true);
  const auto silent = Clock::now();
  Block b;
  EXPECT_EQ(LanxGetInfo_5716(kDev, 3000, b.p()), LANX_ERR_TIMEOUT);  // answered by the owner's timer
  EXPECT_LT(MsSince(silent), 2500);
  // Answered by the owner's timer too: a failed digital-output answer holds zeros.
  EXPECT_EQ(peer.Call("setout 3 9 3000"), std::to_string(LANX_ERR_TIMEOUT) + " 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(0, 3000 - MsSince(silent))));
  sim.setSilent(false);
  EXPECT_EQ(peer.Call("setout 3 5 3000"), "0 5");
  EXPECT_EQ(sim.moduleState().digitalOutputs, 5u);
  EXPECT_EQ(LanxGetInfo_5716(kDev, 3000, b.p()), 0);
  EXPECT_EQ(b.b.U32(blk::kDigitalOutputs), 5u);
}

// A raw command's reply that comes after its operation timer is consumed by
// the owner; another process's status poll gets its own reply, the channel
// mask stays and the stream still starts.
TEST_F(LoopbackTest, LateReplyIsConsumedNotTakenByAnotherProcesssRequest) {
  ASSERT_EQ(Open(800), 0);
  testing::PeerProcess peer(g_namespace, "tcp");
  AttachPeer(peer);
  const std::string before = peer.Call("getinfofields 3 2000");
  ASSERT_EQ(before, "0 240 2 3");  // both channels of the module
  sim.setReplyDelay(1600);  // beyond the session's 800 ms
  uint8_t command[512] = {};
  WriteU32(command, 0x305);  // read the UART: a reply of another shape
  WriteU32(command + 4, 16);
  Block b;
  b.SetBuffer(command, sizeof command);
  EXPECT_EQ(LanxProcessCommand_5716(kDev, 200, b.p()), LANX_ERR_TIMEOUT);
  sim.setReplyDelay(0);
  EXPECT_EQ(peer.Call("getinfofields 3 3000"), before);
  ASSERT_TRUE(sim.waitUntil([](const modsim::SimulatorStats& s) { return s.repliesSent >= s.commandsReceived; }, 3000));
  EXPECT_EQ(peer.Call("getinfofields 3 3000"), before);
  EXPECT_EQ(Data().b.U32(blk::kAdcChannelMask), 3u);
  sim.setPacketLimit(10);
  EXPECT_EQ(peer.Call("start 3"), "0");
  EXPECT_EQ(Stop(false), 0);
}

// A call that gave up leaves its answer late on the pipe; the next call of
// the same kind gets its own answer, not that one.
TEST_F(LoopbackTest, LateAnswerOnThePipeNeverCompletesTheNextCall) {
  ASSERT_EQ(Open(2500), 0);
  testing::PeerProcess peer(g_namespace, "tcp");
  AttachPeer(peer);
  sim.setReplyDelay(1700);  // the owner answers at 1.7 s; the caller gives up at 1.1 s
  EXPECT_EQ(peer.Call("setout 3 1 100"), std::to_string(LANX_ERR_TIMEOUT) + " 1");
  sim.setReplyDelay(0);
  EXPECT_EQ(peer.Call("setout 3 2 3000"), "0 2");
  EXPECT_EQ(sim.moduleState().digitalOutputs, 2u);
}

// A raw client on the owner's pipe: reads frames until one of the given
// type and device arrives (bounded).
struct PipePeer {
  int fd = -1;
  std::vector<uint8_t> pending;
  explicit PipePeer(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~PipePeer() {
    if (fd >= 0) close(fd);
  }
  void Send(const Message& m) { ASSERT_EQ(send(fd, m.bytes.data(), m.Length(), MSG_NOSIGNAL), ssize_t(m.Length())); }
  // Reads until the owner closes the connection (true) or the time runs out.
  bool ClosedByOwner(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[65536];
      if (read(fd, buf, sizeof buf) <= 0) return true;
    }
    return false;
  }
  // True once the owner has closed the connection, without reading anything.
  bool HungUpByOwner(int timeoutMs) {
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
  }
  // The i32 result of the completion, or -1 if none came in time.
  int64_t Await(uint8_t type, uint32_t device, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      while (pending.size() >= 2 && pending.size() >= ReadU16(pending.data())) {
        const size_t n = ReadU16(pending.data());
        if (n < kHeaderSize) return -1;
        const bool hit = pending[2] == type && ReadU32(pending.data() + 4) == device;
        const int64_t result = static_cast<int32_t>(ReadU32(pending.data() + 8));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
        if (hit) return result;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[4096];
      const ssize_t got = read(fd, buf, sizeof buf);
      if (got <= 0) return -1;
      pending.insert(pending.end(), buf, buf + got);
    }
    return -1;
  }
};

Message PeerOpen(uint32_t device, int port, uint32_t connectTimeoutMs, uint32_t timeoutMs) {
  Message m = MakeRequest(REQ_OPEN, device, 24);
  const uint8_t ip[4] = {127, 0, 0, 1};
  std::memcpy(m.Payload(), WireAddress::FromIpv4(ip, static_cast<uint16_t>(port)).bytes, 16);
  WriteU32(m.Payload() + 16, connectTimeoutMs);
  WriteU32(m.Payload() + 20, timeoutMs);
  return m;
}

// The exports never send a time-out of 0, but another process may: the owner
// takes it as the default, as the exports do. A zero timeoutMs would make a
// failed open look like a close on request (answered 0) and run the
// keep-alive poll back to back.
TEST_F(LoopbackTest, ZeroTimeOutsInAPeersOpenAreTakenAsTheDefault) {
  ASSERT_EQ(Open(), 0);  // this process is the owner
  PipePeer peer(Driver::Get().Names().pipePath);
  ASSERT_GE(peer.fd, 0);
  ASSERT_EQ(peer.Await(NOTE_SNAPSHOT_END, 0, 5000), 0);
  peer.Send(PeerOpen(5, testing::ClosedLoopbackPort(), 0, 0));
  EXPECT_EQ(peer.Await(REQ_OPEN, 5, 5000), LANX_ERR_FAILED);
  EXPECT_TRUE(WaitFor([] { return LanxGetReady_5716(5) == LANX_LINK_CLOSED; }, 2000));

  // An open link with timeoutMs 0 polls the module every 20 s, not back to back.
  modsim::ModuleSimulator second;  // one host per channel: device 6 needs its own
  ASSERT_EQ(second.start(modsim::SimulatorConfig{}), modsim::SimStatus::Ok);
  peer.Send(PeerOpen(6, second.basePort(), 0, 0));
  ASSERT_EQ(peer.Await(REQ_OPEN, 6, 5000), 0);
  const uint64_t before = second.stats().commandsReceived;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(second.stats().commandsReceived - before, 2u);
  Message close = MakeRequest(REQ_CLOSE, 6, 0);
  peer.Send(close);
  EXPECT_EQ(peer.Await(REQ_CLOSE, 6, 5000), 0);
}

// --- command passthrough and the auxiliary functions ---

TEST_F(LoopbackTest, ProcessCommandPlacesTheReplyInTheCallersBuffer) {
  ASSERT_EQ(Open(), 0);
  std::vector<uint8_t> buffer(4096, 0);
  Block b;
  b.SetBuffer(buffer.data(), 511);
  EXPECT_EQ(LanxProcessCommand_5716(kDev, 2000, b.p()), LANX_ERR_BUFFER_TOO_SMALL);
  b.SetBuffer(buffer.data(), 4096);
  WriteU32(buffer.data(), modsim::kCmdReadUt);
  WriteU32(buffer.data() + 4, 8);
  ASSERT_EQ(LanxProcessCommand_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 512u);
  EXPECT_EQ(ReadU32(buffer.data()), 0u);  // reply status
  EXPECT_EQ(ReadU32(buffer.data() + 4), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[8 + i], (37 * i + 11) % 256);

  // Send and receive as two calls.
  b.SetBuffer(buffer.data(), 512);
  std::memset(buffer.data(), 0, 512);
  ASSERT_EQ(LanxSendCommand_5716(kDev, 2000, b.p()), 0);
  b.SetBuffer(buffer.data(), 512);
  ASSERT_EQ(LanxReceiveCommand_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(ReadU32(buffer.data() + 304), 19u);  // the status reply
}

struct AuxFixture : LoopbackTest {
  uint8_t buffer[1024] = {};
  Block b;
  void SetUp() override {
    LoopbackTest::SetUp();
    ASSERT_EQ(Open(), 0);
    b.SetBuffer(buffer, sizeof buffer);
  }
  const modsim::ReceivedCommand Last(uint32_t code) {
    const auto cmds = sim.commandsWithCode(code);
    return cmds.empty() ? modsim::ReceivedCommand{} : cmds.back();
  }
  static uint16_t U16(const modsim::ReceivedCommand& c, size_t off) { return ReadU16(c.unit.data() + off); }
  static uint32_t U32(const modsim::ReceivedCommand& c, size_t off) { return ReadU32(c.unit.data() + off); }
};

TEST_F(AuxFixture, UartConfigFollowsBitsFourToSixOfParameterA) {
  struct Case {
    uint16_t a;
    uint16_t low, bit4, bit5, bit6;
  };
  for (const Case& c : {Case{0x35, 5, 1, 1, 0}, Case{0x6A, 0xA, 0, 1, 1}}) {
    b.b.SetU16(blk::kAuxMode, 1);
    b.b.SetU16(blk::kAuxParamA, c.a);
    b.b.SetU16(blk::kAuxParamB, 0x1111);
    b.b.SetU16(blk::kAuxParamC, 0x2222);
    ASSERT_EQ(LanxConfigUART_5716(kDev, 2000, b.p()), 0);
    const auto cmd = Last(modsim::kCmdUartConfig);
    EXPECT_EQ(U32(cmd, 4), 0u);
    EXPECT_EQ(U16(cmd, 8), c.low);
    EXPECT_EQ(U16(cmd, 10), 0x1111);
    EXPECT_EQ(U16(cmd, 12), 0x2222);
    EXPECT_EQ(U16(cmd, 14), c.bit4) << std::hex << c.a;
    EXPECT_EQ(U16(cmd, 16), c.bit5) << std::hex << c.a;
    EXPECT_EQ(U16(cmd, 18), c.bit6) << std::hex << c.a;
  }
  // Mode other than 1: nothing sent.
  const size_t sent = sim.commands().size();
  b.b.SetU16(blk::kAuxMode, 2);
  EXPECT_EQ(LanxConfigUART_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(sim.commands().size(), sent);
}

TEST_F(AuxFixture, UartWriteSendsAtMost504AndReadCopiesAtMost504) {
  for (int i = 0; i < 1024; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
  b.SetBuffer(buffer, 1000);
  ASSERT_EQ(LanxWriteUART_5716(kDev, 2000, b.p()), 0);
  const auto cmd = Last(modsim::kCmdUartWrite);
  EXPECT_EQ(U32(cmd, 4), 504u);
  EXPECT_EQ(0, std::memcmp(cmd.unit.data() + 8, buffer, 504));
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 504u);
  const auto written = sim.uartWritten();
  ASSERT_EQ(written.size(), 504u);

  // The loopback brings the bytes back; the module reports 600.
  uint8_t in[1024];
  std::memset(in, 0xEE, sizeof in);
  b.SetBuffer(in, 1024);
  sim.overrideNextAuxCount(600);
  ASSERT_EQ(LanxReadUART_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(U32(Last(modsim::kCmdUartRead), 4), 504u);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 504u);
  EXPECT_EQ(0, std::memcmp(in, written.data(), 504));
  EXPECT_EQ(in[504], 0xEE);

  b.SetBuffer(nullptr, 1024);
  EXPECT_EQ(LanxWriteUART_5716(kDev, 2000, b.p()), LANX_ERR_FAILED);
  EXPECT_EQ(LanxReadUART_5716(kDev, 2000, b.p()), LANX_ERR_FAILED);
}

TEST_F(AuxFixture, ReadFromUartSwitchGateRegistratorAndReset) {
  sim.pushUartInput({1, 2, 3, 4, 5});
  b.SetBuffer(buffer, 100);
  ASSERT_EQ(LanxReadFromUART_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(U32(Last(modsim::kCmdUartReadFrom), 4), 100u);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 5u);
  EXPECT_EQ(buffer[4], 5);

  WriteU32(buffer, 0xCAFE0001);
  ASSERT_EQ(LanxSwitchUART_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(U32(Last(modsim::kCmdUartSwitch), 8), 0xCAFE0001u);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 4u);

  WriteU16(buffer, 0x0B0A);
  ASSERT_EQ(LanxAsynchrGate_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(U16(Last(modsim::kCmdAsyncGate), 8), 0x0B0A);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 2u);
  EXPECT_EQ(sim.moduleState().gate, 0x0B0A);

  b.SetBuffer(buffer, 6);
  ASSERT_EQ(LanxSetRegistratorMode_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(U32(Last(modsim::kCmdRegistratorMode), 4), 6u);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 6u);

  ASSERT_EQ(LanxResetAM_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(sim.moduleState().resets, 1u);
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 0u);
}

TEST_F(AuxFixture, ReadUtOverwritesTheStartOfTheBlock) {
  b.b.SetU32(blk::kBufferSize, 10);
  ASSERT_EQ(LanxReadUT_5716(kDev, 2000, b.p()), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.b.bytes[i], (37 * i + 11) % 256) << i;
  EXPECT_EQ(b.b.U32(blk::kBufferSize), 10u);
}

TEST_F(AuxFixture, SynchronisationConfigAndTimeQuery) {
  b.b.SetU16(blk::kAuxMode, 3);
  EXPECT_EQ(LanxConfigSynhrQuartz_5716(kDev, 2000, b.p()), LANX_ERR_FAILED);
  const size_t sent = sim.commands().size();
  b.b.SetU16(blk::kAuxMode, 2);
  b.b.SetU16(blk::kAuxParamB, 0);
  EXPECT_EQ(LanxConfigSynhrQuartz_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(sim.commands().size(), sent);
  b.b.SetU16(blk::kAuxParamA, 7);
  b.b.SetU16(blk::kAuxParamB, 9);
  ASSERT_EQ(LanxConfigSynhrQuartz_5716(kDev, 2000, b.p()), 0);
  const auto cmd = Last(modsim::kCmdSyncConfig);
  EXPECT_EQ(U32(cmd, 4), 4u);
  EXPECT_EQ(U16(cmd, 8), 7);
  EXPECT_EQ(U16(cmd, 10), 9);
  b.b.SetU16(blk::kAuxMode, 1);
  b.b.SetU16(blk::kAuxParamA, 1);
  ASSERT_EQ(LanxConfigSynhrQuartz_5716(kDev, 2000, b.p()), 0);
  EXPECT_EQ(sim.moduleState().syncMode, 1);

  ASSERT_EQ(LanxGetSynhrTimeQuartz_5716(kDev, 2000, b.p()), 0);
  const uint64_t before = b.b.U64(blk::kStamp), after = b.b.U64(blk::kStamp2);
  EXPECT_GE(after, before);
  EXPECT_EQ(b.b.U64(blk::kStamp3), after - before);
  EXPECT_EQ(b.b.U64(blk::kStampUnit), 1000000000u);
  EXPECT_EQ(b.b.U16(blk::kChannelCode + 8), 1);  // the module's sync mode, word 4 of 6
}

// --- ADC streaming ---

struct StreamFixture : LoopbackTest {
  int16_t* ring = nullptr;
  void SetUp() override {
    LoopbackTest::SetUp();
    ASSERT_EQ(Open(), 0);
    ring = MapRing(false);
    ASSERT_NE(ring, nullptr);
  }
  void TearDown() override {
    if (ring != nullptr) UnmapRing(false);
    LoopbackTest::TearDown();
  }
  // Streams n packets and waits until the caller sees the last one published.
  void StreamPackets(uint64_t n, uint64_t finalCounter) {
    sim.setPacketLimit(n);
    ASSERT_EQ(Start(false), 0);
    ASSERT_TRUE(WaitFor([&] { return PacketCounter() == finalCounter; }, 20000))
        << "counter " << PacketCounter() << " of " << finalCounter;
  }
};

TEST_F(StreamFixture, SamplesInTheCallersMappingEqualWhatTheModuleSent) {
  sim.setPacketLimit(3000);
  sim.setPacketRate(20000);
  ASSERT_EQ(Start(false), 0);
  // adcWriteIndex advances while the stream runs.
  uint32_t last = 0;
  int advances = 0;
  for (int i = 0; i < 2000 && PacketCounter() < 6000; ++i) {
    const uint32_t w = Data().b.U32(blk::kAdcWriteIndex);
    EXPECT_EQ(w % kWords, 0u);
    if (w > last) ++advances;
    EXPECT_GE(w, last);
    last = w;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitFor([&] { return PacketCounter() == 6000; }, 20000));
  EXPECT_GT(advances, 3);
  EXPECT_EQ(Data().b.U32(blk::kAdcWriteIndex), 3000 * kWords);
  EXPECT_EQ(FirstMismatch(ring, 0, 3000 * kWords, [](uint32_t p) { return Expected(p); }), -1);
  EXPECT_EQ(Stop(false), 0);
}

TEST_F(StreamFixture, CounterGapOfFiveIsFilledWithZeroSamples) {
  sim.injectCounterGap(5, 100);
  StreamPackets(400, 2 * 405);  // 400 packets sent, 405 positions
  const uint32_t gapFrom = 100 * kWords, gapTo = 105 * kWords;
  EXPECT_EQ(FirstMismatch(ring, 0, 405 * kWords,
                          [&](uint32_t p) { return p >= gapFrom && p < gapTo ? int16_t{0} : Expected(p); }),
            -1);
  EXPECT_EQ(Data().b.U32(blk::kAdcWriteIndex), 405 * kWords);
}

TEST_F(StreamFixture, JumpOf300ResynchronisesAndCountsAChange) {
  sim.setPacketLimit(400);
  sim.injectCounterJump(300, 100);
  const uint16_t before = Data().b.U16(blk::kChangeCounter);
  ASSERT_EQ(Start(false), 0);
  ASSERT_TRUE(WaitFor([&] { return PacketCounter() == 2 * 400 + 300; }, 20000)) << PacketCounter();
  EXPECT_EQ(Data().b.U16(blk::kChangeCounter), before + 2);  // the start, then the resynchronisation
  // Packet 100 is dropped; one zero block stands before packet 101, which
  // brings the positions back in step with time.
  EXPECT_EQ(FirstMismatch(ring, 0, 400 * kWords,
                          [](uint32_t p) { return p / kWords == 100 ? int16_t{0} : Expected(p); }),
            -1);
  EXPECT_EQ(Data().b.U32(blk::kAdcWriteIndex), 400 * kWords);
}

TEST_F(StreamFixture, RingWrapsAtItsEnd) {
  const uint64_t n = 4500;  // 1 080 000 samples: past the end by 31 424
  StreamPackets(n, 2 * n);
  const uint32_t w = static_cast<uint32_t>((n * kWords) % kRing);
  EXPECT_EQ(Data().b.U32(blk::kAdcWriteIndex), w);
  EXPECT_EQ(FirstMismatch(ring, 0, kRing,
                          [&](uint32_t p) { return Expected(p < w ? uint64_t{p} + kRing : uint64_t{p}); }),
            -1);
}

TEST_F(StreamFixture, StopEndsAboutARoundTripAfterTheEndPacket) {
  sim.setPacketRate(5000);
  ASSERT_EQ(Start(false), 0);
  ASSERT_TRUE(WaitFor([&] { return PacketCounter() > 200; }, 5000));
  auto t0 = Clock::now();
  ASSERT_EQ(Stop(false), 0);
  const int64_t withEnd = MsSince(t0);
  EXPECT_LT(withEnd, 1000);  // the 1000 ms wait was cut short
  EXPECT_GE(withEnd, 200);   // the caller's pause after a stop
  EXPECT_EQ(LastActions(), std::make_pair(uint16_t{0}, uint16_t{0}));
  const auto params = sim.commandsWithCode(modsim::kCmdSetParameters);
  ASSERT_GE(params.size(), 2u);
  EXPECT_EQ(ReadU16(params[params.size() - 2].unit.data() + 4), 0xFFFF);
  EXPECT_EQ(Data().b.U16(blk::kAdcRunning), 0);

  sim.setEndPacketEnabled(false);
  ASSERT_EQ(Start(false), 0);
  ASSERT_TRUE(WaitFor([&] { return PacketCounter() > 200; }, 5000));
  t0 = Clock::now();
  ASSERT_EQ(Stop(false), 0);
  EXPECT_GE(MsSince(t0), 1000 + 200);
}

// --- DAC streaming ---

TEST_F(LoopbackTest, DacBlocksArePacedOutInOrderFromTheRing) {
  ASSERT_EQ(Open(), 0);
  int16_t* dac = MapRing(true);
  ASSERT_NE(dac, nullptr);
  for (uint32_t i = 0; i < kRing; ++i) dac[i] = static_cast<int16_t>(i * 3 + 1);
  sim.setDacRate(4000);
  sim.clearRecords();
  ASSERT_EQ(Start(true), 0);
  ASSERT_TRUE(sim.waitUntil([](const modsim::SimulatorStats& s) { return s.dacBlocksReceived >= 60; }, 10000));
  EXPECT_GT(Data().b.U32(blk::kDacReadIndex), 0u);
  EXPECT_EQ(Data().b.U32(blk::kDacRunning), 1u);
  ASSERT_EQ(Stop(true), 0);
  EXPECT_EQ(Data().b.U32(blk::kDacReadIndex), 0u);
  const auto blocks = sim.dacBlocks();
  ASSERT_GE(blocks.size(), 60u);
  const uint32_t words = Data().b.U16(blk::kDacWordsPerBlock);
  ASSERT_EQ(words, 500u);
  for (size_t k = 0; k < blocks.size(); ++k) {
    for (uint32_t w = 0; w < words; ++w) {
      const int16_t want = static_cast<int16_t>((k * words + w) * 3 + 1);
      ASSERT_EQ(static_cast<int16_t>(ReadU16(blocks[k].data() + 2 * w)), want) << "block " << k << " word " << w;
    }
  }
  UnmapRing(true);
}

// --- two processes ---

TEST_F(StreamFixture, OwnerLetsGoOfAPipeClientThatStopsReading) {
  PipePeer idle(Driver::Get().Names().pipePath);  // never reads
  ASSERT_GE(idle.fd, 0);
  // Progress notes are coalesced and cannot fill its pipe; information
  // blocks of 2080 bytes can: 400 of them are far more than the pipe holds.
  for (int i = 0; i < 400; ++i) {
    Block b;
    ASSERT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0);
  }
  EXPECT_TRUE(idle.HungUpByOwner(8000));  // once a write to it has stalled for 3 s
  Block b;
  EXPECT_EQ(LanxGetInfo_5716(kDev, 2000, b.p()), 0);
}

struct DacBacklogFixture : LoopbackTest {
  modsim::SimulatorConfig Config() override {
    modsim::SimulatorConfig c;
    c.dacBlockCapacity = 1u << 15;  // every block of the test, for read-back
    return c;
  }
};

// A module that stops taking DAC data leaves a block in flight when the stop
// has settled by its timer; the next start must not stage over it.
TEST_F(DacBacklogFixture, RestartWithABlockStillInFlightSendsWholeBlocks) {
  LinkTimings t = GetLinkTimings();
  t.stopSettleMs = 200;
  SetLinkTimings(t);
  ASSERT_EQ(Open(), 0);
  int16_t* dac = MapRing(true);
  ASSERT_NE(dac, nullptr);
  for (uint32_t i = 0; i < kRing; ++i) dac[i] = static_cast<int16_t>(i / 500);
  sim.setDacRate(1);  // the module all but stops reading: the socket fills
  sim.clearRecords();
  ASSERT_EQ(Start(true), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Stop(true), 0);
  for (uint32_t i = 0; i < kRing; ++i) dac[i] = static_cast<int16_t>(20000 + i / 500);
  ASSERT_EQ(Start(true), 0);
  sim.setDacRate(0);  // takes everything again
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto blocks = sim.dacBlocks();
        return !blocks.empty() && static_cast<int16_t>(ReadU16(blocks.back().data())) >= 20000 &&
               blocks.size() > 100;
      },
      10000));
  ASSERT_EQ(Stop(true), 0);
  UnmapRing(true);
  // Every block holds the samples of one start only.
  const auto blocks = sim.dacBlocks();
  ASSERT_LT(blocks.size(), size_t{1} << 15);
  for (size_t k = 0; k < blocks.size(); ++k) {
    const bool second = static_cast<int16_t>(ReadU16(blocks[k].data())) >= 20000;
    for (uint32_t w = 1; w < 500; ++w) {
      ASSERT_EQ(static_cast<int16_t>(ReadU16(blocks[k].data() + 2 * w)) >= 20000, second)
          << "block " << k << " word " << w;
    }
  }
}

TEST_F(StreamFixture, TwoProcessesReadIdenticalSamplesFromTheirOwnMappings) {
  testing::PeerProcess peer(g_namespace, "tcp");
  ASSERT_NO_FATAL_FAILURE(AttachPeer(peer));
  ASSERT_EQ(peer.Call("mapadc 3"), "0");
  const uint64_t n = 2000;
  sim.setPacketRate(10000);
  sim.setPacketLimit(n);
  ASSERT_EQ(Start(false), 0);
  // Both follow the stream while it runs.
  const std::string last = std::to_string(n * kWords) + " " + std::to_string(2 * n);
  ASSERT_TRUE(WaitFor([&] { return peer.Call("adcpos 3") == last; }, 20000)) << peer.Call("adcpos 3");
  ASSERT_TRUE(WaitFor([&] { return PacketCounter() == 2 * n; }, 5000));
  uint64_t hash = 1469598103934665603ull;
  for (uint32_t p = 0; p < n * kWords; ++p) {
    ASSERT_EQ(ring[p], Expected(p)) << p;
    hash = (hash ^ static_cast<uint16_t>(ring[p])) * 1099511628211ull;
  }
  EXPECT_EQ(peer.Call("ringhash 3 0 " + std::to_string(n * kWords)), std::to_string(hash));
  EXPECT_EQ(peer.Call("close 3"), "0");
  EXPECT_EQ(Stop(false), 0);
}

// Three attached processes follow a fast stream (one packet per read, so a
// progress note per packet at the owner): none is let go, and each has
// exactly the module's samples in its own mapping.
TEST_F(StreamFixture, AttachedProcessesFollowAFastStreamWithoutBeingDropped) {
  testing::PeerProcess a(g_namespace, "tcp"), b(g_namespace, "tcp"), c(g_namespace, "tcp");
  testing::PeerProcess* peers[] = {&a, &b, &c};
  for (testing::PeerProcess* p : peers) {
    AttachPeer(*p);
    ASSERT_EQ(p->Call("mapadc 3"), "0");
  }
  const uint64_t n = 200000;  // 48 M samples: 4.8 MB of progress notes per process, were they not coalesced
  sim.setPacketRate(0);  // as fast as the owner takes them
  sim.setPacketLimit(n);
  ASSERT_EQ(Start(false), 0);
  // Served while the stream runs.
  for (testing::PeerProcess* p : peers) EXPECT_EQ(p->Call("getinfo 3 3000"), "0");
  const uint32_t w = static_cast<uint32_t>((n * kWords) % kRing);
  const std::string last = std::to_string(w) + " " + std::to_string(2 * n);
  uint64_t hash = 1469598103934665603ull;  // the last ring-full, as the module sent it
  for (uint32_t p = 0; p < kRing; ++p) {
    const uint64_t sample = p < w ? n * kWords - w + p : n * kWords - w - kRing + p;
    hash = (hash ^ static_cast<uint16_t>(Expected(sample))) * 1099511628211ull;
  }
  for (testing::PeerProcess* p : peers) {
    ASSERT_TRUE(WaitFor([&] { return p->Call("adcpos 3") == last; }, 30000)) << p->Call("adcpos 3");
    EXPECT_EQ(p->Call("attachments"), "1");  // never let go
    EXPECT_EQ(p->Call("ringhash 3 0 " + std::to_string(kRing)), std::to_string(hash));
  }
  EXPECT_EQ(Stop(false), 0);
}

// A client that reads slowly (a process busy elsewhere, or descheduled) is
// not let go while a long stream runs: the owner keeps one progress note for
// it, the newest, instead of one per packet, and the last it reads tells the
// final position.
TEST_F(StreamFixture, SlowReaderKeepsOnlyTheNewestProgressNote) {
  PipePeer slow(Driver::Get().Names().pipePath);
  ASSERT_GE(slow.fd, 0);
  const uint64_t n = 400000;  // 9.6 MB of notes at one per packet
  sim.setPacketLimit(n);
  ASSERT_EQ(Start(false), 0);
  size_t received = 0;
  bool closed = false;
  auto readSome = [&](size_t most) {
    uint8_t buf[65536];
    const ssize_t got = recv(slow.fd, buf, std::min(most, sizeof buf), MSG_DONTWAIT);
    if (got == 0) closed = true;
    if (got > 0) {
      slow.pending.insert(slow.pending.end(), buf, buf + got);
      received += static_cast<size_t>(got);
    }
    return got > 0;
  };
  for (int i = 0; i < 300 && !closed && PacketCounter() != 2 * n; ++i) {
    readSome(16384);  // 16 KiB every 200 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(PacketCounter(), 2 * n);
  for (int idle = 0; idle < 20 && !closed;) {  // drain until 200 ms bring nothing
    if (readSome(65536)) {
      idle = 0;
    } else {
      ++idle;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_FALSE(closed);
  EXPECT_LT(received, n * 24 / 4);  // far fewer notes than packets
  uint64_t lastCounter = 0;
  for (size_t at = 0; at + kHeaderSize <= slow.pending.size();) {
    const size_t len = ReadU16(slow.pending.data() + at);
    ASSERT_GE(len, kHeaderSize);
    if (at + len > slow.pending.size()) break;
    if (slow.pending[at + 2] == NOTE_ADC_PROGRESS && ReadU32(slow.pending.data() + at + 4) == kDev) {
      lastCounter = ReadU64(slow.pending.data() + at + 16);
    }
    at += len;
  }
  EXPECT_EQ(lastCounter, 2 * n);
  EXPECT_EQ(Stop(false), 0);
}

}  // namespace
}  // namespace lanx
