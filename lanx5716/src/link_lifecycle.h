// The link's start and end without I/O: what the connect timer's expiry
// does in each link state, and what a finished teardown reports and whether
// the link tries again.
#pragma once

namespace lanx {

enum class ConnectTimerAction {
  None,       // the link is open or closed: a stale expiry
  TearDown,   // connecting or initialising took too long
  Reconnect,  // the delay after a lost open link is over
};

ConnectTimerAction OnConnectTimerExpiry(int linkState, bool closing);

struct TeardownOutcome {
  int failResult;  // what the current request is answered with, unless closed on request
  bool reconnect;  // an open link that broke (not closed on request) tries again after its delay
};

// typeError: a module of another type seen in the handshake (0: none).
// timeoutMs 0 marks a link closed on request; wasOpen a link that had opened.
TeardownOutcome AfterTeardown(int typeError, int timeoutMs, bool wasOpen);

}  // namespace lanx
