/*
 * Filters and decodes request frames and queues those that must wait, with AcceptRequest coming
 * first.
 */
#include "owner_requests.h"

#include <algorithm>
#include <cstring>

#include "driver_config.h"

namespace lanx {

bool AcceptRequest(const Message& m) {
  // The exact length check is what lets ReadOpenRequest read fixed offsets unchecked.
  return m.Length() >= kHeaderSize && m.Class() == kClassRequest && m.Device() < kDeviceCountU &&
         m.Length() == RequestLength(m.Type());
}

OpenRequest ReadOpenRequest(const Message& m) {
  OpenRequest r;
  std::memcpy(r.address.bytes, m.Payload(), 16);
  r.connectTimeoutMs = std::max(static_cast<int>(ReadU32(m.Payload() + 16)), kDefaultTimeoutMs);
  r.timeoutMs = static_cast<int>(ReadU32(m.Payload() + 20));
  // Only zero or less is replaced: 500 stays 500 here, while a connect time-out of 500 is raised.
  if (r.timeoutMs <= 0) r.timeoutMs = kDefaultTimeoutMs;
  return r;
}

void RequestQueue::Put(uint32_t key, Message&& m) {
  // The replacement joins at the back, losing the older entry's place.
  Forget(key);
  entries_.push_back(Entry{key, std::move(m)});
}

bool RequestQueue::Take(uint32_t lockHolder, Entry& out) {
  auto pick = entries_.begin();
  // Without an entry from the holder nothing is taken, and the others keep waiting.
  if (lockHolder != 0) {
    while (pick != entries_.end() && pick->key != lockHolder) ++pick;
  }
  if (pick == entries_.end()) return false;
  out = std::move(*pick);
  entries_.erase(pick);
  return true;
}

void RequestQueue::Forget(uint32_t key) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; }),
                 entries_.end());
}

}  // namespace lanx
