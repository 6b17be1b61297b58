// The owner mutex: an exclusive flock() on a file. The kernel drops the lock
// when the holding process dies, which is the abandoned case (it counts as
// taken by the next one to try).
#pragma once

#include <string>

namespace lanx {

class OwnerMutex {
 public:
  OwnerMutex() = default;
  ~OwnerMutex();
  OwnerMutex(const OwnerMutex&) = delete;
  OwnerMutex& operator=(const OwnerMutex&) = delete;

  bool Open(const std::string& path);  // create or open, not owned
  bool IsOpen() const { return fd_ >= 0; }
  bool TryTake();                      // without waiting
  void Release();
  void Close();

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace lanx
