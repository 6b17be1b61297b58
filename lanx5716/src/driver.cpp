#include "driver.h"

#include <pthread.h>
#include <csignal>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "op_table.h"
#include "uv_handles.h"

namespace lanx {
namespace {

uv_once_t g_startOnce = UV_ONCE_INIT;
constexpr int kSpinMicroseconds = 30;
constexpr int kUnloadWaitMs = 3000;
// After a request leaves for another process, and after a completion, the
// loop polls without sleeping for a moment: the answer, or the caller's next
// request, usually comes within it and then costs no wake-up.
constexpr uint64_t kPollAfterSendNs = 200 * 1000;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

Driver& Driver::Get() {
  // Never destroyed: caller threads may still be inside a call at exit.
  static Driver* driver = new Driver;
  return *driver;
}

void Driver::StartOnce() { Get().Start(); }

void Driver::EnsureStarted() {
  // uv_once lets one thread start the library; the others wait for it.
  uv_once(&g_startOnce, StartOnce);
}

void Driver::Start() {
  config_ = DriverConfig{};
  names_ = ObjectNames::Make(config_.familyCode, std::getenv("LANX5716_NAMESPACE"));
  users_.Join(names_);  // without it the objects are only not cleaned up
  if (uv_thread_create(&loopThread_, LoopThreadMain, this) != 0) {
    initDone_.Set();
    return;
  }
  loopRunning_ = true;
  started_ = true;
  initDone_.Wait();
}

void Driver::LoopThreadMain(void* arg) { static_cast<Driver*>(arg)->RunLoop(); }

void Driver::RunLoop() {
  // A module or peer that has gone makes socket writes fail with EPIPE; the
  // signal would end the caller's whole process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  uv_loop_init(&loop_);
  uv_async_init(&loop_, &loopStop_, [](uv_async_t* a) { uv_stop(a->loop); });
  poller_ = new uv_idle_t;
  uv_idle_init(&loop_, poller_);
  poller_->data = this;
  client_.Init();
  if (!stop_.IsSet()) uv_run(&loop_, UV_RUN_DEFAULT);
  opens_.Stop();
  uv_close(reinterpret_cast<uv_handle_t*>(&loopStop_), nullptr);  // part of the Driver, never freed
  CloseAndDelete(poller_);
  client_.Shutdown();
  uv_loop_close(&loop_);  // busy handles are left to the end of the process
  loopExited_.Set();
}

void Driver::Shutdown() {
  if (!started_.load()) return;
  stop_.Set();
  if (loopRunning_.load()) {
    if (initDone_.IsSet()) uv_async_send(&loopStop_);
    // Bounded: a process must be able to end even if its loop thread is stuck
    // (it cannot be by anything of ours, but an exit that hangs is the worst
    // way to find out). A thread left running ends with the process.
    if (loopExited_.WaitFor(std::chrono::milliseconds(kUnloadWaitMs))) {
      uv_thread_join(&loopThread_);
      users_.Leave();  // nothing of ours touches the objects any more
    } else {
      pthread_detach(loopThread_);
    }
    loopRunning_ = false;
  }
  started_ = false;
}

int Driver::SubmitAndWait(ClientDevice& dev, const RequestSlot& slot, int waitMs) {
  if (slot.op == nullptr || slot.op->op != kOpReceive) dev.ClearReplies();
  uint32_t snapshot = 0;
  {
    std::lock_guard<std::mutex> lock(dev.requestLock);
    dev.slot = slot;
    // Taken again here: a late answer to a call that timed out may have
    // completed since the call began. Until the loop has built this request
    // nothing is pending under its type, so such an answer cannot pass for its own.
    snapshot = dev.slot.counterSnapshot = dev.completionCounter.load();
    dev.pendingType = 0;
    dev.slotSubmitted = true;
    dev.callGaveUp = false;
  }
  uv_async_send(dev.wakeup);
  // Answers that need no module come back within tens of microseconds; a
  // short spin saves the wake-up of a sleeping caller on those.
  const auto spinEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
  while (dev.completionCounter.load(std::memory_order_acquire) == snapshot &&
         std::chrono::steady_clock::now() < spinEnd) {
    for (int i = 0; i < 32; ++i) CpuRelax();
    // The loop thread we woke may have been placed on this very CPU.
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(dev.requestLock);
  auto done = [&] { return dev.completionCounter.load() != snapshot; };
  if (waitMs == 0) {
    dev.requestDone.wait(lock, done);
  } else if (!dev.requestDone.wait_for(lock, std::chrono::milliseconds(std::max(waitMs, 0) + kCompletionGraceMs),
                                       done)) {
    // The request stays pending, but nothing may touch the caller's memory
    // once the call has returned.
    dev.slot.block = nullptr;
    dev.slot.buffer = nullptr;
    dev.slot.textOut = nullptr;
    dev.slot.portOut = nullptr;
    dev.callGaveUp = true;
    return LANX_ERR_TIMEOUT;
  }
  return dev.slot.result;
}

void Driver::KeepPolling(uint64_t ns) {
  const uint64_t until = uv_hrtime() + ns;
  if (until > pollUntil_) pollUntil_ = until;
  if (uv_is_active(reinterpret_cast<uv_handle_t*>(poller_))) return;
  uv_idle_start(poller_, [](uv_idle_t* h) {
    auto* self = static_cast<Driver*>(h->data);
    if (uv_hrtime() >= self->pollUntil_) uv_idle_stop(h);
  });
}

void Driver::CompleteSentRequest(ClientDevice& dev, int result) { Complete(dev, result, true); }

void Driver::CompleteRequest(ClientDevice& dev, int result) { Complete(dev, result, false); }

void Driver::Complete(ClientDevice& dev, int result, bool sentOnly) {
  std::lock_guard<std::mutex> lock(dev.requestLock);
  if (dev.slot.op == nullptr || dev.completionCounter.load() != dev.slot.counterSnapshot) return;
  if (sentOnly && dev.slotSubmitted) return;
  dev.completionCounter.fetch_add(1);
  dev.pendingType = 0;
  dev.slot.result = result;
  dev.slot.op = nullptr;
  dev.requestDone.notify_all();
}

void Driver::OnDeviceWakeup(ClientDevice& dev) {
  Message m;
  bool send = false;
  {
    std::lock_guard<std::mutex> lock(dev.requestLock);
    if (!dev.slotSubmitted || dev.slot.op == nullptr) return;
    dev.slotSubmitted = false;
    const OpRow* row = dev.slot.op;
    if (row->build == nullptr) return;
    send = row->build(dev.slot, static_cast<uint32_t>(dev.index), m);
    dev.pendingSequence = 0;
    if (send) {
      if (++dev.lastSequence == 0) dev.lastSequence = 1;  // 0 is no request's
      dev.pendingSequence = dev.lastSequence;
      m.SetSequence(dev.pendingSequence);
    }
    dev.pendingType = send ? m.Type() : row->requestType;
    if (!send && row->op == kOpReceive) {
      // A reply that arrived between the caller's look at the queue and now.
      std::lock_guard<std::mutex> queueLock(dev.queueLock);
      if (!dev.replyQueue.empty() && dev.slot.buffer != nullptr && dev.slot.block != nullptr) {
        std::memcpy(dev.slot.buffer, dev.replyQueue.front().data(), kCommandSize);
        dev.replyQueue.pop_front();
        dev.slot.block->SetU32(blk::kBufferSize, kCommandSize);
        dev.slot.block->SetU32(blk::kStatus, 0);
        dev.completionCounter.fetch_add(1);
        dev.pendingType = 0;
        dev.slot.result = 0;
        dev.slot.op = nullptr;
        dev.requestDone.notify_all();
      }
    }
  }
  if (send) RouteRequest(dev, std::move(m));
}

void Driver::SendUnanswered(Message&& m) {
  m.SetClass(kClassRequest);
  m.SetSequence(0);
  if (server_.Role() == kRoleRunning) {
    server_.Dispatch(std::move(m), kOwnKey);
  } else if (client_.State() == kAttached) {
    client_.WriteToOwner(std::move(m));
  }
}

void Driver::RouteRequest(ClientDevice& dev, Message&& m) {
  m.SetClass(kClassRequest);
  if (server_.Role() == kRoleRunning) {
    server_.Dispatch(std::move(m), kOwnKey);
    return;
  }
  switch (m.Type()) {
    case REQ_OPEN:
      if (!TryRouteOpen(dev, m)) opens_.Add(dev, std::move(m));
      return;
    case REQ_CLOSE:
      CompleteRequest(dev, 0);  // the device stays open for the owner
      return;
    default:
      if (client_.State() == kAttached) {
        client_.WriteToOwner(std::move(m));
        KeepPolling(kPollAfterSendNs);
      } else {
        CompleteRequest(dev, LANX_ERR_FAILED);
      }
      return;
  }
}

bool Driver::TryRouteOpen(ClientDevice& dev, Message& m) {
  if (server_.Role() == kRoleRunning) {
    server_.Dispatch(std::move(m), kOwnKey);
    return true;
  }
  switch (client_.State()) {
    case kAttached:
      // Answered as the caller's side answers an open while attached: the
      // owner's device is open, or this process cannot open it.
      if (dev.linkState.load() == LANX_LINK_OPEN) {
        client_.Dispatch(MakeCompletion(REQ_OPEN, static_cast<uint32_t>(dev.index), 0, m.Sequence()));
      } else {
        CompleteRequest(dev, LANX_ERR_FAILED);
      }
      return true;
    case kAwaitingSnapshot:
    case kClosingPipe:
      return false;
    default:
      break;
  }
  switch (server_.BecomeOwner()) {
    case OwnerBid::kOwner:
      server_.Dispatch(std::move(m), kOwnKey);
      return true;
    case OwnerBid::kElsewhere:
      return false;
    case OwnerBid::kFailed:
      break;
  }
  CompleteRequest(dev, LANX_ERR_FAILED);
  return true;
}

}  // namespace lanx
