// DeviceServer: the owner side of process sharing. The pipe listener, the
// client list with their keys, owner dispatch, broadcasts and the owner role's
// start and end.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include <uv.h>

#include "device_session.h"
#include "ipc_message.h"
#include "owner_event.h"
#include "owner_mutex.h"

namespace lanx {

class Driver;

enum RoleState { kNotOwner = 0, kRoleStopping = 1, kRoleRunning = 2 };

constexpr uint32_t kOwnKey = 1;

// What an attempt to take the owner role came to. Elsewhere: another process
// holds the owner mutex (an owner this process has not attached to yet, or
// one that is starting or ending its role), or this process's own role is
// ending or it is attaching; the open may be tried again once that settles.
enum class OwnerBid { kOwner, kElsewhere, kFailed };

// Tests: sees every message this owner broadcasts, on the loop thread.
using BroadcastObserver = void (*)(const Message& m);
void SetBroadcastObserver(BroadcastObserver observer);

class DeviceServer {
 public:
  explicit DeviceServer(Driver& driver) : driver_(driver) {}

  // All on the loop thread.
  OwnerBid BecomeOwner();
  void Dispatch(Message&& m, uint32_t key);
  void Broadcast(Message&& m);
  void SendToKey(uint32_t key, Message&& m);
  // A session went back to LINK_CLOSED after being opened through this owner.
  void SessionOpened() { ++openSessions_; }
  void SessionClosed();
  // A session could not start its link; ends an idle role.
  void CheckIdle();

  int Role() const { return role_.load(); }
  int OpenSessions() const { return openSessions_.load(); }
  std::atomic<bool>& Attaching() { return attaching_; }
  Driver& OwnerDriver() { return driver_; }
  uv_loop_t* Loop();

 private:
  struct PipeClient {
    DeviceServer* server = nullptr;
    uint32_t key = 0;
    uv_pipe_t* pipe = nullptr;
    std::unique_ptr<FrameAssembler> reader;
    // Messages wait here for the next write, one write per loop turn and at
    // most one in flight. A progress note only carries the latest position,
    // so a newer one replaces the one still waiting (offset, or -1) unless
    // another message of that device has been queued after it.
    std::vector<uint8_t> outgoing;
    std::vector<uint8_t> writing;
    std::vector<int32_t> progressAt;  // per device: ADC, DAC
    bool writeInFlight = false;
    bool queuedForFlush = false;
    bool notesOnly = true;        // outgoing holds nothing but progress notes
    bool queuedForNotes = false;
    uv_write_t writeReq{};
    uv_timer_t* stallTimer = nullptr;  // a write that never completes: the client has stopped reading
  };

  static void OnConnection(uv_stream_t* listener, int status);
  void Accept();
  void SendSnapshot(PipeClient& c);
  void Write(PipeClient& c, const Message& m);
  void ScheduleFlush(PipeClient& c);
  void ScheduleNoteFlush(PipeClient& c);
  void FlushAll();
  void Flush(PipeClient& c);
  void CloseClient(PipeClient* c);
  void ClientGone(PipeClient* c);
  void BeginRoleEnd();
  void ContinueRoleEnd();
  void FinishRoleEnd();
  void FreeSessions();
  uint32_t NextKey();

  Driver& driver_;
  std::atomic<int> role_{kNotOwner};
  std::atomic<int> openSessions_{0};
  std::atomic<bool> attaching_{false};
  std::vector<std::unique_ptr<DeviceSession>> sessions_;
  OwnerMutex mutex_;
  OwnerEvent event_;
  uv_pipe_t* listener_ = nullptr;
  std::list<PipeClient*> clients_;
  uint32_t keyCounter_ = 1;
  uv_timer_t* roleEndTimer_ = nullptr;
  uv_idle_t* flusher_ = nullptr;       // writes the batches at the next loop turn
  std::vector<PipeClient*> toFlush_;
  uv_timer_t* noteTimer_ = nullptr;    // writes batches of notes alone, at most once a millisecond
  std::vector<PipeClient*> notesToFlush_;
};

}  // namespace lanx
