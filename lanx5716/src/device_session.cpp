/*
 * Serialises the requests that several clients make to one device. A request is served at once or
 * queued; Serve records it as the current one, then answers it here or hands it to the link, which
 * completes it later. CompleteCurrent sends the answer, clears the current request and arms a
 * timer whose PickNext serves the next queued entry. A held command lock makes other clients'
 * requests wait. Link teardown ends in LinkTornDown, which decides between closed and lost.
 */
#include "device_session.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "device_server.h"
#include "driver_config.h"
#include "uv_handles.h"

namespace lanx {
namespace {

std::atomic<DeviceLinkFactory> g_linkFactory{&MakeTcpDeviceLink};

bool IsModuleRequest(uint8_t type) {
  switch (type) {
    case REQ_GET_INFO: case REQ_PUT_INFO: case REQ_START: case REQ_STOP: case REQ_GET_INPUTS:
    case REQ_SET_OUTPUTS: case REQ_SET_OUTPUT_ENABLE: case REQ_SEND_COMMAND:
    case REQ_USER_COMMAND: case REQ_AUX_COMMAND:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A null factory restores the TCP link.
void SetDeviceLinkFactory(DeviceLinkFactory factory) {
  g_linkFactory = factory != nullptr ? factory : &MakeTcpDeviceLink;
}
DeviceLinkFactory GetDeviceLinkFactory() { return g_linkFactory; }

DeviceSession::DeviceSession(DeviceServer& server, uint32_t index) : server_(server), index_(index) {
  nextTimer_ = new uv_timer_t;
  uv_timer_init(server_.Loop(), nextTimer_);
  nextTimer_->data = this;
  link_ = g_linkFactory.load()(*this);
}

DeviceSession::~DeviceSession() { Release(); }

uv_loop_t* DeviceSession::Loop() { return server_.Loop(); }

bool DeviceSession::MustQueue(uint32_t key) const {
  return Busy() || (lockCount_ > 0 && lockHolder_ != key);
}

void DeviceSession::Enqueue(Message&& m, uint32_t key) { queue_.Put(key, std::move(m)); }

void DeviceSession::Serve(Message&& m, uint32_t key) {
  const uint8_t type = m.Type();
  currentType_ = type;
  currentKey_ = key;
  currentSequence_ = m.Sequence();
  if (type == REQ_OPEN) {
    if (linkState_ != LANX_LINK_CLOSED || !link_) {
      CompleteCurrent(LANX_ERR_FAILED);
      return;
    }
    // The address is stored before Start because the state broadcasts carry it. After a successful
    // Start the open stays the current request until the link's outcome completes it.
    const OpenRequest open = ReadOpenRequest(m);
    address = open.address;
    connectTimeoutMs = open.connectTimeoutMs;
    timeoutMs = open.timeoutMs;
    if (!link_->Start()) {
      address = WireAddress{};
      connectTimeoutMs = timeoutMs = 0;
      // Answer before CheckIdle: that call may end the owner role, and SendToKey drops messages
      // once the role is not running.
      CompleteCurrent(LANX_ERR_FAILED);
      server_.CheckIdle();
      return;
    }
    server_.SessionOpened();
    return;
  }
  // Handled ahead of the LINK_OPEN test, since a lost or connecting link must be closable too.
  if (type == REQ_CLOSE) {
    ServeClose();
    return;
  }
  if (linkState_ != LANX_LINK_OPEN) {
    CompleteCurrent(LANX_ERR_FAILED);
    return;
  }
  switch (type) {
    case REQ_PUT_DATA: {
      DeviceInfoBlock caller;
      std::memcpy(caller.bytes, m.Payload(), kBlockSize);
      ApplyPutData(info, caller);
      // The broadcast goes first, so the caller has the merged block before its completion
      // arrives.
      BroadcastInfo();
      CompleteCurrent(0);
      return;
    }
    case REQ_LOCK:
      ServeLock(true);
      return;
    case REQ_UNLOCK:
      ServeLock(false);
      return;
    default:
      break;
  }
  if (!IsModuleRequest(type)) {
    // An unknown type gets no answer, but the current request must still be cleared and a pick
    // scheduled, or the queue would stall.
    currentType_ = 0;
    currentKey_ = 0;
    currentSequence_ = 0;
    ScheduleNextPick();
    return;
  }
  // A non-zero high byte of syncWord refuses module commands (raw commands excepted).
  if ((info.U16(blk::kSyncWord) >> 8) != 0 && type != REQ_SEND_COMMAND && type != REQ_USER_COMMAND) {
    // A syncWord of 0x0100 shifts to 1 and refuses REQ_START; 0x00FF shifts to 0 and lets it
    // through.
    CompleteCurrent(LANX_ERR_FAILED);
    return;
  }
  link_->Serve(type, m);
}

// A close ends the session whatever its link: a lost link stops its
// reconnection (it would otherwise go on for ever, and every later open be
// refused), a link being set up again is torn down.
void DeviceSession::ServeClose() {
  const int state = linkState_;
  if (state != LANX_LINK_OPEN && state != LANX_LINK_LOST && state != LANX_LINK_CONNECTING &&
      state != LANX_LINK_INITIALISING) {
    CompleteCurrent(LANX_ERR_FAILED);  // nothing is open
    return;
  }
  address = WireAddress{};
  wasOpen = false;
  // A zero timeoutMs is the mark by which LinkTornDown recognises a requested close, so it must be
  // set before TearDown.
  connectTimeoutMs = timeoutMs = 0;
  if (state == LANX_LINK_LOST) {
    link_->StopReconnect();
    SetLinkState(LANX_LINK_CLOSED);
    CompleteCurrent(0);
    server_.SessionClosed();
    return;
  }
  link_->TearDown();  // answered when the link is closed
}

// The lock nests: two locks by one key need two unlocks before other keys are served.
void DeviceSession::ServeLock(bool lock) {
  const uint32_t key = currentKey_;
  if (lock) {
    if (lockCount_ == 0) {
      lockHolder_ = key;
      lockCount_ = 1;
    } else {
      ++lockCount_;  // only the holder gets here; others wait in the queue
    }
    CompleteCurrent(0);
    return;
  }
  if (lockCount_ > 0 && lockHolder_ == key) {
    if (--lockCount_ == 0) lockHolder_ = 0;
    CompleteCurrent(0);
    return;
  }
  CompleteCurrent(LANX_ERR_LOCKED);
}

void DeviceSession::ForgetKey(uint32_t key) {
  queue_.Forget(key);
  commandRequester = 0;
  if (lockCount_ > 0 && lockHolder_ == key) {
    // The lock is freed whatever its depth, as a departed client cannot send the remaining
    // unlocks. If a request is running, its completion schedules the pick instead.
    lockHolder_ = 0;
    lockCount_ = 0;
    if (!Busy()) ScheduleNextPick();
  }
}

void DeviceSession::CompleteCurrent(int result) {
  AnswerCurrent(result);
  ScheduleNextPick();
}

// With no current request the key is 0 and SendToKey sends nothing, so teardown may complete
// unconditionally. I/O completions report zeros on failure rather than stale values.
void DeviceSession::AnswerCurrent(int result) {
  const uint8_t type = currentType_;
  if ((type >= REQ_OPEN && type <= REQ_STOP) || type == REQ_SEND_COMMAND) {
    server_.SendToKey(currentKey_, MakeCompletion(type, index_, result, currentSequence_));
  } else if (type >= REQ_GET_INPUTS && type <= REQ_SET_OUTPUT_ENABLE) {
    const bool ok = result == 0;
    server_.SendToKey(currentKey_,
                      MakeIoCompletion(type, index_, result, ok ? info.U32(blk::kOutputEnable) : 0,
                                       ok ? info.U32(blk::kDigitalInputs) : 0,
                                       ok ? info.U32(blk::kDigitalOutputs) : 0, currentSequence_));
  }
  currentType_ = 0;
  currentKey_ = 0;
  currentSequence_ = 0;
}

// Set address before calling this, because the broadcast includes it. An unchanged state sends
// nothing.
void DeviceSession::SetLinkState(int state) {
  if (state == linkState_) return;
  linkState_ = state;
  server_.Broadcast(MakeState(index_, state, address));
}

void DeviceSession::BroadcastInfo() {
  info.ClearProcessLocal();
  server_.Broadcast(MakeInfo(index_, info, stampWords, serialWord));
}

void DeviceSession::SendReplyToRequester(const uint8_t reply[kCommandSize], uint32_t sequence) {
  server_.SendToKey(commandRequester, MakeReply(index_, reply, sequence));
}

// Picking from a timer callback keeps Serve from recursing through CompleteCurrent when many
// queued requests finish at once. Repeated calls before it fires restart the same timer and give
// one pick.
void DeviceSession::ScheduleNextPick() {
  if (nextTimer_ == nullptr) return;
  uv_timer_start(nextTimer_, [](uv_timer_t* t) { static_cast<DeviceSession*>(t->data)->PickNext(); },
                 0, 0);
}

void DeviceSession::PickNext() {
  // A newly dispatched request may have started since the timer was armed.
  if (Busy()) return;
  RequestQueue::Entry entry;
  if (!queue_.Take(lockCount_ > 0 ? lockHolder_ : 0, entry)) return;
  Serve(std::move(entry.message), entry.key);
}

// Each queued entry is made current in turn so that its own requester gets the failure with its
// own sequence number.
void DeviceSession::FailCurrentAndQueued(int currentResult) {
  CompleteCurrent(currentResult);
  RequestQueue::Entry entry;
  while (queue_.Take(0, entry)) {
    currentType_ = entry.message.Type();
    currentKey_ = entry.key;
    currentSequence_ = entry.message.Sequence();
    CompleteCurrent(LANX_ERR_FAILED);
  }
}

void DeviceSession::LinkTornDown(int failResult) {
  lockCount_ = 0;
  lockHolder_ = 0;
  commandRequester = 0;
  if (timeoutMs == 0) {  // closed on request (or at the owner role's end)
    SetLinkState(LANX_LINK_CLOSED);
    CompleteCurrent(0);
    server_.SessionClosed();
    return;
  }
  // An open link that broke becomes LOST and keeps its address and time-outs for reconnecting; a
  // first connect that failed goes back to CLOSED.
  SetLinkState(wasOpen ? LANX_LINK_LOST : LANX_LINK_CLOSED);
  FailCurrentAndQueued(failResult);
  if (!wasOpen) {
    connectTimeoutMs = timeoutMs = 0;
    server_.SessionClosed();
  }
  // After a lost open link the link itself schedules its reconnection.
}

// Used while the owner role ends. TearDown finishes later, and the server polls LinkState until it
// does.
void DeviceSession::Close() {
  address = WireAddress{};
  wasOpen = false;
  connectTimeoutMs = timeoutMs = 0;
  if (!link_) return;
  if (linkState_ == LANX_LINK_LOST) {
    link_->StopReconnect();
    linkState_ = LANX_LINK_CLOSED;  // no message leaves a stopping owner
    return;
  }
  if (linkState_ == LANX_LINK_OPEN || linkState_ == LANX_LINK_CONNECTING ||
      linkState_ == LANX_LINK_INITIALISING) {
    link_->TearDown();
  }
}

// Runs again from the destructor after the server's explicit call, hence the test and reset of
// link_.
void DeviceSession::Release() {
  if (link_) link_->Release();
  link_.reset();
  CloseAndDelete(nextTimer_);
  queue_.Clear();
}

}  // namespace lanx
