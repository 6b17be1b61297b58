#include "SimDevice.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "FrameGenerator.h"

namespace kxsim {
namespace {

// The thread never sleeps shorter than this, so a stream of tiny packets does not
// turn into a busy loop.
constexpr double kMinSleepSeconds = 0.001;

}  // namespace

SimDevice::SimDevice(int number, uint32_t serial)
    : number_(number), serial_(serial), record_(ParamRecord::Defaults(number, serial)) {
  std::string why;
  AcquisitionPlan::FromRecord(record_, plan_, why);
  plan_.WriteBack(record_);
}

SimDevice::~SimDevice() { Stop(); }

bool SimDevice::Apply(const ParamRecord& record) {
  AcquisitionPlan plan;
  std::string why;
  if (!AcquisitionPlan::FromRecord(record, plan, why)) return false;
  record_ = record;
  plan_ = plan;
  plan_.WriteBack(record_);
  return true;
}

void SimDevice::Start(const SimConfig& config) {
  Stop();
  ring->Rewind();
  stopRequested_ = false;
  auto generator = std::make_unique<FrameGenerator>(plan_, config, *ring);
  worker_ = std::thread([this, g = std::move(generator)]() mutable { Run(std::move(g)); });
}

void SimDevice::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SimDevice::Run(std::unique_ptr<FrameGenerator> generator) {
  // Named, so that a per-thread CPU report can tell the module from the rest.
  pthread_setname_np(pthread_self(), "kxadc-module");
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopRequested_) {
    double now = std::chrono::duration<double>(Clock::now() - start).count();
    lock.unlock();
    double due = generator->Advance(now);
    lock.lock();
    double wait = std::max(due - now, kMinSleepSeconds);
    // Long waits are cut so the clock conversion cannot overflow.
    wait = std::min(wait, 1.0);
    wake_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return stopRequested_; });
  }
}

}  // namespace kxsim
