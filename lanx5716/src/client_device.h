// ClientDevice and RequestSlot: this process's record of one device number
// and the one request a call hands to the loop thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include <uv.h>

#include "call_lock.h"
#include "device_info_block.h"
#include "ipc_message.h"
#include "lanx5716/lanx5716.h"
#include "shared_ring.h"

namespace lanx {

struct OpRow;

struct RequestSlot {
  uint32_t counterSnapshot = 0;
  const OpRow* op = nullptr;  // null: no request pending
  int connectTimeoutMs = 0;
  int timeoutMs = 0;
  WireAddress address;        // open only; family 0 when unusable
  DeviceInfoBlock* block = nullptr;
  char* textOut = nullptr;
  uint32_t* portOut = nullptr;
  uint8_t* buffer = nullptr;  // 512 bytes, command round trips only
  int userCommand = 0;
  int result = 0;
};

using CommandReply = std::array<uint8_t, kCommandSize>;

// Replies nobody has received yet, kept per device (128 KiB).
constexpr size_t kMaxQueuedReplies = 256;

struct ClientDevice {
  int index = 0;
  std::atomic<int> openCount{0};
  std::atomic<int> linkState{LANX_LINK_CLOSED};
  WireAddress address;                 // state lock
  DeviceInfoBlock cachedBlock{};       // block lock
  uint32_t replyStamp[6] = {};         // block lock: 4 stamp words, serial word, spare
  RequestSlot slot;                    // request lock
  bool slotSubmitted = false;          // request lock: not yet taken by the loop
  uint32_t lastSequence = 0;           // request lock: of the last request built
  uint32_t pendingSequence = 0;        // request lock: the answer awaited carries it
  bool callGaveUp = false;             // request lock: the pending request's caller has returned
  std::atomic<uint32_t> completionCounter{0};
  std::atomic<int> pendingType{0};
  std::deque<CommandReply> replyQueue; // queue lock; the newest kMaxQueuedReplies
  std::atomic<uint64_t> repliesDropped{0};  // the oldest, let go to keep that bound
  SharedRing adcRing;
  SharedRing dacRing;

  // A call that cannot have it within its own time-out gives up.
  CallLock apiLock;
  std::mutex requestLock;
  std::condition_variable requestDone;
  std::mutex stateLock;
  std::mutex blockLock;
  std::mutex queueLock;

  uv_async_t* wakeup = nullptr;  // loop thread handle; wakes the loop side

  void ClearReplies() {
    std::lock_guard<std::mutex> lock(queueLock);
    replyQueue.clear();
  }
};

}  // namespace lanx
