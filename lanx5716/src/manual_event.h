// A manual-reset event within one process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lanx {

class ManualEvent {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    cond_.notify_all();
  }
  // A woken waiter tests the flag again under the mutex, so a Reset() that gets in first sends it
  // back to waiting.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
  }
  bool IsSet() {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return set_; });
  }
  // Returns false only if the event is still unset when d runs out; an event already set returns
  // at once.
  bool WaitFor(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, d, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool set_ = false;
};

}  // namespace lanx
