/*
 * Checks the message framing between processes in memory, without a pipe or socket. Frame builds
 * raw byte sequences with chosen header fields, which the assembler tests feed in pieces and
 * compare with what the callback receives. The builder test takes the opposite direction and holds
 * finished messages against the length tables and fixed byte positions. The last test feeds seeded
 * random streams and checks only rules that must hold for any input.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ipc_message.h"

namespace lanx {
namespace {

// The length field is written as given, but the buffer never has fewer than four bytes, so lengths
// of 0 to 3 can be tested too. Body bytes follow their index modulo 256, so byte 300 holds 44 and
// a shifted or lost byte shows in a comparison.
std::vector<uint8_t> Frame(uint16_t length, uint8_t type, uint8_t cls, uint32_t device) {
  std::vector<uint8_t> f(length >= 4 ? length : 4, 0);
  WriteU16(f.data(), length);
  f[2] = type;
  f[3] = cls;
  if (f.size() >= 8) WriteU32(f.data() + 4, device);
  for (size_t i = 8; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i);
  return f;
}

TEST(FrameAssembler, ReassemblesSplitAndMergedWrites) {
  std::vector<uint8_t> stream;
  const std::vector<std::vector<uint8_t>> frames = {
      Frame(28, NOTE_STATE, 1, 3), Frame(2080, NOTE_INFO, 1, 137), Frame(8, NOTE_SNAPSHOT_END, 1, 0),
      Frame(12, REQ_OPEN, 1, 5)};
  for (const auto& f : frames) stream.insert(stream.end(), f.begin(), f.end());

  // The stream is 28 + 2080 + 8 + 12 = 2128 bytes. Pieces of 1 cut even the length field in two;
  // 2100 stops 8 bytes short of the second frame's end, so the next 28 bytes complete three frames
  // in one call.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{2100}, stream.size()}) {
    FrameAssembler a(kMaxFromOwner);
    std::vector<Message> got;
    for (size_t off = 0; off < stream.size(); off += chunk) {
      const size_t n = std::min(chunk, stream.size() - off);
      ASSERT_TRUE(a.Feed(stream.data() + off, n, [&](Message&& m) { got.push_back(std::move(m)); }));
    }
    ASSERT_EQ(got.size(), frames.size()) << "chunk " << chunk;
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(got[i].bytes, frames[i]) << i;
    EXPECT_EQ(a.Buffered(), 0u);
  }
}

TEST(FrameAssembler, LengthsOutsideTheLimitsEndTheConnection) {
  struct Case {
    uint16_t length;
    size_t limit;
    bool ok;
  };
  const Case cases[] = {{4, kMaxFromOwner, false}, {7, kMaxFromOwner, false}, {8, kMaxFromOwner, true},
                        {3000, kMaxFromOwner, false}, {2080, kMaxFromOwner, true},
                        {2080, kMaxToOwner, false}, {2060, kMaxToOwner, true}, {2061, kMaxToOwner, false},
                        {0, kMaxToOwner, false}};
  for (const Case& c : cases) {
    FrameAssembler a(c.limit);
    const std::vector<uint8_t> f = Frame(c.length, 3, 1, 0);
    int delivered = 0;
    // A bad length is fed as its two bytes alone, so the refusal has to come from the length field
    // without waiting for the rest of the frame.
    const bool ok = a.Feed(f.data(), c.ok ? c.length : 2, [&](Message&&) { ++delivered; });
    EXPECT_EQ(ok, c.ok) << c.length << " limit " << c.limit;
    EXPECT_EQ(delivered, c.ok ? 1 : 0);
  }
}

TEST(IpcMessage, BuildersMatchTheWireLengths) {
  DeviceInfoBlock info{};
  const uint32_t stamps[4] = {1, 2, 3, 4};
  const uint8_t reply[512] = {};
  const Message all[] = {MakeState(1, 4, WireAddress{}), MakeInfo(1, info, stamps, 9),
                         MakeAdcProgress(1, 5, 6), MakeDacProgress(1, 7), MakeReply(1, reply, 77),
                         MakeSnapshotEnd(), MakeCompletion(REQ_OPEN, 1, 0x800, 77),
                         MakeIoCompletion(REQ_GET_INPUTS, 1, 0, 1, 2, 3, 77)};
  for (const Message& m : all) {
    // The builder, the length table and the length field inside the message have to agree, or the
    // receiver would lose the frame boundary.
    EXPECT_EQ(m.Length(), AnswerLength(m.Type())) << int(m.Type());
    EXPECT_EQ(ReadU16(m.bytes.data()), m.Length());
    EXPECT_EQ(m.Class(), kClassAnswer);
    // Answers to a request carry its sequence number in their last four bytes.
    if (CarriesSequence(m.Type(), kClassAnswer)) {
      EXPECT_EQ(ReadU32(m.bytes.data() + m.Length() - 4), 77u) << int(m.Type());
    }
  }
  for (uint8_t type : {REQ_OPEN, REQ_CLOSE, REQ_PUT_DATA, REQ_START, REQ_SEND_COMMAND, REQ_AUX_COMMAND}) {
    // The 12 bytes taken off are the 8-byte header and the 4-byte sequence number, which
    // MakeRequest adds around the payload.
    Message r = MakeRequest(type, 3, RequestLength(type) - 12);
    r.SetSequence(0xA1B2C3D4u);
    EXPECT_EQ(r.Length(), RequestLength(type)) << int(type);
    EXPECT_EQ(ReadU32(r.bytes.data() + r.Length() - 4), 0xA1B2C3D4u);
    EXPECT_EQ(r.Sequence(), 0xA1B2C3D4u);
  }
  const Message info2 = MakeInfo(7, info, stamps, 9);
  // The four stamps follow the 2048-byte block, so the last one is at offset 12 behind it and the
  // final MakeInfo argument at 16.
  EXPECT_EQ(ReadU32(info2.Payload() + 2048 + 12), 4u);
  EXPECT_EQ(ReadU32(info2.Payload() + 2048 + 16), 9u);
  const uint8_t ip[4] = {127, 0, 0, 1};
  const WireAddress a = WireAddress::FromIpv4(ip, 0x1234);
  EXPECT_EQ(a.bytes[2], 0x12);  // network order on the wire
  EXPECT_EQ(a.Port(), 0x1234);
  EXPECT_EQ(RequestLength(REQ_RECEIVE_COMMAND), 0u);  // never sent
}

// Seeded random streams: whatever arrives, every delivered frame has a length
// within the limits and equal to its length field, and nothing outside the
// buffers is touched (the sanitizer builds check that part).
TEST(FrameAssemblerFuzz, RandomAndTruncatedStreams) {
  // Fixed seeds make a failing stream come back on the next run.
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
      const size_t limit = (rng() & 1) ? kMaxFromOwner : kMaxToOwner;
      FrameAssembler a(limit);
      std::vector<uint8_t> stream;
      const int frames = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < frames; ++i) {
        // One length in four is any 16-bit value. The others are 8 + 0 up to 8 + (limit - 8), so
        // both ends of the accepted range can occur.
        const uint16_t length = (rng() % 4 == 0) ? static_cast<uint16_t>(rng()) : static_cast<uint16_t>(8 + rng() % (limit - 7));
        std::vector<uint8_t> f = Frame(length, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), rng());
        // Cuts the frame to anything from nothing to its full size while its length field stays.
        // The next frame's bytes then fill the gap, and later lengths are read from the middle of
        // other data.
        if (rng() % 5 == 0) f.resize(rng() % (f.size() + 1));  // truncated
        stream.insert(stream.end(), f.begin(), f.end());
      }
      bool alive = true;
      // Feeding stops at the first refusal, as a connection would end there.
      for (size_t off = 0; off < stream.size() && alive;) {
        const size_t n = std::min<size_t>(1 + rng() % 300, stream.size() - off);
        alive = a.Feed(stream.data() + off, n, [&](Message&& m) {
          // A failed ASSERT leaves only this callback; Feed carries on and the failure is still
          // recorded.
          ASSERT_GE(m.Length(), kHeaderSize);
          ASSERT_LE(m.Length(), limit);
          ASSERT_EQ(ReadU16(m.bytes.data()), m.Length());
        });
        off += n;
      }
      EXPECT_LE(a.Buffered(), limit);
    }
  }
}

}  // namespace
}  // namespace lanx
