/*
 * Feeds the frame parser with encoded and hand-built streams and checks what it returns. Good
 * frames must come out the same however the stream is cut, in both directions, while a malformed
 * one must stop the parser for good. Command and Show go to the unit side; Hello, Values and
 * Report go to the host side.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dunit/DUnitFrameParser.h"
#include "dunit/DUnitWire.h"

namespace {

using dunit::DUnitFrameParser;
using dunit::Frame;
using dunit::FrameType;
using Status = DUnitFrameParser::Status;
using Side = DUnitFrameParser::Side;

// Writes words the way the wire has them, so a frame can be given as numbers: {8, Head(3), 1} is a
// Show frame with length 8, version 1, type 3 and value 1.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) dunit::PutU32(out, w);
  return out;
}

// Header: length, then version 1, type, two zero bytes, as one little-endian word.
uint32_t Head(uint8_t type, uint8_t version = 1) { return version | static_cast<uint32_t>(type) << 8; }

TEST(FrameParser, CommandAndShowFramesComeOutWholeFromAnyCutOfTheStream) {
  const uint8_t value[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // 1.0 as f64
  std::vector<uint8_t> stream = dunit::EncodeCommand(5, 21, value, 8);
  const auto show = dunit::EncodeShow(true);
  stream.insert(stream.end(), show.begin(), show.end());
  // The stream is 40 bytes, 28 of command and 12 of show. Pieces of 7 end exactly between the two
  // frames, pieces of 3 cut across that border, and the full size delivers both at once, which is
  // why Next is called in a loop.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
    DUnitFrameParser p(Side::Unit);
    std::vector<Frame> frames;
    for (size_t at = 0; at < stream.size(); at += piece) {
      p.Feed(stream.data() + at, std::min(piece, stream.size() - at));
      Frame f;
      while (p.Next(f) == Status::Ready) frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 2u) << "pieces of " << piece;
    EXPECT_EQ(frames[0].type, FrameType::Command);
    EXPECT_EQ(frames[0].command.valueType, 5u);
    EXPECT_EQ(frames[0].command.command, 21u);
    EXPECT_EQ(frames[0].command.value, std::vector<uint8_t>(value, value + 8));
    EXPECT_EQ(frames[1].type, FrameType::Show);
    EXPECT_TRUE(frames[1].show);
    // Nothing may be left behind once both frames are out, or the next frame would start at the
    // wrong byte.
    EXPECT_EQ(p.Buffered(), 0u);
  }
}

TEST(FrameParser, ValuesAndReportsReachTheHostAsSent) {
  // These values are exact in binary, so they can be compared without a tolerance.
  const float values[3] = {1.5f, -2.25f, 1000.0f};
  std::vector<uint8_t> stream = dunit::EncodeHello();
  dunit::AppendValues(stream, 3, 3, values);
  const auto report = dunit::EncodeReport(2, 4.0f);
  stream.insert(stream.end(), report.begin(), report.end());
  DUnitFrameParser p(Side::Host);
  p.Feed(stream.data(), stream.size());
  Frame f;
  ASSERT_EQ(p.Next(f), Status::Ready);
  EXPECT_EQ(f.type, FrameType::Hello);
  ASSERT_EQ(p.Next(f), Status::Ready);
  EXPECT_EQ(f.values.kind, 3);
  EXPECT_EQ(f.values.values, std::vector<float>(values, values + 3));
  ASSERT_EQ(p.Next(f), Status::Ready);
  EXPECT_EQ(f.kind, 2);
  EXPECT_EQ(f.value, 4.0f);
  // An empty buffer between frames is a normal state and not an error.
  EXPECT_EQ(p.Next(f), Status::NeedMore);
}

// The side decides which frame types and which length limit apply, so the same bytes can be good
// for one side and bad for the other; what names the case when a check fails.
struct BadFrame {
  const char* what;
  Side side;
  std::vector<uint8_t> bytes;
};

TEST(FrameParser, MalformedFramesEndTheStreamForGood) {
  // Each case aims at one rule and keeps the rest valid where it can. The command {20, Head(2), 5,
  // 1, 8, 0}, for instance, has a correct frame length but claims 8 value bytes where 4 follow.
  // The over-long cases supply only the first words, so the length alone must be enough to refuse
  // them.
  const std::vector<BadFrame> cases = {
      {"length below the header", Side::Unit, Bytes({3, 0})},
      {"length beyond the unit's limit, refused before the bytes arrive", Side::Unit,
       Bytes({dunit::kMaxHostFrameLength + 1, Head(2)})},
      {"length beyond the host's limit", Side::Host, Bytes({dunit::kMaxUnitFrameLength + 1})},
      {"wrong version", Side::Unit, Bytes({8, Head(3, 2), 1})},
      {"reserved bytes set", Side::Unit, Bytes({8, Head(3) | 0x01000000u, 1})},
      {"unknown type", Side::Unit, Bytes({4, Head(9)})},
      {"values sent to a unit", Side::Unit, Bytes({12, Head(5), 0, 0})},
      {"command sent to a host", Side::Host, Bytes({16, Head(2), 5, 1, 0})},
      {"command shorter than its fields", Side::Unit, Bytes({12, Head(2), 5, 1})},
      {"command value size not matching the frame", Side::Unit, Bytes({20, Head(2), 5, 1, 8, 0})},
      {"command value above the limit", Side::Unit, Bytes({16, Head(2), 5, 1, dunit::kMaxCommandValueBytes + 1})},
      {"show neither 0 nor 1", Side::Unit, Bytes({8, Head(3), 2})},
      {"show of wrong length", Side::Unit, Bytes({12, Head(3), 1, 0})},
      {"hello with a payload", Side::Host, Bytes({8, Head(1), 0})},
      {"report of wrong length", Side::Host, Bytes({8, Head(4), 2})},
      {"values count not matching", Side::Host, Bytes({16, Head(5), 0, 3, 0})},
      {"values count beyond the limit", Side::Host, Bytes({12, Head(5), 0, 0xFFFFFFFFu})},
  };
  for (const BadFrame& c : cases) {
    DUnitFrameParser p(c.side);
    p.Feed(c.bytes.data(), c.bytes.size());
    Frame f;
    EXPECT_EQ(p.Next(f), Status::Malformed) << c.what;
    EXPECT_FALSE(p.Error().empty()) << c.what;
    // A good frame after a bad one is not read: the stream cannot be trusted.
    const auto good = c.side == Side::Unit ? dunit::EncodeShow(false) : dunit::EncodeHello();
    // This frame would be accepted by a fresh parser of the same side, so a second Malformed shows
    // that the state sticks.
    p.Feed(good.data(), good.size());
    EXPECT_EQ(p.Next(f), Status::Malformed) << c.what;
  }
}

}  // namespace
