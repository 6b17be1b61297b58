#include "owner_event.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "object_names.h"

namespace lanx {

// Changes whenever the layout does, so an object left by an older build is
// initialised afresh rather than misread.
constexpr uint32_t kEventMagic = 0x4C584631;  // "LXF1"

struct OwnerEventShared {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> signalled;
  // Bumped by every Set and WakeWaiters; waiters sleep on it, so a wake-up
  // between their look at the flag and their sleep is never lost.
  std::atomic<uint32_t> wakeCount;
  uint32_t spare;
};
static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");

namespace {

// Shared (not private) futex: waiters and wakers are in different processes.
void FutexWaitMs(std::atomic<uint32_t>* word, uint32_t expected, int ms) {
  timespec rel{ms / 1000, (ms % 1000) * 1000000L};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, expected, &rel, nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

OwnerEvent::~OwnerEvent() { Close(); }

bool OwnerEvent::Open(const std::string& shmName, const std::string& initLockPath) {
  if (shared_ != nullptr) return true;
  // The init lock keeps a second process from using the object before the
  // first has initialised it; the kernel drops it if the holder dies.
  const int lockFd = open(initLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return false;
  if (!DescriptorIsPrivate(lockFd) || flock(lockFd, LOCK_EX) != 0) {
    close(lockFd);
    return false;
  }
  bool ok = false;
  const int fd = OpenSharedMemory(shmName);
  if (fd >= 0) {
    struct stat st;
    if (DescriptorIsPrivate(fd) && fstat(fd, &st) == 0) {
      const bool sized = static_cast<size_t>(st.st_size) == sizeof(OwnerEventShared);
      if (sized || ftruncate(fd, sizeof(OwnerEventShared)) == 0) {
        void* p = mmap(nullptr, sizeof(OwnerEventShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
          auto* s = static_cast<OwnerEventShared*>(p);
          // A fresh object reads all zero: a valid, non-signalled event.
          if (s->magic.load() != kEventMagic) {
            s->signalled.store(0);
            s->wakeCount.store(0);
            s->magic.store(kEventMagic);
          }
          shared_ = s;
          ok = true;
        }
      }
    }
    close(fd);
  }
  flock(lockFd, LOCK_UN);
  close(lockFd);
  return ok;
}

void OwnerEvent::Set() {
  if (shared_ == nullptr) return;
  shared_->signalled.store(1);
  shared_->wakeCount.fetch_add(1);
  FutexWakeAll(&shared_->wakeCount);
}

void OwnerEvent::Reset() {
  if (shared_ == nullptr) return;
  shared_->signalled.store(0);
}

bool OwnerEvent::IsSet() { return shared_ != nullptr && shared_->signalled.load() != 0; }

bool OwnerEvent::WaitSetOrStop(const std::atomic<bool>& stop) {
  if (shared_ == nullptr) return false;
  for (;;) {
    const uint32_t seen = shared_->wakeCount.load();
    if (shared_->signalled.load() != 0) return true;
    if (stop.load()) return false;
    // Bounded slices: a stop flag set without WakeWaiters is still seen.
    FutexWaitMs(&shared_->wakeCount, seen, 200);
  }
}

void OwnerEvent::WakeWaiters() {
  if (shared_ == nullptr) return;
  shared_->wakeCount.fetch_add(1);
  FutexWakeAll(&shared_->wakeCount);
}

void OwnerEvent::Close() {
  if (shared_ != nullptr) munmap(shared_, sizeof(OwnerEventShared));
  shared_ = nullptr;
}

}  // namespace lanx
