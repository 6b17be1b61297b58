// The ADC packet rules and the DAC batch staging, without sockets.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "adc_stream.h"
#include "byte_order.h"
#include "dac_stream.h"

namespace lanx {
namespace {

constexpr uint32_t kRing = 1048576;

// Packets whose samples are (tag << 8) | word index, with the given counters.
std::vector<uint8_t> Packets(const std::vector<uint64_t>& counters, uint16_t words, int tagBase = 1) {
  // Each packet is 1024 bytes with its counter at byte 1016, so more than 508 words would run into
  // the counter.
  std::vector<uint8_t> d(counters.size() * 1024, 0);
  for (size_t i = 0; i < counters.size(); ++i) {
    uint8_t* p = d.data() + i * 1024;
    // The tag follows the packet's place in the read, not its counter.
    for (uint16_t w = 0; w < words; ++w) WriteU16(p + 2 * w, static_cast<uint16_t>(((tagBase + i) << 8) | (w & 0xFF)));
    WriteU64(p + 1016, counters[i]);
  }
  return d;
}

struct AdcFixture : ::testing::Test {
  // Prefilled with -1, which differs from both a zero block and the tagged samples used here, so
  // untouched cells show up.
  std::vector<int16_t> ring = std::vector<int16_t>(kRing, -1);
  AdcStream s;
  AdcReadResult Feed(const std::vector<uint64_t>& counters, uint16_t words = 240, uint64_t published = 1,
                     int tag = 1) {
    const auto d = Packets(counters, words, tag);
    return s.OnRead(d.data(), static_cast<int>(counters.size()), words, ring.data(), kRing, published, 64);
  }
  bool Zero(uint32_t from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      if (ring[(from + i) % kRing] != 0) return false;
    }
    return true;
  }
  // The unsigned cast keeps the shift from spreading the sign: an untouched -1 reads as 255.
  int Tag(uint32_t at) { return static_cast<uint16_t>(ring[at]) >> 8; }
};

TEST_F(AdcFixture, CountersTwoApartAreWrittenBackToBack) {
  const AdcReadResult r = Feed({1, 3, 5, 7});
  EXPECT_TRUE(r.publish);
  EXPECT_FALSE(r.resynchronised);
  EXPECT_EQ(s.WriteIndex(), 4u * 240);
  EXPECT_EQ(s.Expected(), 8u);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Tag(p * 240), p + 1) << p;
  EXPECT_EQ(ring[960], -1);
}

TEST_F(AdcFixture, SmallGapAboveTheStartWindowIsFilledWithZeroBlocks) {
  s.SetPosition(1000, 100);
  // E is 101 once the packet counts; a counter of E + 5 fills zero blocks until E >= S.
  const AdcReadResult r = Feed({106});
  EXPECT_TRUE(r.publish);
  EXPECT_TRUE(Zero(1000, 3 * 240));  // E 101 -> 103 -> 105 -> 107
  EXPECT_EQ(Tag(1000 + 3 * 240), 1);
  EXPECT_EQ(s.WriteIndex(), 1000u + 4 * 240);
  EXPECT_EQ(s.Expected(), 107u);
}

TEST_F(AdcFixture, LargeJumpResynchronisesAndDropsTheRestOfTheRead) {
  s.SetPosition(500, 100);
  const AdcReadResult r = Feed({401, 403, 405});
  EXPECT_TRUE(r.resynchronised);
  EXPECT_FALSE(r.publish);
  // The first counter itself becomes the expected value while the write index stays, so none of
  // the three packets reaches the ring.
  EXPECT_EQ(s.Expected(), 401u);
  EXPECT_EQ(s.WriteIndex(), 500u);
  EXPECT_EQ(ring[500], -1);
  // The next packet is then one behind: one zero block, and the stream runs on.
  Feed({403}, 240, 1, 9);
  EXPECT_TRUE(Zero(500, 240));
  EXPECT_EQ(Tag(740), 9);
  EXPECT_EQ(s.Expected(), 404u);
}

TEST_F(AdcFixture, NoFillInsideTheStartWindowWhateverTheCounters) {
  // Outside the window, 400 against 13 would count as a gap; here the second packet follows
  // directly at 240.
  s.SetPosition(0, 10);
  Feed({40, 400});  // E once each packet counts: 11 and 13, both within the first 64
  EXPECT_EQ(Tag(0), 1);
  EXPECT_EQ(Tag(240), 2);
  EXPECT_EQ(s.WriteIndex(), 480u);
}

TEST_F(AdcFixture, CounterBehindTakesTheModulesValue) {
  s.SetPosition(0, 200);
  // 51 is behind 201, so the count moves back to 51 + 1, and the samples are still written at the
  // current position.
  Feed({51});
  EXPECT_EQ(s.Expected(), 52u);
  EXPECT_EQ(Tag(0), 1);
}

TEST_F(AdcFixture, WrapsAtTheRingEnd) {
  // 100 words fit before the end and the other 140 go to the start: word 99 fills the last cell,
  // word 100 cell 0.
  s.SetPosition(kRing - 100, 1);
  Feed({3});
  EXPECT_EQ(s.WriteIndex(), 140u);
  EXPECT_EQ(static_cast<uint16_t>(ring[kRing - 100]), (1u << 8) | 0);
  EXPECT_EQ(static_cast<uint16_t>(ring[kRing - 1]), (1u << 8) | 99);
  EXPECT_EQ(static_cast<uint16_t>(ring[0]), (1u << 8) | 100);
  EXPECT_EQ(static_cast<uint16_t>(ring[139]), (1u << 8) | 239);
  EXPECT_EQ(ring[140], -1);
}

TEST_F(AdcFixture, StaleEndPacketAtTheStartResetsThePositionAndPublishesNothing) {
  // The samples still carry tag 1; only the counter is zero.
  const AdcReadResult r = Feed({0}, 240, /*published=*/0);
  EXPECT_FALSE(r.publish);
  EXPECT_EQ(s.WriteIndex(), 0u);
  EXPECT_EQ(s.Expected(), 1u);
}

TEST(EndPacket, OnlyAllZeroPacketsEndTheStream) {
  std::vector<uint8_t> p(1024, 0);
  EXPECT_TRUE(IsEndPacket(p.data()));
  // One nonzero counter byte is enough, so zero samples under a running counter do not end the
  // stream.
  p[1016] = 1;
  EXPECT_FALSE(IsEndPacket(p.data()));
}

TEST(DacStreamStaging, BatchesOfTwoComeFromTheRingInOrderAndWrap) {
  std::vector<int16_t> ring(2048);
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int16_t>(i);
  DacStream d;
  d.SetReadIndex(1548);
  uint8_t out[1024];
  EXPECT_TRUE(d.Next(ring.data(), 2048, 500, 2, out));  // stages 1548..2047 and 0..499
  // The index moves by the whole batch at staging: 1548 + 1000 - 2048 = 500.
  EXPECT_EQ(d.ReadIndex(), 500u);
  EXPECT_EQ(ReadU16(out), 1548);
  EXPECT_EQ(ReadU16(out + 2 * 499), 2047);
  // The second block comes out of the staging, so no new batch is taken and the result is false.
  EXPECT_FALSE(d.Next(ring.data(), 2048, 500, 2, out));
  EXPECT_EQ(ReadU16(out), 0);
  EXPECT_EQ(ReadU16(out + 2 * 499), 499);
  EXPECT_TRUE(d.Next(ring.data(), 2048, 500, 2, out));
  EXPECT_EQ(ReadU16(out), 500);
  // Three calls staged two batches of two, so the counter is at 4 before the fourth block is
  // handed out.
  EXPECT_EQ(d.BlockCounter(), 4u);
  d.ResetPositions();
  EXPECT_EQ(d.ReadIndex(), 0u);
  EXPECT_EQ(d.BlockCounter(), 0u);
}

TEST(DacStreamStaging, BytesAfterTheSamplesKeepWhatTheStagingHeld) {
  std::vector<int16_t> ring(4096, 7);
  DacStream d;
  uint8_t out[1024];
  d.Next(ring.data(), 4096, 512, 1, out);  // fills all 1024 bytes
  for (auto& v : ring) v = 9;
  // Only 200 bytes are overwritten, so word 100 still holds the 7 of the first call; clearing the
  // staging in between would break this.
  d.Next(ring.data(), 4096, 100, 1, out);
  EXPECT_EQ(ReadU16(out + 2 * 99), 9);
  EXPECT_EQ(ReadU16(out + 2 * 100), 7);
}

}  // namespace
}  // namespace lanx
