/*
 * Keeps the pending command as a flag and the older unanswered ones as a count. CommandSent,
 * Settle and End turn a pending reply into an owed one, and OnReply pays off that count before it
 * credits the current operation, unless a stamp matches. Only Reset drops owed replies without one
 * arriving.
 */
#include "command_exchange.h"

namespace lanx {

void CommandExchange::Begin(int op) {
  End();
  op_ = op;
}

void CommandExchange::CommandSent(uint64_t stamp) {
  if (awaiting_) ++owed_;  // a command sent over an unanswered one: that reply is owed
  awaiting_ = true;
  stamp_ = stamp;
  wait_ = Wait::Reply;
}

void CommandExchange::Settle() {
  if (awaiting_) {
    ++owed_;
    awaiting_ = false;
  }
  wait_ = Wait::Settle;
}

ReplyFor CommandExchange::OnReply(uint64_t echoedStamp) {
  if (awaiting_ && stamp_ != 0 && echoedStamp == stamp_) {
    // Everything sent before this command has been answered or lost.
    owed_ = 0;
    awaiting_ = false;
    wait_ = Wait::None;
    return ReplyFor::Operation;
  }
  // With owed_ at 2, the next two unmatched replies return Owed and the third Operation.
  if (owed_ > 0) {
    --owed_;
    return ReplyFor::Owed;
  }
  if (awaiting_) {
    awaiting_ = false;
    wait_ = Wait::None;
    return ReplyFor::Operation;
  }
  return ReplyFor::Unsolicited;
}

TimerEvent CommandExchange::OnTimer() {
  const Wait w = wait_;
  wait_ = Wait::None;
  switch (w) {
    case Wait::Reply:
      if (!awaiting_) return TimerEvent::None;
      // This also zeroes op_, so read Operation() before OnTimer.
      End();
      return TimerEvent::ReplyTimedOut;
    case Wait::Settle:
      return TimerEvent::Settled;
    default:
      return TimerEvent::None;
  }
}

void CommandExchange::End() {
  if (awaiting_) ++owed_;
  awaiting_ = false;
  stamp_ = 0;
  wait_ = Wait::None;
  op_ = 0;
}

void CommandExchange::Reset() {
  op_ = 0;
  wait_ = Wait::None;
  awaiting_ = false;
  stamp_ = 0;
  owed_ = 0;
}

}  // namespace lanx
