// IpcClient: every process's attached side. Holds the 138 ClientDevices, the
// pipe to an owner in another process and the WatcherThread that waits for an
// owner to appear.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <uv.h>

#include "client_device.h"
#include "ipc_message.h"
#include "owner_event.h"
#include "owner_mutex.h"

namespace lanx {

class Driver;

enum ClientState { kDetached = 0, kAwaitingSnapshot = 1, kClosingPipe = 2, kAttached = 3 };

class IpcClient {
 public:
  explicit IpcClient(Driver& driver) : driver_(driver) {}
  ~IpcClient();

  // Loop thread.
  void Init();
  void Shutdown();
  void Attach();
  // A class-1 message from the owner (over the pipe, or delivered in-process).
  void Dispatch(Message&& m);
  void WriteToOwner(Message&& m);
  void LostOwner();
  int State() const { return state_.load(); }
  // How often this process has attached to an owner (tests: a process the
  // owner let go attaches again).
  int Attachments() const { return attachments_.load(); }

  ClientDevice* Device(int index) {
    return devices_ && index >= 0 && index < 138 ? &devices_[index] : nullptr;
  }

 private:
  static void WatcherMain(void* arg);
  void WatcherLoop();
  void SetOwnerNeeded();
  void ClosePipe();
  void OnRead(const uint8_t* data, size_t size);
  void OnDeviceMessage(ClientDevice& dev, Message&& m);
  void OnCompletion(ClientDevice& dev, const Message& m);
  void OnReply(ClientDevice& dev, const Message& m);
  bool PeerIsSameUser();

  Driver& driver_;
  std::atomic<int> state_{kDetached};
  std::atomic<int> attachments_{0};
  std::unique_ptr<ClientDevice[]> devices_;
  uv_pipe_t* pipe_ = nullptr;
  uv_connect_t connectReq_{};
  bool connectInFlight_ = false;
  std::unique_ptr<FrameAssembler> reader_;
  OwnerMutex mutex_;
  OwnerEvent event_;
  uv_async_t* attachSignal_ = nullptr;
  bool initDoneSet_ = false;

  // Watcher-side signals (the three unnamed events).
  std::mutex watchMutex_;
  std::condition_variable watchCond_;
  std::atomic<bool> watcherStop_{false};
  bool ownerNeeded_ = false;
  bool watcherRunning_ = false;
  uv_thread_t watcher_{};
};

}  // namespace lanx
