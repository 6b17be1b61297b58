// The ring follower against a ring written here the way the driver writes it:
// whole packets at W, E advancing by 2 per packet, zero packets for a fill,
// E reset on a resynchronisation, and both back to 0 on a restart.
#include <gtest/gtest.h>

#include <vector>

#include "lanclient/StreamTracker.h"

namespace lanclient {
namespace {

constexpr std::uint32_t kRing = 1u << 17;
constexpr std::uint16_t kWords = 64;

struct Recorder : StreamSink {
  std::vector<std::int16_t> words;
  std::vector<StreamEvent> events;
  std::uint64_t skipped = 0;  // words an overrun lost
  void OnWords(std::uint64_t first, const std::int16_t* w, std::size_t n) override {
    EXPECT_EQ(first, words.size() + skipped);
    words.insert(words.end(), w, w + n);
  }
  void OnEvent(const StreamEvent& e) override {
    events.push_back(e);
    if (e.kind == StreamEvent::Kind::Overrun) skipped += e.words;
  }
};

// The driver's side: packets into the ring and the positions it publishes.
struct FakeDriver {
  std::vector<std::int16_t> ring = std::vector<std::int16_t>(kRing, 0);
  std::uint32_t w = 0;
  std::uint64_t e = 0;
  std::uint16_t change = 0;
  int next = 1;  // sample values, never 0
  std::vector<std::int16_t> sent;

  void Packet(bool zero = false) {
    for (int i = 0; i < kWords; ++i) {
      const std::int16_t v = zero ? 0 : static_cast<std::int16_t>(next++ % 30000 + 1);
      ring[w] = v;
      sent.push_back(v);
      w = (w + 1) % kRing;
    }
    e += 2;
  }
};

class StreamTrackerTest : public ::testing::Test {
 protected:
  void Begin() { tracker.Begin(d.w, d.e, d.change); }
  void Update() { tracker.Update(d.w, d.e, d.change, d.ring.data(), sink); }
  FakeDriver d;
  StreamTracker tracker{kRing, kWords};
  Recorder sink;
};

TEST_F(StreamTrackerTest, DeliversEverySampleInOrderAcrossTheRingsEnd) {
  d.w = kRing - 100;  // begins near the end, with packets straddling its end
  Begin();
  for (int round = 0; round < 50; ++round) {
    for (int p = 0; p < round % 4; ++p) d.Packet();
    Update();
  }
  EXPECT_EQ(sink.words, d.sent);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(tracker.DecidedUntil(), tracker.Position());
}

TEST_F(StreamTrackerTest, ZeroPacketsPublishedWithTheNextPacketAreAFill) {
  Begin();
  for (int p = 0; p < 3; ++p) d.Packet();
  Update();
  for (int p = 0; p < 5; ++p) d.Packet(true);
  d.Packet();  // the driver writes the fill and the packet behind it at once
  Update();
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].kind, StreamEvent::Kind::Gap);
  EXPECT_EQ(sink.events[0].word, 3u * kWords);
  EXPECT_EQ(sink.events[0].words, 5u * kWords);
  EXPECT_EQ(tracker.DecidedUntil(), 9u * kWords);
  EXPECT_EQ(sink.words, d.sent);  // the fill is delivered too: positions keep time
  // Zeros at the end of a step are the input's own, whatever follows.
  for (int p = 0; p < 2; ++p) d.Packet(true);
  Update();
  d.Packet();
  Update();
  EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(StreamTrackerTest, AZeroRunLongerThanAnyFillIsSignal) {
  StreamTracker big{1u << 20, kWords};
  std::vector<std::int16_t> ring(1u << 20, 0);
  big.Begin(0, 0, 0);
  big.Update(0, 0, 0, ring.data(), sink);
  // 101 packets of zeros, then signal: too long for the driver's fill.
  const std::uint32_t zeroWords = 101u * kWords;
  ring[zeroWords] = 5;
  big.Update(zeroWords + kWords, 2u * 102, 0, ring.data(), sink);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(big.DecidedUntil(), std::uint64_t{zeroWords} + kWords);
}

TEST_F(StreamTrackerTest, CounterJumpAndChangeCounterAreResynchronisations) {
  Begin();
  d.Packet();
  Update();
  d.Packet();
  d.e += 300;  // the counters jumped under the driver
  Update();
  EXPECT_TRUE(sink.events.empty());  // told once the stream is consistent again
  EXPECT_EQ(tracker.DecidedUntil(), 1u * kWords);
  d.Packet();
  Update();
  // The driver's way: the new E alone with the change counter, then the
  // packets after it with E one short.
  d.change++;
  d.e = 999;
  Update();
  d.Packet();
  d.Packet();
  d.e -= 1;
  Update();
  d.Packet();
  Update();
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].kind, StreamEvent::Kind::Resync);
  EXPECT_EQ(sink.events[0].word, 1u * kWords);
  EXPECT_EQ(sink.events[0].counterJump, 300);
  EXPECT_EQ(sink.events[1].kind, StreamEvent::Kind::Resync);
  EXPECT_EQ(sink.events[1].word, 3u * kWords);
  EXPECT_EQ(sink.events[1].counterJump, 999 - (3 * 2 + 300) - 1);
  EXPECT_EQ(sink.words, d.sent);
}

TEST_F(StreamTrackerTest, AJumpIsPlacedAtThePacketTheDriverFilledForIt) {
  Begin();
  d.Packet();
  Update();
  // One step: packets, then the driver's fill for the packet it dropped at the
  // jump, the next packet, and E reset to the jumped counter.
  d.Packet();
  d.Packet();
  d.Packet(true);
  d.Packet();
  d.e += 299;
  Update();
  d.Packet();
  Update();
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].kind, StreamEvent::Kind::Gap);
  EXPECT_EQ(sink.events[1].kind, StreamEvent::Kind::Resync);
  EXPECT_EQ(sink.events[1].word, 3u * kWords);
  EXPECT_EQ(sink.events[1].counterJump, 299);
}

TEST_F(StreamTrackerTest, ALappedRingCountsTheLostWordsAndKeepsTime) {
  StreamTracker big{1u << 18, kWords};
  std::vector<std::int16_t> ring(1u << 18, 7);
  big.Begin(0, 0, 0);
  // Six ring lengths written before the next look.
  const std::uint64_t packets = 6u * (1u << 18) / kWords;
  big.Update(0, 2 * packets, 0, ring.data(), sink);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].kind, StreamEvent::Kind::Overrun);
  EXPECT_EQ(sink.events[0].words + sink.words.size(), packets * kWords);
  EXPECT_EQ(big.Position(), packets * kWords);
  EXPECT_LE(sink.words.size(), (1u << 18) - StreamTracker::kWriteMargin);
}

TEST_F(StreamTrackerTest, ARestartFromZeroIsReportedAndFollowed) {
  Begin();
  for (int p = 0; p < 4; ++p) d.Packet();
  Update();
  d.w = 0;
  d.e = 0;
  d.Packet();
  d.Packet();
  Update();
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].kind, StreamEvent::Kind::Restart);
  EXPECT_EQ(sink.events[0].word, 4u * kWords);
  EXPECT_EQ(sink.words, d.sent);
}

}  // namespace
}  // namespace lanclient
