// The command exchange without I/O: which operation a reply belongs to, what
// the operation timer means, and how owed replies are consumed or written off.
#include <gtest/gtest.h>

#include "command_exchange.h"

namespace lanx {
namespace {

TEST(CommandExchange, AReplyBelongsToTheOperationThatWaitsForIt) {
  CommandExchange x;
  EXPECT_EQ(x.OnReply(0), ReplyFor::Unsolicited);  // idle: nothing waits
  x.Begin(13);
  EXPECT_TRUE(x.InFlight());
  x.CommandSent(0);
  EXPECT_EQ(x.OnReply(0), ReplyFor::Operation);
  EXPECT_EQ(x.OnReply(0), ReplyFor::Unsolicited);  // one reply per command
  x.End();
  EXPECT_FALSE(x.InFlight());
  EXPECT_EQ(x.Owed(), 0u);
  EXPECT_EQ(x.OnTimer(), TimerEvent::None);  // a stale expiry
}

TEST(CommandExchange, ATimedOutOperationsReplyIsOwedAndConsumed) {
  CommandExchange x;
  x.Begin(12);
  x.CommandSent(0);
  EXPECT_EQ(x.OnTimer(), TimerEvent::ReplyTimedOut);
  EXPECT_FALSE(x.InFlight());
  EXPECT_EQ(x.Owed(), 1u);
  x.Begin(14);
  x.CommandSent(0);
  EXPECT_EQ(x.OnReply(0), ReplyFor::Owed);       // the late one first
  EXPECT_EQ(x.OnReply(0), ReplyFor::Operation);  // then its own
  EXPECT_EQ(x.Owed(), 0u);
}

TEST(CommandExchange, AnEchoedStampWritesOffRepliesThatNeverCame) {
  CommandExchange x;
  for (int i = 0; i < 3; ++i) {  // three commands whose replies are lost
    x.Begin(1);
    x.CommandSent(100 + i);
    EXPECT_EQ(x.OnTimer(), TimerEvent::ReplyTimedOut);
  }
  EXPECT_EQ(x.Owed(), 3u);
  x.Begin(16);
  x.CommandSent(500);
  EXPECT_EQ(x.OnReply(101), ReplyFor::Owed);       // a late one does come
  EXPECT_EQ(x.OnReply(500), ReplyFor::Operation);  // the probe's own: all before it are done
  EXPECT_EQ(x.Owed(), 0u);
  x.Begin(14);
  x.CommandSent(0);
  EXPECT_EQ(x.OnReply(0), ReplyFor::Operation);
}

TEST(CommandExchange, SettlingWaitsAreNotReplyWaits) {
  CommandExchange x;
  x.Begin(6);
  x.CommandSent(0);
  EXPECT_EQ(x.OnReply(0), ReplyFor::Operation);
  x.Begin(7);
  x.Settle();
  EXPECT_EQ(x.OnReply(0), ReplyFor::Unsolicited);  // nothing was asked meanwhile
  EXPECT_EQ(x.OnTimer(), TimerEvent::Settled);
  EXPECT_TRUE(x.InFlight());
  x.Begin(8);
  x.CommandSent(0);
  EXPECT_EQ(x.OnTimer(), TimerEvent::ReplyTimedOut);
  EXPECT_EQ(x.Owed(), 1u);
}

TEST(CommandExchange, EndingOrReplacingAWaitingOperationOwesItsReply) {
  CommandExchange x;
  x.Begin(12);
  x.CommandSent(0);
  x.End();  // ended otherwise than by its reply
  EXPECT_EQ(x.Owed(), 1u);
  x.Begin(2);
  x.CommandSent(0);
  x.Begin(3);  // a new operation while the old one still waited
  EXPECT_EQ(x.Owed(), 2u);
  x.Reset();  // the link closed: nothing can come any more
  EXPECT_EQ(x.Owed(), 0u);
  EXPECT_FALSE(x.InFlight());
}

}  // namespace
}  // namespace lanx
