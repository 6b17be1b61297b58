/*
 * Runs a SimulatorServer on a libuv loop in a thread of its own and lets other threads control it.
 * Public calls that touch the server are wrapped as tasks, queued under a mutex, announced through
 * the async handle and waited for, so server, stream and core are used from the loop thread alone
 * while it runs. start() opens the ports before the thread exists and can therefore report a bind
 * failure directly. stop() sends its shutdown down the same queue, joins the thread and only then
 * frees server and loop.
 */
#include "modsim/ModuleSimulator.h"

#include <pthread.h>
#include <signal.h>
#include <uv.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "SimulatorServer.h"

namespace modsim {

const char* statusName(SimStatus status) {
  switch (status) {
  case SimStatus::Ok:
    return "ok";
  case SimStatus::AlreadyRunning:
    return "already running";
  case SimStatus::BindFailed:
    return "cannot listen on the ports";
  case SimStatus::LoopFailed:
    return "cannot start the event loop";
  case SimStatus::NotRunning:
    return "not running";
  case SimStatus::Timeout:
    return "loop thread did not answer";
  case SimStatus::BadArgument:
    return "bad argument";
  }
  // Reached only for a value outside the enumerators above.
  return "unknown";
}

namespace {
// Limits how long a call waits to be picked up, not how long its work may run.
constexpr auto kCallTimeout = std::chrono::seconds(5);

// A call handed to the loop thread; the caller waits until it is finished.
struct Task {
  std::function<void()> work;
  // Set under the mutex when the loop takes the task; from then on the caller may no longer
  // withdraw it.
  bool started = false;
  // Also set for abandoned tasks, so it means the wait is over; status tells whether the work ran.
  bool finished = false;
  SimStatus status = SimStatus::Ok;
};
} // namespace

struct ModuleSimulator::Impl {
  uv_loop_t loop{};
  // Other threads touch the loop only through this handle, since uv_async_send() is the libuv call
  // made for that. While open it also keeps uv_run() from returning when no connection exists.
  uv_async_t wake{};
  std::unique_ptr<SimulatorServer> server;
  std::thread thread;

  // Guards the queue, the flags of its tasks, accepting and basePort.
  mutable std::mutex mutex;
  mutable std::condition_variable finished;
  std::deque<std::shared_ptr<Task>> tasks;
  bool accepting = false; // calls may be queued
  std::uint16_t basePort = 0;

  static void onWake(uv_async_t* handle) { static_cast<Impl*>(handle->data)->runTasks(); }

  // Empties the whole queue, because libuv may merge several sends into one callback; taking one
  // task per wake-up could leave others waiting.
  void runTasks() {
    for (;;) {
      std::shared_ptr<Task> task;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (tasks.empty())
          return;
        task = tasks.front();
        tasks.pop_front();
        task->started = true;
      }
      // Runs without the mutex, so other callers can queue meanwhile and the shutdown task can
      // lock it itself.
      task->work();
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so a waiter cannot miss it between testing its condition and
        // going to sleep.
        task->finished = true;
      }
      // Callers share one condition variable, so all are woken and each tests its own task.
      finished.notify_all();
    }
  }

  // Releases every queued call that will never run.
  void abandonQueued() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The running shutdown task is not in here: runTasks() removed it from the queue before
      // starting it.
      for (auto& task : tasks) {
        task->status = SimStatus::NotRunning;
        task->finished = true;
      }
      tasks.clear();
    }
    finished.notify_all();
  }

  // Runs work on the loop thread and waits for it. A call that the loop has
  // not picked up within the time-out is withdrawn; one that has started is
  // waited for, since it refers to the caller's frame.
  SimStatus call(std::function<void()> work) {
    // Shared between caller and loop, so the task stays valid for whichever lets go of it last.
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    std::unique_lock<std::mutex> lock(mutex);
    if (!accepting)
      return SimStatus::NotRunning;
    tasks.push_back(task);
    // Sent with the mutex held and accepting true. The shutdown clears accepting under the same
    // mutex before it closes the handle, so no send can hit a closed handle.
    uv_async_send(&wake);
    if (!finished.wait_for(lock, kCallTimeout, [&] { return task->finished; })) {
      // Erased under the mutex, so the loop cannot run it later, when the variables it refers to
      // are gone.
      if (!task->started) {
        for (auto it = tasks.begin(); it != tasks.end(); ++it) {
          if (*it == task) {
            tasks.erase(it);
            break;
          }
        }
        return SimStatus::Timeout;
      }
      finished.wait(lock, [&] { return task->finished; });
    }
    return task->status;
  }
};

ModuleSimulator::ModuleSimulator() : impl_(std::make_unique<Impl>()) {}

ModuleSimulator::~ModuleSimulator() {
  stop();
}

SimStatus ModuleSimulator::start(const SimulatorConfig& config) {
  Impl& m = *impl_;
  // The thread stays joinable until stop() has joined it, which makes this the test for a
  // simulator still in use.
  if (m.thread.joinable())
    return SimStatus::AlreadyRunning;
  if (uv_loop_init(&m.loop) != 0)
    return SimStatus::LoopFailed;
  m.server = std::make_unique<SimulatorServer>(&m.loop, config);
  const SimStatus opened = m.server->open();
  // The async handle is set up only if the ports opened, so the failure path has no wake handle to
  // close.
  if (opened != SimStatus::Ok || uv_async_init(&m.loop, &m.wake, Impl::onWake) != 0) {
    m.server->close();
    // libuv finishes closing handles inside the loop, so it has to run once more before the server
    // is freed and the loop closed.
    uv_run(&m.loop, UV_RUN_DEFAULT); // lets the closed handles go
    m.server.reset();
    uv_loop_close(&m.loop);
    return opened != SimStatus::Ok ? opened : SimStatus::LoopFailed;
  }
  m.wake.data = &m;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    // Set before the thread starts: a call made at once simply stays queued until the loop runs.
    m.accepting = true;
    m.basePort = m.server->basePort();
  }
  m.thread = std::thread([&m] {
    // A write to a host that has gone must give EPIPE, not kill the process
    // the simulator runs in: SIGPIPE stays blocked (and pending) here.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    uv_run(&m.loop, UV_RUN_DEFAULT);
  });
  return SimStatus::Ok;
}

// Does nothing when not started. Afterwards start() may be called again, as the loop is
// initialised anew each time.
void ModuleSimulator::stop() {
  Impl& m = *impl_;
  if (!m.thread.joinable())
    return;
  const auto shutdown = [&m] {
    {
      std::lock_guard<std::mutex> lock(m.mutex);
      // Cleared first, so no call can slip into the queue between emptying it and closing the
      // handles.
      m.accepting = false;
    }
    m.abandonQueued(); // calls queued behind the shutdown never run
    m.server->close();
    uv_close(reinterpret_cast<uv_handle_t*>(&m.wake), nullptr);
  };
  // A timed-out attempt has been withdrawn from the queue, so trying again cannot run the shutdown
  // twice.
  while (m.call(shutdown) == SimStatus::Timeout) {
  }
  // The loop thread uses server and loop until uv_run() returns, so both are freed only after the
  // join.
  m.thread.join();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    m.basePort = 0;
  }
  m.server.reset();
  uv_loop_close(&m.loop);
}

// Turns false as soon as the shutdown begins, a little before the thread has ended.
bool ModuleSimulator::running() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->accepting;
}

std::uint16_t ModuleSimulator::basePort() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->basePort;
}

// Command, data and DAC ports follow each other: base 40000 gives 40000, 40001 and 40002. Without
// a running simulator the result is 0.
std::uint16_t ModuleSimulator::port(Channel channel) const {
  const std::uint16_t base = basePort();
  return base == 0 ? 0 : static_cast<std::uint16_t>(base + static_cast<int>(channel));
}

// Capturing by reference is fine here and in the calls below, because call() returns only once the
// work is done or can no longer run. A gap of 3 before packet 3 turns counters 1, 3, 5, 7 into 1,
// 3, 5, 13.
SimStatus ModuleSimulator::injectCounterGap(std::uint32_t packets, std::uint64_t atPacket) {
  return impl_->call([&] { impl_->server->stream().scheduleGap(packets, atPacket); });
}

// A jump loses no samples: a delta of 10 before packet 3 gives counters 1, 3, 5, 17, 19.
SimStatus ModuleSimulator::injectCounterJump(std::int64_t delta, std::uint64_t atPacket) {
  return impl_->call([&] { impl_->server->stream().scheduleJump(delta, atPacket); });
}

SimStatus ModuleSimulator::setGreetingLength(std::uint32_t length, unsigned channelMask) {
  return impl_->call([&] { impl_->server->setGreetingLength(length, channelMask); });
}

SimStatus ModuleSimulator::setDeviceType(std::uint32_t type) {
  return impl_->call([&] { impl_->server->core().setDeviceType(type); });
}

SimStatus ModuleSimulator::setSilent(bool silent) {
  return impl_->call([&] { impl_->server->setSilent(silent); });
}

SimStatus ModuleSimulator::dropConnections(unsigned channelMask) {
  return impl_->call([&] { impl_->server->dropConnections(channelMask); });
}

SimStatus ModuleSimulator::setRefuseConnections(bool refuse) {
  return impl_->call([&] { impl_->server->setRefuseConnections(refuse); });
}

SimStatus ModuleSimulator::setReplyDelay(std::uint32_t ms) {
  return impl_->call([&] { impl_->server->setReplyDelay(ms); });
}

SimStatus ModuleSimulator::refuseNextCommands(std::uint32_t commands) {
  return impl_->call([&] { impl_->server->core().refuseNext(commands); });
}

SimStatus ModuleSimulator::setEndPacketEnabled(bool enabled) {
  return impl_->call([&] { impl_->server->setEndPacketEnabled(enabled); });
}

SimStatus ModuleSimulator::overrideNextAuxCount(std::uint32_t count) {
  return impl_->call([&] { impl_->server->core().overrideNextAuxCount(count); });
}

SimStatus ModuleSimulator::setDigitalInputs(std::uint32_t inputs) {
  return impl_->call([&] { impl_->server->core().setDigitalInputs(inputs); });
}

// The bytes join the same FIFO as the loopback of UART writes, so a host reads both in order of
// arrival.
SimStatus ModuleSimulator::pushUartInput(const std::vector<std::uint8_t>& bytes) {
  return impl_->call([&] { impl_->server->core().pushUartInput(bytes.data(), bytes.size()); });
}

SimStatus ModuleSimulator::setSignal(const SignalConfig& signal) {
  return impl_->call([&] { impl_->server->setSignal(signal); });
}

SimStatus ModuleSimulator::setPacketRate(std::uint32_t packetsPerSecond) {
  return impl_->call([&] { impl_->server->setPacketRate(packetsPerSecond); });
}

SimStatus ModuleSimulator::setPacketLimit(std::uint64_t packets) {
  return impl_->call([&] { impl_->server->setPacketLimit(packets); });
}

SimStatus ModuleSimulator::setDacRate(std::uint32_t blocksPerSecond) {
  return impl_->call([&] { impl_->server->setDacRate(blocksPerSecond); });
}

// The status of the call is dropped: if it did not run, the caller gets a default-made object. The
// other read-back functions likewise return empty results then.
SimulatorStats ModuleSimulator::stats() const {
  SimulatorStats s;
  impl_->call([&] { s = impl_->server->stats(); });
  return s;
}

ModuleState ModuleSimulator::moduleState() const {
  ModuleState s;
  impl_->call([&] { s = impl_->server->core().state(); });
  return s;
}

std::vector<ReceivedCommand> ModuleSimulator::commands() const {
  std::vector<ReceivedCommand> out;
  // Copied on the loop thread, so the caller's list does not change while the server goes on
  // recording.
  impl_->call([&] {
    const auto& all = impl_->server->commands();
    out.assign(all.begin(), all.end());
  });
  return out;
}

std::vector<ReceivedCommand> ModuleSimulator::commandsWithCode(std::uint32_t code) const {
  std::vector<ReceivedCommand> out;
  // Filtering happens before the copy, so only the matching commands are duplicated.
  impl_->call([&] {
    for (const auto& c : impl_->server->commands())
      if (c.code == code)
        out.push_back(c);
  });
  return out;
}

std::vector<DacBlock> ModuleSimulator::dacBlocks() const {
  std::vector<DacBlock> out;
  impl_->call([&] {
    const auto& all = impl_->server->dacBlocks();
    out.assign(all.begin(), all.end());
  });
  return out;
}

std::vector<std::uint8_t> ModuleSimulator::uartWritten() const {
  std::vector<std::uint8_t> out;
  impl_->call([&] { out = impl_->server->core().uartWritten(); });
  return out;
}

std::vector<StreamEvent> ModuleSimulator::streamEvents() const {
  std::vector<StreamEvent> out;
  impl_->call([&] { out = impl_->server->stream().events(); });
  return out;
}

SimStatus ModuleSimulator::clearRecords() {
  return impl_->call([&] { impl_->server->clearRecords(); });
}

// Polls every 2 ms and runs the predicate on the calling thread with a copy of the statistics, so
// it may call the simulator itself. The time-out is not exact, since a stats() call can itself
// wait for the loop.
bool ModuleSimulator::waitUntil(const std::function<bool(const SimulatorStats&)>& done,
                                int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done(stats()))
      return true;
    // Tested after the predicate, which is therefore asked at least once even with a time-out of
    // 0.
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

} // namespace modsim
