// Packets as the driver sees them: counters, samples, gaps, jumps, end packet.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "modsim/ByteOrder.h"
#include "modsim/ModuleProtocol.h"
#include "modsim/PacketSignal.h"
#include "modsim/PacketStream.h"

namespace modsim {
namespace {

using Packet = std::array<std::uint8_t, kUnitBytes>;

// Fills the buffer with 0xEE before writeNext, so a byte the stream leaves unwritten shows up as
// non-zero wherever a test expects zero padding.
Packet next(PacketStream& s) {
  Packet p;
  p.fill(0xEE);
  s.writeNext(MutableBytes{p.data(), p.size()});
  return p;
}

std::uint64_t counterOf(const Packet& p) {
  return readU64(ConstBytes{p.data(), p.size()}, kPacketCounterOffset);
}

// Takes a word index, not a byte offset, hence the doubling. The cast restores the sign of the
// stored 16-bit word.
std::int16_t sampleOf(const Packet& p, std::size_t word) {
  return static_cast<std::int16_t>(readU16(ConstBytes{p.data(), p.size()}, 2 * word));
}

TEST(PacketStream, CountersAdvanceByTwoAndSamplesFollowTheSequence) {
  PacketStream s;
  s.start(240, 2);
  // 300 packets of 240 words make 72000 samples, enough to pass the 16-bit wrap: packet 273 starts
  // at 65520, so its word 16 must read 0 again.
  for (std::uint64_t n = 0; n < 300; ++n) {
    const Packet p = next(s);
    ASSERT_EQ(counterOf(p), 2 * n + 1) << n;
    for (std::size_t w = 0; w < 240; ++w)
      ASSERT_EQ(static_cast<std::uint16_t>(sampleOf(p, w)), (n * 240 + w) & 0xFFFF)
          << n << ' ' << w;
    // The 240 samples end at byte 480. From there to the counter the writer must clear the 0xEE
    // fill itself.
    for (std::size_t b = 480; b < kPacketCounterOffset; ++b)
      ASSERT_EQ(p[b], 0) << b;
  }
  EXPECT_EQ(s.packetsWritten(), 300u);
  // The last packet is n = 299, so its counter is 2 * 299 + 1 = 599.
  EXPECT_EQ(s.lastCounter(), 599u);

  // A restart counts from 1 again.
  s.start(240, 2);
  EXPECT_EQ(counterOf(next(s)), 1u);
}

TEST(PacketStream, GapLosesPacketsAndTheirSamples) {
  PacketStream s;
  s.start(100, 1);
  // Five packets are lost once ten have been sent.
  s.scheduleGap(5, 10);
  std::uint64_t expectedIndex = 0;
  for (int i = 0; i < 20; ++i) {
    // The packet after the gap has index 15, not 10: its counter is 31 and its first sample 1500.
    // Losing samples along with the counters is what sets a gap apart from a jump.
    if (i == 10)
      expectedIndex += 5;
    const Packet p = next(s);
    ASSERT_EQ(counterOf(p), 2 * expectedIndex + 1) << i;
    ASSERT_EQ(static_cast<std::uint16_t>(sampleOf(p, 0)), (expectedIndex * 100) & 0xFFFF) << i;
    ++expectedIndex;
  }
  const auto events = s.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, StreamEvent::Kind::Gap);
  // The event's index includes the lost packets, 10 sent plus 5 lost, and its counter is that of
  // the first packet after the gap.
  EXPECT_EQ(events[1].packetIndex, 15u);
  EXPECT_EQ(events[1].counter, 31u);
  EXPECT_EQ(events[1].amount, 5);
}

TEST(PacketStream, JumpOffsetsEveryLaterCounter) {
  PacketStream s;
  s.start(240, 1);
  s.scheduleJump(300, 40);
  s.scheduleJump(5); // due at once
  for (std::uint64_t n = 0; n < 60; ++n) {
    const Packet p = next(s);
    // Jumps add up. Packet 0 carries 1 + 5 = 6, packet 39 carries 79 + 5 = 84 and packet 40
    // carries 81 + 305 = 386.
    const std::uint64_t offset = 5 + (n >= 40 ? 300 : 0);
    ASSERT_EQ(counterOf(p), 2 * n + 1 + offset) << n;
    // A jump loses no samples.
    ASSERT_EQ(static_cast<std::uint16_t>(sampleOf(p, 0)), (n * 240) & 0xFFFF) << n;
  }
  // A fault scheduled past the end of a stream waits for the next one.
  s.scheduleJump(1000, 5);
  s.stop();
  s.start(240, 1);
  // The offset of 305 from the first stream is gone after the restart: counters begin at 1, and
  // packet 5 carries 11 + 1000 = 1011.
  for (std::uint64_t n = 0; n < 6; ++n)
    EXPECT_EQ(counterOf(next(s)), 2 * n + 1 + (n >= 5 ? 1000 : 0)) << n;
}

TEST(PacketStream, ApplyChangesTheWordsOfLaterPackets) {
  PacketStream s;
  s.start(240, 1);
  // Uses up samples 0 to 239, so the shortened packet that follows must begin at 240.
  next(s);
  s.apply(2, 1);
  const Packet p = next(s);
  EXPECT_EQ(sampleOf(p, 0), 240);
  EXPECT_EQ(sampleOf(p, 1), 241);
  // With two words per packet the third is padding: 0, neither sample 242 nor the 0xEE fill.
  EXPECT_EQ(sampleOf(p, 2), 0);
  EXPECT_EQ(counterOf(p), 3u);
  // A word count above the maximum is clamped rather than refused.
  s.apply(1000, 1);
  EXPECT_EQ(s.wordsPerPacket(), kAdcWordsMax);
}

TEST(PacketStream, EndPacketIsAllZero) {
  Packet p;
  // Starting from 0xFF shows that the end packet overwrites the whole unit, counter included.
  p.fill(0xFF);
  PacketStream::writeEndPacket(MutableBytes{p.data(), p.size()});
  for (std::uint8_t b : p)
    ASSERT_EQ(b, 0);
}

TEST(PacketSignal, SineIsInterleavedPerChannel) {
  SignalConfig sine;
  sine.kind = SignalKind::Sine;
  sine.amplitude = 1000;
  sine.periodSamples = 8;
  // Channel 0 starts at 0, channel 1 a quarter period ahead.
  EXPECT_EQ(signalSample(sine, 0, 2), 0);
  // The index counts interleaved samples: with two channels, index 1 is t = 0 on channel 1.
  EXPECT_EQ(signalSample(sine, 1, 2), 1000);
  EXPECT_EQ(signalSample(sine, 4, 2), 1000);   // t = 2, channel 0: quarter period
  EXPECT_EQ(signalSample(sine, 8, 2), 0);      // t = 4: half period
  EXPECT_EQ(signalSample(sine, 12, 2), -1000); // t = 6
  SignalConfig loud = sine;
  loud.amplitude = 1e6;
  // An amplitude beyond 16 bits clips at the largest code instead of wrapping round.
  EXPECT_EQ(signalSample(loud, 4, 2), 32767);
  SignalConfig constant;
  constant.kind = SignalKind::Constant;
  constant.constant = -5;
  // A constant signal gives the same value whatever the index and the channel count.
  EXPECT_EQ(signalSample(constant, 12345, 3), -5);
}

} // namespace
} // namespace modsim
