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

}  // namespace lanx
