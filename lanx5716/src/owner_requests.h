// The owner's handling of requests from the pipe before a session serves
// them, without I/O: which frames are requests it serves at all, what an open
// asks for, and the queue of requests waiting for a busy or locked session
// (one entry per key, the command lock's holder first).
#pragma once

#include <cstdint>
#include <deque>

#include "ipc_message.h"

namespace lanx {

// A request frame of a known type, of that type's length, for a device
// number in range. Anything else is dropped without an answer.
bool AcceptRequest(const Message& m);

struct OpenRequest {
  WireAddress address;
  int connectTimeoutMs = 0;
  int timeoutMs = 0;
};

// The payload of an accepted REQ_OPEN. Time limits below the default are
// raised to it, as the exports do: another process may send 0, and a
// timeoutMs of 0 would mark the link as closed on request and run the
// keep-alive back to back.
OpenRequest ReadOpenRequest(const Message& m);

class RequestQueue {
 public:
  struct Entry {
    uint32_t key = 0;
    Message message;
  };
  // A newer request of the same key replaces the older one, which gets no answer.
  void Put(uint32_t key, Message&& m);
  // The oldest entry, or while the command lock is held (lockHolder != 0)
  // the holder's; false when there is none to take.
  bool Take(uint32_t lockHolder, Entry& out);
  // A client has gone: its entry is dropped.
  void Forget(uint32_t key);
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  std::deque<Entry> entries_;
};

}  // namespace lanx
