// The owner event: a manual-reset "an owner exists" flag in named shared
// memory. Waiters sleep on a futex over a wake counter beside the flag, so a
// process killed at any point (waiting, setting, resetting) holds nothing the
// others could wait for: there is no lock inside the object at all.
#pragma once

#include <atomic>
#include <string>

namespace lanx {

struct OwnerEventShared;

class OwnerEvent {
 public:
  OwnerEvent() = default;
  ~OwnerEvent();
  OwnerEvent(const OwnerEvent&) = delete;
  OwnerEvent& operator=(const OwnerEvent&) = delete;

  // Creates (non-signalled) or opens the object; initLockPath serialises the
  // first initialisation between processes.
  bool Open(const std::string& shmName, const std::string& initLockPath);
  bool IsOpen() const { return shared_ != nullptr; }
  void Set();
  void Reset();
  bool IsSet();
  // Waits until the flag is set or *stop becomes true; wakes on WakeWaiters.
  // Returns true if the flag is set.
  bool WaitSetOrStop(const std::atomic<bool>& stop);
  // Wakes every waiter of every process so it re-checks its stop flag.
  void WakeWaiters();
  void Close();

 private:
  OwnerEventShared* shared_ = nullptr;
};

}  // namespace lanx
