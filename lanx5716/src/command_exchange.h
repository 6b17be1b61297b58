// CommandExchange: the command channel of one module as a state machine
// without I/O. One operation runs at a time. The module answers commands in
// order, so a reply belongs to the oldest command not yet answered; an
// operation that outlives its time limit ends, and the reply it waited for
// stays owed, to be consumed when it comes instead of being taken by the
// next operation. A reply that never comes is written off once a status
// command's reply, known by the stamp it echoes, shows that the module has
// answered everything before it. The link feeds it events (command written,
// reply, timer) and does what the answers say.
#pragma once

#include <cstdint>

namespace lanx {

enum class ReplyFor {
  Operation,    // the reply the current operation waits for
  Owed,         // the late reply of an operation that has ended: consume it
  Unsolicited,  // nothing waits for it (passed on to the command requester)
};

enum class TimerEvent {
  None,           // nothing was timed (a stale expiry)
  ReplyTimedOut,  // the operation has ended without its reply, which is now owed
  Settled,        // a wait without a command is over; the operation goes on
};

class CommandExchange {
 public:
  // An operation begins (op != 0); it waits for nothing yet.
  void Begin(int op);
  // A command of the current operation has gone out; its reply is awaited
  // within the reply time limit. stamp: the stamp the command carries and
  // the module echoes, 0 when the reply cannot be told apart by it.
  void CommandSent(uint64_t stamp);
  // The current operation waits a while without a command.
  void Settle();
  ReplyFor OnReply(uint64_t echoedStamp);
  TimerEvent OnTimer();
  // The operation is over; a reply it still awaited is owed.
  void End();
  // The link is closed: nothing is awaited or owed any more.
  void Reset();

  int Operation() const { return op_; }
  bool InFlight() const { return op_ != 0; }
  bool AwaitingReply() const { return awaiting_; }
  // While replies are owed, an operation whose reply cannot be recognised
  // must first send a status probe, or it might take an owed reply for its own.
  uint32_t Owed() const { return owed_; }

 private:
  enum class Wait { None, Reply, Settle };
  int op_ = 0;
  Wait wait_ = Wait::None;
  bool awaiting_ = false;
  uint64_t stamp_ = 0;
  uint32_t owed_ = 0;
};

}  // namespace lanx
