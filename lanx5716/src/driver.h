// The process-wide frame: once-only start, the LoopThread, SubmitAndWait and
// CompleteRequest. One Driver per process.
#pragma once

#include <atomic>
#include <memory>

#include <uv.h>

#include "client_device.h"
#include "device_server.h"
#include "driver_config.h"
#include "ipc_client.h"
#include "manual_event.h"
#include "namespace_users.h"
#include "object_names.h"
#include "waiting_opens.h"

namespace lanx {

class Driver {
 public:
  static Driver& Get();

  // Starts the library once; every thread waits for a start in progress.
  void EnsureStarted();
  bool Started() const { return started_.load(); }
  void Shutdown();

  const DriverConfig& Config() const { return config_; }
  const ObjectNames& Names() const { return names_; }
  uv_loop_t* Loop() { return &loop_; }
  IpcClient& Client() { return client_; }
  DeviceServer& Server() { return server_; }
  ManualEvent& InitDone() { return initDone_; }
  // Null when the records could not be allocated.
  ClientDevice* Device(int index) { return client_.Device(index); }

  // Caller thread: hands the slot to the loop thread and waits (0 = no limit).
  int SubmitAndWait(ClientDevice& dev, const RequestSlot& slot, int waitMs);

  // Loop thread.
  void CompleteRequest(ClientDevice& dev, int result);
  // As CompleteRequest, but leaves a request the loop has not taken yet.
  void CompleteSentRequest(ClientDevice& dev, int result);
  void OnDeviceWakeup(ClientDevice& dev);
  void RouteRequest(ClientDevice& dev, Message&& m);
  // An open in a process without a running role: true once it has gone to
  // an owner or been answered (m is then taken), false while the sharing
  // state is passing from one owner to the next (m is left as it was).
  bool TryRouteOpen(ClientDevice& dev, Message& m);
  WaitingOpens& Opens() { return opens_; }
  // A request whose answer nobody waits for (sequence 0: it is dropped).
  void SendUnanswered(Message&& m);
  // Keeps the loop polling without sleeping for ns more nanoseconds.
  void KeepPolling(uint64_t ns);
  static constexpr uint64_t kPollAfterCompletion = 50 * 1000;

 private:
  Driver() = default;
  static void StartOnce();
  void Start();
  static void LoopThreadMain(void* arg);
  void RunLoop();
  void Complete(ClientDevice& dev, int result, bool sentOnly);

  DriverConfig config_;
  ObjectNames names_;
  NamespaceUsers users_;
  uv_loop_t loop_{};
  uv_async_t loopStop_{};
  uv_idle_t* poller_ = nullptr;
  uint64_t pollUntil_ = 0;
  uv_thread_t loopThread_{};
  IpcClient client_{*this};
  DeviceServer server_{*this};
  WaitingOpens opens_{*this};
  ManualEvent initDone_;
  ManualEvent loopExited_;
  ManualEvent stop_;
  std::atomic<bool> started_{false};
  std::atomic<bool> loopRunning_{false};
};

}  // namespace lanx
