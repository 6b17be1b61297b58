// The module's greeting read without I/O: the length, then exactly that many
// bytes, however the connection cuts them; a length past the limit refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "greeting_reader.h"

namespace lanx {
namespace {

std::vector<uint8_t> Greeting(uint32_t length, size_t trailing) {
  std::vector<uint8_t> s = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  for (uint32_t i = 0; i < length && i < 4096; ++i) s.push_back(uint8_t('a' + i % 26));
  s.insert(s.end(), trailing, 0xEE);  // the channel's own traffic after it
  return s;
}

struct Fed {
  GreetingStep step = GreetingStep::More;
  size_t taken = 0;
  bool bodyStateSeen = false;
};

// Reads as a socket would: at most `cut` bytes and never past Space().
Fed Feed(GreetingReader& g, const std::vector<uint8_t>& stream, size_t cut) {
  Fed f;
  while (f.taken < stream.size()) {
    const size_t room = g.SpaceSize();
    EXPECT_GT(room, 0u);
    const size_t n = std::min({room, cut, stream.size() - f.taken});
    std::memcpy(g.Space(), stream.data() + f.taken, n);
    f.taken += n;
    f.step = g.Got(n);
    f.bodyStateSeen = f.bodyStateSeen || g.InBody();
    if (f.step != GreetingStep::More) break;
  }
  return f;
}

TEST(GreetingReader, TakesExactlyTheGreetingHoweverItIsCut) {
  struct Case {
    uint32_t length;
    size_t cut;
    GreetingStep step;
    size_t taken;
    bool body;
  } cases[] = {
      {0, 4096, GreetingStep::Done, 4, false},
      {0, 1, GreetingStep::Done, 4, false},
      {5, 1, GreetingStep::Done, 9, true},
      {5, 3, GreetingStep::Done, 9, true},
      {kGreetingMax, 4096, GreetingStep::Done, 4 + kGreetingMax, true},
      {kGreetingMax + 1, 4096, GreetingStep::Refused, 4, false},
      {0xFFFFFFFFu, 2, GreetingStep::Refused, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length << " cut " << c.cut);
    GreetingReader g;
    const Fed f = Feed(g, Greeting(c.length, 7), c.cut);
    EXPECT_EQ(f.step, c.step);
    EXPECT_EQ(f.taken, c.taken);
    EXPECT_EQ(f.bodyStateSeen, c.body);
  }
}

TEST(GreetingReader, AStreamThatEndsEarlyWantsMore) {
  GreetingReader g;
  std::vector<uint8_t> s = Greeting(10, 0);
  s.resize(8);  // the connection stops in the body
  const Fed f = Feed(g, s, 3);
  EXPECT_EQ(f.step, GreetingStep::More);
  EXPECT_TRUE(g.InBody());
  EXPECT_EQ(g.SpaceSize(), 6u);
}

TEST(GreetingReader, ResetStartsANewConnectionAtTheLength) {
  GreetingReader g;
  Feed(g, Greeting(10, 0), 6);  // half way through a body
  g.Reset();
  EXPECT_FALSE(g.InBody());
  EXPECT_EQ(g.SpaceSize(), 4u);
  const Fed f = Feed(g, Greeting(2, 3), 64);
  EXPECT_EQ(f.step, GreetingStep::Done);
  EXPECT_EQ(f.taken, 6u);
}

}  // namespace
}  // namespace lanx
