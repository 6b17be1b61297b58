#include "owner_event.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "object_names.h"

namespace lanx {

constexpr uint32_t kEventReady = 0x4C414E58;  // "LANX"

struct OwnerEventShared {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  uint32_t ready;
  uint32_t signalled;
};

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
      const bool fresh = st.st_size == 0;
      if (!fresh || ftruncate(fd, sizeof(OwnerEventShared)) == 0) {
        void* p = mmap(nullptr, sizeof(OwnerEventShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
          auto* s = static_cast<OwnerEventShared*>(p);
          if (s->ready != kEventReady) {
            pthread_mutexattr_t ma;
            pthread_mutexattr_init(&ma);
            pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
            pthread_mutex_init(&s->mutex, &ma);
            pthread_mutexattr_destroy(&ma);
            pthread_condattr_t ca;
            pthread_condattr_init(&ca);
            pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
            pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
            pthread_cond_init(&s->cond, &ca);
            pthread_condattr_destroy(&ca);
            s->signalled = 0;
            s->ready = kEventReady;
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

void OwnerEvent::Lock() {
  // A process that died holding the mutex leaves it "owner dead"; the flag it
  // guards is a single word, so it is always consistent.
  if (pthread_mutex_lock(&shared_->mutex) == EOWNERDEAD) pthread_mutex_consistent(&shared_->mutex);
}

void OwnerEvent::Unlock() { pthread_mutex_unlock(&shared_->mutex); }

void OwnerEvent::Set() {
  if (shared_ == nullptr) return;
  Lock();
  shared_->signalled = 1;
  pthread_cond_broadcast(&shared_->cond);
  Unlock();
}

void OwnerEvent::Reset() {
  if (shared_ == nullptr) return;
  Lock();
  shared_->signalled = 0;
  Unlock();
}

bool OwnerEvent::IsSet() {
  if (shared_ == nullptr) return false;
  Lock();
  const bool set = shared_->signalled != 0;
  Unlock();
  return set;
}

bool OwnerEvent::WaitSetOrStop(const std::atomic<bool>& stop) {
  if (shared_ == nullptr) return false;
  Lock();
  while (shared_->signalled == 0 && !stop.load()) {
    // A waiter killed inside the wait could swallow a wake-up; the short
    // period bounds how long that can delay anyone.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += 200 * 1000 * 1000;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    if (pthread_cond_timedwait(&shared_->cond, &shared_->mutex, &deadline) == EOWNERDEAD) {
      pthread_mutex_consistent(&shared_->mutex);
    }
  }
  const bool set = shared_->signalled != 0;
  Unlock();
  return set;
}

void OwnerEvent::WakeWaiters() {
  if (shared_ == nullptr) return;
  Lock();
  pthread_cond_broadcast(&shared_->cond);
  Unlock();
}

void OwnerEvent::Close() {
  if (shared_ != nullptr) munmap(shared_, sizeof(OwnerEventShared));
  shared_ = nullptr;
}

}  // namespace lanx
