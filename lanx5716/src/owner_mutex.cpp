/*
 * Wraps flock() on one descriptor as a mutex between processes: TryTake needs a successful Open
 * first, and held_ lets repeated calls skip the kernel.
 */
#include "owner_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "object_names.h"

namespace lanx {

OwnerMutex::~OwnerMutex() { Close(); }

bool OwnerMutex::Open(const std::string& path) {
  if (fd_ >= 0) return true;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (!DescriptorIsPrivate(fd)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool OwnerMutex::TryTake() {
  if (fd_ < 0) return false;
  if (held_) return true;
  held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

void OwnerMutex::Release() {
  if (fd_ >= 0 && held_) flock(fd_, LOCK_UN);
  held_ = false;
}

void OwnerMutex::Close() {
  // Unlocking explicitly frees the lock even if a forked child still has the descriptor open.
  Release();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace lanx
