// WaitingOpens: opens that met the sharing state in passing. This process's
// owner role still ending after its last close, its pipe to an owner closing
// or waiting for the snapshot, another process holding the owner mutex while
// it starts or ends its role: failing the open then would lose the user a
// module that a moment later opens normally. Such an open waits, no longer
// than its connect time-out, and is tried again whenever the state may have
// settled. All on the loop thread.
#pragma once

#include <cstdint>
#include <vector>

#include <uv.h>

#include "client_device.h"
#include "ipc_message.h"

namespace lanx {

class Driver;

class WaitingOpens {
 public:
  explicit WaitingOpens(Driver& driver) : driver_(driver) {}

  // The open request of dev, built and numbered, that could not be routed yet.
  void Add(ClientDevice& dev, Message&& m);
  // The sharing state has changed: try the waiting opens at the next loop turn.
  void Retry();
  // dev's pending request is a waiting open (a lost owner leaves it alone).
  bool Holds(const ClientDevice& dev) const;
  // The loop ends: the waiting callers run into their own time-outs.
  void Stop();

 private:
  struct Entry {
    ClientDevice* dev;
    Message request;
    uint64_t deadlineMs;  // uv_now
  };
  void RetryNow();
  void Arm(uint64_t delayMs);
  static bool StillWanted(ClientDevice& dev, const Message& request);

  Driver& driver_;
  std::vector<Entry> entries_;
  uv_timer_t* timer_ = nullptr;
};

}  // namespace lanx
