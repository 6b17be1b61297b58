// The simulator over real TCP on 127.0.0.1, with a plain client doing what the
// driver does: greeting, 1024-byte commands and replies, the ADC stream, DAC
// blocks, and every injected fault.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "LoopbackClient.h"
#include "modsim/ByteOrder.h"
#include "modsim/ModuleSimulator.h"
#include "modsim/PacketSignal.h"

namespace modsim {
namespace {

using test::auxCommand;
using test::Block;
using test::LoopbackClient;
using test::parameterCommand;
using test::statusCommand;
using test::Unit;

// Limit for a single wait. It is reached only when something fails to arrive, so a passing run
// does not spend this time.
constexpr int kWaitMs = 5000;

std::uint64_t counterOf(const Unit& u) {
  return readU64(ConstBytes{u.data(), u.size()}, kPacketCounterOffset);
}
// Takes a byte offset, so callers that mean sample w pass 2 * w.
std::uint16_t wordOf(const Unit& u, std::size_t offset) {
  return readU16(ConstBytes{u.data(), u.size()}, offset);
}
std::uint32_t u32Of(const Unit& u, std::size_t offset) {
  return readU32(ConstBytes{u.data(), u.size()}, offset);
}
// Tells the end packet from data. A counted packet cannot look like this even when its samples are
// zero, because counters start at 1.
bool allZero(const Unit& u) {
  for (std::uint8_t b : u)
    if (b != 0)
      return false;
  return true;
}

// Each test gets its own simulator and three unconnected clients. The usual order is start(),
// connectAll(), then commands through exchange(), with the ADC packets read from the data client.
class SimulatorLoopback : public ::testing::Test {
 protected:
  void start(const SimulatorConfig& config = SimulatorConfig{}) {
    ASSERT_EQ(sim.start(config), SimStatus::Ok);
    // basePort() has to report the port really in use, since the clients connect to it.
    ASSERT_NE(sim.basePort(), 0);
  }

  // Connects the three channels in the driver's order and eats the greetings.
  void connectAll() {
    // The order must match the values of Channel, because the loop index is cast to it.
    LoopbackClient* clients[] = {&cmd, &data, &dac};
    for (int i = 0; i < kChannelCount; ++i) {
      ASSERT_TRUE(clients[i]->connect(sim.port(static_cast<Channel>(i)))) << i;
      ASSERT_TRUE(clients[i]->readGreeting(kWaitMs).has_value()) << i;
    }
    // A received greeting does not show that the statistics are up to date, so wait for them too.
    // Tests can then use the other channels and the counts without a race.
    ASSERT_TRUE(sim.waitUntil(
        [](const SimulatorStats& s) { return s.connected[0] && s.connected[1] && s.connected[2]; },
        kWaitMs));
  }

  // Sends one command and waits for its reply. A missing reply is recorded as a failure, and a
  // zeroed unit is returned so the caller can still read fields from it.
  Unit exchange(const Block& block) {
    EXPECT_TRUE(cmd.sendCommand(block));
    auto reply = cmd.readUnit(kWaitMs);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Unit{});
  }

  // Reads data units until the all-zero end packet; the number of data
  // packets before it, or -1 when it does not come.
  int readUntilEndPacket(std::uint64_t* lastCounter, int maxUnits = 200000) {
    // The bound ends the loop when a stream never stops. *lastCounter is written only for data
    // packets, so it keeps the caller's value when the end packet comes first.
    for (int n = 0; n < maxUnits; ++n) {
      auto unit = data.readUnit(kWaitMs);
      if (!unit)
        return -1;
      // n counts the units read before this one, so the end packet itself is not included.
      if (allZero(*unit))
        return n;
      *lastCounter = counterOf(*unit);
    }
    return -1;
  }

  ModuleSimulator sim;
  LoopbackClient cmd, data, dac;
};

TEST_F(SimulatorLoopback, ListensOnThreeConsecutivePortsAndGreetsOnEach) {
  SimulatorConfig config;
  // Differs from the default of 16, which the end of this test sees after a restart without the
  // setting.
  config.greetingLength = 40;
  start(config);
  const std::uint16_t base = sim.basePort();
  EXPECT_EQ(sim.port(Channel::Data), base + 1);
  EXPECT_EQ(sim.port(Channel::Dac), base + 2);
  LoopbackClient* clients[] = {&cmd, &data, &dac};
  for (int i = 0; i < kChannelCount; ++i) {
    // Uses base + i instead of port(), so the listeners themselves are shown to be on consecutive
    // ports.
    ASSERT_TRUE(clients[i]->connect(static_cast<std::uint16_t>(base + i)));
    auto greeting = clients[i]->readGreeting(kWaitMs);
    ASSERT_TRUE(greeting.has_value());
    EXPECT_EQ(greeting->size(), 40u);
  }

  // A second simulator on the same base port cannot listen.
  ModuleSimulator other;
  SimulatorConfig same;
  same.basePort = base;
  EXPECT_EQ(other.start(same), SimStatus::BindFailed);
  // The third channel would need port 65536. This is refused as an argument, unlike the busy port
  // above, which fails only when binding.
  same.basePort = 65534;
  EXPECT_EQ(other.start(same), SimStatus::BadArgument);

  sim.stop();
  EXPECT_FALSE(sim.running());
  // Controls on a stopped simulator report NotRunning.
  EXPECT_EQ(sim.setSilent(true), SimStatus::NotRunning);
  // Stopping also closes connections that clients still hold open.
  EXPECT_TRUE(cmd.waitClosed(kWaitMs));

  // The same object starts again.
  ASSERT_EQ(sim.start(SimulatorConfig{}), SimStatus::Ok);
  ASSERT_TRUE(cmd.connect(sim.basePort()));
  // A missing greeting becomes an empty vector of size 0 and fails the comparison.
  EXPECT_EQ(cmd.readGreeting(kWaitMs).value_or(std::vector<std::uint8_t>{}).size(), 16u);
}

TEST_F(SimulatorLoopback, ZeroLengthGreetingGoesStraightToCommands) {
  SimulatorConfig config;
  config.greetingLength = 0;
  start(config);
  ASSERT_TRUE(cmd.connect(sim.basePort()));
  auto greeting = cmd.readGreeting(kWaitMs);
  // A greeting of length 0 is a present but empty value; no value at all would mean that none
  // arrived.
  ASSERT_TRUE(greeting.has_value());
  EXPECT_TRUE(greeting->empty());
  // The first bytes after the greeting must already belong to the reply. A stray greeting byte
  // would shift the device type.
  EXPECT_EQ(u32Of(exchange(statusCommand()), field::kDeviceType), 19u);
}

TEST_F(SimulatorLoopback, AnswersStatusAndParameterCommands) {
  start();
  connectAll();
  const Unit status = exchange(statusCommand());
  // With a default configuration the reply carries the default identity: type 19, serial 310042,
  // two ADC channels, two units and model QM310.
  EXPECT_EQ(wordOf(status, 0), kStatusOk);
  EXPECT_EQ(u32Of(status, field::kDeviceType), 19u);
  EXPECT_EQ(u32Of(status, field::kSerial), 310042u);
  EXPECT_EQ(wordOf(status, field::kAdcChannelCount), 2);
  EXPECT_EQ(wordOf(status, field::kUnitCount), 2);
  // Reads up to the first zero byte, so the name has to be terminated inside its field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(status.data() + field::kModelName)), "QM310");

  const Unit params = exchange(parameterCommand(kActionNone, kActionNone, 120));
  EXPECT_EQ(wordOf(params, 0), kStatusOk);
  // The reply returns the word count that the command set, which shows the parameters were taken
  // over.
  EXPECT_EQ(wordOf(params, field::kAdcWordsPerPacket), 120);

  // Two commands in one write are answered in order.
  Unit two[2]{};
  const Block first = parameterCommand(kActionNone, kActionNone, 130);
  const Block second = parameterCommand(kActionNone, kActionNone, 140);
  // The units start zeroed and the commands are copied to their front, so the rest of each unit
  // stays zero as the module expects.
  std::memcpy(two[0].data(), first.data(), first.size());
  std::memcpy(two[1].data(), second.data(), second.size());
  // Both units go out in one write of 2048 bytes. TCP keeps no message borders, so the simulator
  // has to cut the bytes into units itself.
  ASSERT_TRUE(cmd.send(two[0].data(), 2 * kUnitBytes));
  EXPECT_EQ(wordOf(cmd.readUnit(kWaitMs).value_or(Unit{}), field::kAdcWordsPerPacket), 130);
  EXPECT_EQ(wordOf(cmd.readUnit(kWaitMs).value_or(Unit{}), field::kAdcWordsPerPacket), 140);

  // What arrived is kept for the test, with the tail check.
  Unit dirty{};
  // One non-zero byte in an otherwise zero unit. It is answered like the others, but its record
  // must say that the tail was not zero.
  dirty[700] = 1;
  ASSERT_TRUE(cmd.send(dirty.data(), dirty.size()));
  ASSERT_TRUE(cmd.readUnit(kWaitMs).has_value());
  const auto received = sim.commands();
  // One status command, three parameter commands and the dirty unit, in order of arrival, which
  // makes the dirty one index 4.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[0].code, kCmdStatus);
  EXPECT_EQ(received[1].code, kCmdSetParameters);
  EXPECT_EQ(wordOf(received[1].unit, field::kAdcWordsPerPacket), 120);
  EXPECT_TRUE(received[1].tailZero);
  EXPECT_FALSE(received[4].tailZero);
  EXPECT_EQ(sim.commandsWithCode(kCmdSetParameters).size(), 3u);
  EXPECT_EQ(sim.moduleState().parameterCommands, 3u);
}

TEST_F(SimulatorLoopback, StreamsCountedPacketsAndEndsWithAZeroPacket) {
  start();
  connectAll();
  ASSERT_EQ(wordOf(exchange(parameterCommand(kActionStart, kActionNone, 240)), 0), kStatusOk);
  // 500 packets of 240 words pass the 16-bit wrap: sample 65536 is word 16 of packet 273 and reads
  // 0.
  for (std::uint64_t n = 0; n < 500; ++n) {
    auto packet = data.readUnit(kWaitMs);
    ASSERT_TRUE(packet.has_value()) << n;
    ASSERT_EQ(counterOf(*packet), 2 * n + 1) << n;
    ASSERT_EQ(wordOf(*packet, 0), (n * 240) & 0xFFFF) << n;
    // Checks the last word as well as the first, so a packet with the right start but the wrong
    // length fails.
    ASSERT_EQ(wordOf(*packet, 2 * 239), (n * 240 + 239) & 0xFFFF) << n;
  }
  EXPECT_TRUE(sim.stats().adcRunning);

  // Stop: the reply, then whatever was queued, then the end packet.
  ASSERT_EQ(wordOf(exchange(parameterCommand(kActionStop, kActionStop)), 0), kStatusOk);
  // 999 is the counter of the 500th packet read above, 2 * 499 + 1. If nothing was queued before
  // the end packet, it stays and the checks below still hold.
  std::uint64_t last = 999;
  const int before = readUntilEndPacket(&last);
  ASSERT_GE(before, 0);
  EXPECT_EQ(last % 2, 1u);
  // Nothing may follow the end packet.
  EXPECT_TRUE(data.quietFor(100));
  // The packet can reach the client before the simulator has counted it, so wait for the count
  // before taking the statistics.
  ASSERT_TRUE(
      sim.waitUntil([](const SimulatorStats& s) { return s.endPacketsSent == 1; }, kWaitMs));
  const SimulatorStats s = sim.stats();
  EXPECT_FALSE(s.adcRunning);
  EXPECT_EQ(s.lastCounter, last);
  // Counters are odd and start at 1, so the number of packets is (last + 1) / 2: 999 means 500.
  EXPECT_EQ(s.streamPackets, (last + 1) / 2);

  // A new start counts from 1 again.
  exchange(parameterCommand(kActionStart, kActionNone, 240));
  auto first = data.readUnit(kWaitMs);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(counterOf(*first), 1u);
}

TEST_F(SimulatorLoopback, PacketLimitAndApplyWhileRunning) {
  SimulatorConfig config;
  config.packetLimit = 50;
  start(config);
  connectAll();
  exchange(parameterCommand(kActionStart, kActionNone, 240));
  for (int n = 0; n < 50; ++n)
    ASSERT_TRUE(data.readUnit(kWaitMs).has_value()) << n;
  EXPECT_TRUE(data.quietFor(100)); // the limit holds the stream
  // Raising the limit from 50 to 60 lets exactly ten more packets out. They may start before the
  // apply command arrives, so the loop checks counters and not the length of each packet.
  ASSERT_EQ(sim.setPacketLimit(60), SimStatus::Ok);
  exchange(parameterCommand(kActionApply, kActionNone, 10));
  std::uint64_t counter = 0;
  for (int n = 0; n < 10; ++n) {
    auto packet = data.readUnit(kWaitMs);
    ASSERT_TRUE(packet.has_value());
    counter = counterOf(*packet);
  }
  // The count continues across the hold and the change of size: packet 60 carries 2 * 59 + 1 =
  // 119.
  EXPECT_EQ(counter, 119u);
  EXPECT_EQ(sim.stats().wordsPerPacket, 10);
  exchange(parameterCommand(kActionStop, kActionNone));
  std::uint64_t last = 0;
  // The limit was reached and its 60 packets read, so the end packet comes first.
  EXPECT_EQ(readUntilEndPacket(&last), 0);
}

TEST_F(SimulatorLoopback, CounterGapAndJumpReachTheWire) {
  SimulatorConfig config;
  config.packetLimit = 100;
  start(config);
  connectAll();
  // Faults set before the start apply to the coming stream. Both positions count packets sent, not
  // packets lost.
  ASSERT_EQ(sim.injectCounterGap(5, 50), SimStatus::Ok);
  ASSERT_EQ(sim.injectCounterJump(300, 80), SimStatus::Ok);
  exchange(parameterCommand(kActionStart, kActionNone, 240));
  std::uint64_t index = 0;
  for (int n = 0; n < 100; ++n) {
    // Packet 50 on the wire has index 55: its counter is 111 and its first word 55 * 240 = 13200.
    if (n == 50)
      index += 5;
    auto packet = data.readUnit(kWaitMs);
    ASSERT_TRUE(packet.has_value()) << n;
    // The jump moves only the counter; the samples keep following index. At n = 80 the index is
    // 85, so the counter is 171 + 300 = 471.
    const std::uint64_t jump = n >= 80 ? 300 : 0;
    ASSERT_EQ(counterOf(*packet), 2 * index + 1 + jump) << n;
    ASSERT_EQ(wordOf(*packet, 0), (index * 240) & 0xFFFF) << n;
    ++index;
  }
  const auto events = sim.streamEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, StreamEvent::Kind::Gap);
  // An event holds the counter of the first packet it affects, so the jump's value includes both
  // the five lost packets and the offset.
  EXPECT_EQ(events[1].counter, 2 * 55 + 1u);
  EXPECT_EQ(events[2].kind, StreamEvent::Kind::Jump);
  EXPECT_EQ(events[2].counter, 2 * 85 + 1 + 300u);
}

TEST_F(SimulatorLoopback, RateLimitHoldsThePace) {
  SimulatorConfig config;
  config.packetsPerSecond = 100;
  start(config);
  connectAll();
  // Taken before the start command, so the measured time covers the whole stream and errs only
  // towards too long.
  const auto t0 = std::chrono::steady_clock::now();
  exchange(parameterCommand(kActionStart, kActionNone, 240));
  constexpr int kPackets = 30;
  for (int n = 0; n < kPackets; ++n)
    ASSERT_TRUE(data.readUnit(kWaitMs).has_value()) << n;
  // At 100 packets per second the 30 packets need at least 0.29 s: 100 * 0.29 + 1 = 30.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Paced: never more than the rate allows over the time that passed (the
  // bound only gets looser on a slow machine).
  EXPECT_LE(kPackets, static_cast<int>(100 * elapsed) + 1);
}

TEST_F(SimulatorLoopback, OversizeGreetingOnTheCommandChannel) {
  start();
  // Set before the clients connect, because the greeting goes out on connecting. The mask limits
  // it to the command channel; the data channel below still sends 16 bytes.
  ASSERT_EQ(sim.setGreetingLength(kOversizeGreeting, channelBit(Channel::Command)), SimStatus::Ok);
  ASSERT_TRUE(cmd.connect(sim.port(Channel::Command)));
  auto greeting = cmd.readGreeting(kWaitMs);
  ASSERT_TRUE(greeting.has_value());
  EXPECT_EQ(greeting->size(), 3000u);
  ASSERT_TRUE(data.connect(sim.port(Channel::Data)));
  EXPECT_EQ(data.readGreeting(kWaitMs).value_or(std::vector<std::uint8_t>(1)).size(), 16u);
}

TEST_F(SimulatorLoopback, WrongDeviceTypeIsReported) {
  start();
  connectAll();
  // Changed while the host is connected: the next status reply must show it without a new
  // connection.
  ASSERT_EQ(sim.setDeviceType(7), SimStatus::Ok);
  EXPECT_EQ(u32Of(exchange(statusCommand()), field::kDeviceType), 7u);
  EXPECT_EQ(sim.moduleState().deviceType, 7u);
}

TEST_F(SimulatorLoopback, SilenceWithholdsRepliesAndGreetings) {
  start();
  connectAll();
  ASSERT_EQ(sim.setSilent(true), SimStatus::Ok);
  ASSERT_TRUE(cmd.sendCommand(statusCommand()));
  // Quiet alone could also mean a slow reply. The count of withheld replies below shows that the
  // command was received and left unanswered on purpose.
  EXPECT_TRUE(cmd.quietFor(200));
  EXPECT_TRUE(
      sim.waitUntil([](const SimulatorStats& s) { return s.repliesWithheld == 1; }, kWaitMs));
  LoopbackClient late;
  // Silence does not stop connections from being accepted; only the greeting stays away.
  ASSERT_TRUE(late.connect(sim.port(Channel::Dac)));
  EXPECT_TRUE(late.quietFor(200));

  ASSERT_EQ(sim.setSilent(false), SimStatus::Ok);
  // The old command connection is still usable once the silence ends.
  EXPECT_EQ(u32Of(exchange(statusCommand()), field::kDeviceType), 19u);
}

TEST_F(SimulatorLoopback, DroppedConnectionsCloseAndStopTheStream) {
  start();
  connectAll();
  exchange(parameterCommand(kActionStart, kActionNone));
  // One packet in hand proves that the stream was running before the drop.
  ASSERT_TRUE(data.readUnit(kWaitMs).has_value());
  ASSERT_EQ(sim.dropConnections(), SimStatus::Ok);
  EXPECT_TRUE(cmd.waitClosed(kWaitMs));
  EXPECT_TRUE(data.waitClosed(kWaitMs));
  EXPECT_TRUE(dac.waitClosed(kWaitMs));
  SimulatorStats s = sim.stats();
  EXPECT_FALSE(s.adcRunning);
  EXPECT_FALSE(s.connected[0] || s.connected[1] || s.connected[2]);

  // The module takes the host back.
  connectAll();
  // accepted counts connections since the start and is not reset by a drop: one before it and one
  // after.
  EXPECT_EQ(sim.stats().accepted[0], 2u);
  EXPECT_EQ(wordOf(exchange(statusCommand()), 0), kStatusOk);

  // Dropping one channel leaves the others.
  ASSERT_EQ(sim.dropConnections(channelBit(Channel::Dac)), SimStatus::Ok);
  // Only the DAC client loses its connection; the command channel still answers afterwards.
  EXPECT_TRUE(dac.waitClosed(kWaitMs));
  EXPECT_EQ(wordOf(exchange(statusCommand()), 0), kStatusOk);
}

TEST_F(SimulatorLoopback, HostGoingAwayStopsTheStream) {
  start();
  connectAll();
  exchange(parameterCommand(kActionStart, kActionNone));
  ASSERT_TRUE(data.readUnit(kWaitMs).has_value());
  // Closing the command connection is enough to stop the ADC stream, although the data connection
  // stays open.
  cmd.close();
  EXPECT_TRUE(sim.waitUntil([](const SimulatorStats& s) { return !s.adcRunning; }, kWaitMs));

  // A newer connection on a channel supersedes the old one.
  LoopbackClient newer;
  // A channel serves one client at a time, so the older one is closed as soon as the newer one is
  // taken.
  ASSERT_TRUE(newer.connect(sim.port(Channel::Data)));
  EXPECT_TRUE(data.waitClosed(kWaitMs));
}

TEST_F(SimulatorLoopback, RefusedConnectionsCloseAtOnce) {
  start();
  ASSERT_EQ(sim.setRefuseConnections(true), SimStatus::Ok);
  // The connect itself succeeds. A refusal here means that the module takes the connection and
  // closes it without a greeting.
  ASSERT_TRUE(cmd.connect(sim.basePort()));
  EXPECT_TRUE(cmd.waitClosed(kWaitMs));
  ASSERT_EQ(sim.setRefuseConnections(false), SimStatus::Ok);
  ASSERT_TRUE(cmd.connect(sim.basePort()));
  EXPECT_TRUE(cmd.readGreeting(kWaitMs).has_value());
}

TEST_F(SimulatorLoopback, SlowRepliesKeepTheirOrder) {
  start();
  connectAll();
  // Long against the 150 ms of quiet checked below, so an undelayed reply would be caught.
  ASSERT_EQ(sim.setReplyDelay(400), SimStatus::Ok);
  ASSERT_TRUE(cmd.sendCommand(parameterCommand(kActionNone, kActionNone, 50)));
  ASSERT_TRUE(cmd.sendCommand(parameterCommand(kActionNone, kActionNone, 60)));
  EXPECT_TRUE(cmd.quietFor(150));
  // The two word counts, 50 and 60, show which command each reply belongs to.
  EXPECT_EQ(wordOf(cmd.readUnit(kWaitMs).value_or(Unit{}), field::kAdcWordsPerPacket), 50);
  EXPECT_EQ(wordOf(cmd.readUnit(kWaitMs).value_or(Unit{}), field::kAdcWordsPerPacket), 60);
}

TEST_F(SimulatorLoopback, RefusedCommandAndMissingEndPacket) {
  start();
  connectAll();
  ASSERT_EQ(sim.refuseNextCommands(1), SimStatus::Ok);
  EXPECT_EQ(wordOf(exchange(parameterCommand(kActionStart, kActionNone)), 0), kStatusRefused);
  // A refused start is answered but has no effect: no stream may run afterwards.
  EXPECT_FALSE(sim.stats().adcRunning);

  ASSERT_EQ(sim.setEndPacketEnabled(false), SimStatus::Ok);
  exchange(parameterCommand(kActionStop, kActionNone));
  // The stop is still answered on the command channel, but with end packets disabled the data
  // channel stays quiet.
  EXPECT_TRUE(data.quietFor(200));
  EXPECT_EQ(sim.stats().endPacketsSent, 0u);
}

TEST_F(SimulatorLoopback, ConsumesDacBlocks) {
  start();
  connectAll();
  Unit early{};
  // Marks a block sent before the DAC is started. Such a block is still received and kept, and is
  // counted separately as one that came while stopped.
  early[0] = 0x42;
  ASSERT_TRUE(dac.send(early.data(), early.size()));
  EXPECT_EQ(wordOf(exchange(parameterCommand(kActionNone, kActionStart)), 0), kStatusOk);
  EXPECT_TRUE(sim.stats().dacRunning);
  std::vector<Unit> sent(3);
  for (std::size_t b = 0; b < sent.size(); ++b) {
    // The words run on across the blocks, block 1 from 500 and block 2 from 1000, so swapped or
    // mixed blocks are noticed. The last 24 bytes of each unit stay zero.
    for (std::size_t w = 0; w < 500; ++w)
      writeU16(MutableBytes{sent[b].data(), sent[b].size()}, 2 * w,
               static_cast<std::uint16_t>(b * 500 + w));
  }
  // Split across writes: the module assembles whole 1024-byte blocks.
  ASSERT_TRUE(dac.send(sent[0].data(), 700));
  // The missing 324 bytes complete the 1024; neither part may be taken for a block by itself.
  ASSERT_TRUE(dac.send(sent[0].data() + 700, 324));
  ASSERT_TRUE(dac.send(sent[1].data(), kUnitBytes));
  ASSERT_TRUE(dac.send(sent[2].data(), kUnitBytes));
  ASSERT_TRUE(
      sim.waitUntil([](const SimulatorStats& s) { return s.dacBlocksReceived == 4; }, kWaitMs));
  const auto blocks = sim.dacBlocks();
  // The early block comes first, so sent[b] is found at index b + 1.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0][0], 0x42);
  for (std::size_t b = 0; b < sent.size(); ++b)
    EXPECT_EQ(blocks[b + 1], sent[b]) << b;
  EXPECT_EQ(sim.stats().dacBlocksWhileStopped, 1u);
  exchange(parameterCommand(kActionNone, kActionStop));
  EXPECT_FALSE(sim.stats().dacRunning);
}

TEST_F(SimulatorLoopback, DacRateHoldsBlocksBack) {
  SimulatorConfig config;
  config.dacBlocksPerSecond = 200;
  // The module's pace counts from its start, so the test's clock must start first.
  const auto t0 = std::chrono::steady_clock::now();
  start(config);
  connectAll();
  constexpr int kBlocks = 60; // more than the module holds before it stops reading
  for (int b = 0; b < kBlocks; ++b) {
    Unit block{};
    // Each block carries its number, so the loop below can check that none is lost, repeated or
    // out of order after being held back.
    writeU32(MutableBytes{block.data(), block.size()}, 0, static_cast<std::uint32_t>(b));
    ASSERT_TRUE(dac.send(block.data(), block.size()));
  }
  ASSERT_TRUE(sim.waitUntil([](const SimulatorStats& s) { return s.dacBlocksReceived == kBlocks; },
                            kWaitMs));
  // At 200 blocks per second the 60 blocks need at least 0.295 s, as 200 * 0.295 + 1 = 60.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LE(kBlocks, static_cast<int>(200 * elapsed) + 1);
  const auto blocks = sim.dacBlocks();
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kBlocks));
  for (int b = 0; b < kBlocks; ++b)
    EXPECT_EQ(readU32(ConstBytes{blocks[b].data(), kUnitBytes}, 0), static_cast<std::uint32_t>(b));
  // Back to full speed.
  ASSERT_EQ(sim.setDacRate(0), SimStatus::Ok);
  Unit last{};
  ASSERT_TRUE(dac.send(last.data(), last.size()));
  // The count goes on from the 60 blocks already received; changing the rate does not reset it.
  EXPECT_TRUE(sim.waitUntil(
      [](const SimulatorStats& s) { return s.dacBlocksReceived == kBlocks + 1; }, kWaitMs));
}

TEST_F(SimulatorLoopback, AuxiliaryCommandsAndDigitalIo) {
  start();
  connectAll();
  const std::vector<std::uint8_t> text{'p', 'i', 'n', 'g'};
  // Auxiliary replies carry a byte count at offset 4 and their data from offset 8. For a write the
  // count is the number of bytes taken.
  EXPECT_EQ(u32Of(exchange(auxCommand(kCmdUartWrite, 4, text)), 4), 4u);
  ASSERT_EQ(sim.pushUartInput({'!', '?'}), SimStatus::Ok);
  const Unit read = exchange(auxCommand(kCmdUartRead, 504));
  // The read asks for up to 504 bytes and gets the six available: the four written by the host,
  // which come back as input, followed by the two pushed here.
  ASSERT_EQ(u32Of(read, 4), 6u);
  EXPECT_EQ(std::memcmp(read.data() + 8, "ping!?", 6), 0);
  // Holds only what the host wrote; the pushed bytes do not appear in it.
  EXPECT_EQ(sim.uartWritten(), text);
  EXPECT_EQ(sim.stats().uartBytesWritten, 4u);

  ASSERT_EQ(sim.overrideNextAuxCount(600), SimStatus::Ok);
  // 600 is more than the 504 requested. The override lets a test show a host a count that does not
  // fit its request.
  EXPECT_EQ(u32Of(exchange(auxCommand(kCmdUartRead, 504)), 4), 600u);

  ASSERT_EQ(sim.setDigitalInputs(0x81), SimStatus::Ok);
  Block inputs{};
  // The command code is the first byte of the block; the remaining bytes stay zero.
  inputs[0] = kCmdReadInputs;
  EXPECT_EQ(u32Of(exchange(inputs), field::kDigitalInputs), 0x81u);
  Block outputs{};
  outputs[0] = kCmdWriteOutputs;
  writeU32(MutableBytes{outputs.data(), outputs.size()}, field::kDigitalOutputs, 0x18);
  // The reply returns the new output state, and the module state below must agree with it.
  EXPECT_EQ(u32Of(exchange(outputs), field::kDigitalOutputs), 0x18u);
  EXPECT_EQ(sim.moduleState().digitalOutputs, 0x18u);
}

} // namespace
} // namespace modsim
