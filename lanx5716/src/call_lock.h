// CallLock: the lock that lets a device's serialised calls run one at a
// time, with a bounded wait. Built on a mutex and a condition variable
// rather than std::timed_mutex, whose timed wait ThreadSanitizer cannot see.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lanx {

class CallLock {
 public:
  bool try_lock_for(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!free_.wait_for(lock, wait, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  void lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    free_.wait(lock, [this] { return !held_; });
    held_ = true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool held_ = false;
};

// Takes lock's lock within `wait`: the milliseconds it waited, or -1 when it
// did not come in time (a call then gives up).
inline int LockWithin(std::unique_lock<CallLock>& lock, std::chrono::milliseconds wait) {
  const auto begun = std::chrono::steady_clock::now();
  if (!lock.try_lock_for(wait)) return -1;
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count());
}

}  // namespace lanx
