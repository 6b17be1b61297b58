// DeviceSession: the owner's record of one device number — link state, the
// authoritative info block, and the sharing fields (current request, request
// queue with one entry per key, command lock, command requester).
#pragma once

#include <cstdint>
#include <memory>

#include <uv.h>

#include "device_info_block.h"
#include "device_link.h"
#include "ipc_message.h"
#include "lanx5716/lanx5716.h"
#include "owner_requests.h"

namespace lanx {

class DeviceServer;

class DeviceSession {
 public:
  DeviceSession(DeviceServer& server, uint32_t index);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Owner dispatch: a request waits in the queue or is served now.
  bool MustQueue(uint32_t key) const;
  void Enqueue(Message&& m, uint32_t key);
  void Serve(Message&& m, uint32_t key);
  // Client gone: drop its queued entry, its command lock and requester key.
  void ForgetKey(uint32_t key);

  // Used by the link.
  void CompleteCurrent(int result);
  // Answers the current request but keeps the operation, so the session
  // stays busy (a raw command written but its reply still to come).
  void AnswerCurrent(int result);
  void SetLinkState(int state);
  void BroadcastInfo();
  // sequence: of the round trip it answers, 0 for a reply for the queue.
  void SendReplyToRequester(const uint8_t reply[kCommandSize], uint32_t sequence);
  // failResult answers the current request of a link that broke or never
  // opened (queued requests get ERR_FAILED).
  void LinkTornDown(int failResult = LANX_ERR_FAILED);
  void ScheduleNextPick();
  uv_loop_t* Loop();
  DeviceServer& Server() { return server_; }

  // Owner role end.
  void Close();
  void Release();

  uint32_t Index() const { return index_; }
  int LinkState() const { return linkState_; }
  // Serving a request, or the module still busy with one (a raw command
  // answered once written waits for its reply).
  bool Busy() const { return currentType_ != 0 || (link_ && link_->Busy()); }

  // Session state the link reads and writes.
  WireAddress address;
  int connectTimeoutMs = 0;
  int timeoutMs = 0;
  bool wasOpen = false;
  DeviceInfoBlock info{};
  uint32_t stampWords[4] = {};
  uint32_t serialWord = 0;
  uint32_t commandRequester = 0;
  uint8_t CurrentType() const { return currentType_; }
  uint32_t CurrentKey() const { return currentKey_; }
  uint32_t CurrentSequence() const { return currentSequence_; }

 private:
  void ServeLock(bool lock);
  void ServeClose();
  void FailCurrentAndQueued(int currentResult);
  void PickNext();

  DeviceServer& server_;
  uint32_t index_;
  int linkState_ = LANX_LINK_CLOSED;
  uint8_t currentType_ = 0;
  uint32_t currentKey_ = 0;
  uint32_t currentSequence_ = 0;
  RequestQueue queue_;
  uint32_t lockHolder_ = 0;
  int lockCount_ = 0;
  uv_timer_t* nextTimer_ = nullptr;
  std::unique_ptr<DeviceLink> link_;
};

}  // namespace lanx
