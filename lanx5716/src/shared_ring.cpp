/*
 * Maps a named block of shared memory once per SharedRing and counts its users under the mutex;
 * the last Release unmaps it, while ReleaseAll unmaps whatever the count.
 */
#include "shared_ring.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "object_names.h"

namespace lanx {

SharedRing::~SharedRing() { ReleaseAll(); }

bool SharedRing::Map(const std::string& name, uint32_t samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Further calls only add a reference; name and samples are not looked at again.
  if (view_ != nullptr) {
    ++refs_;
    return true;
  }
  // A sample takes two bytes, so 1000 samples map 2000.
  const size_t bytes = size_t{samples} * 2;
  const int fd = OpenSharedMemory(name);
  if (fd < 0) return false;
  struct stat st;
  bool ok = DescriptorIsPrivate(fd) && fstat(fd, &st) == 0;
  // Growing is harmless when several processes race; shrinking never happens.
  if (ok && static_cast<size_t>(st.st_size) < bytes) ok = ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  void* p = ok ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // The mapping stays valid without the descriptor, which is closed on failure too.
  close(fd);
  if (p == MAP_FAILED) return false;
  view_ = static_cast<int16_t*>(p);
  size_ = samples;
  refs_ = 1;
  return true;
}

void SharedRing::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (view_ == nullptr) return;
  if (--refs_ > 0) return;
  munmap(view_, size_t{size_} * 2);
  view_ = nullptr;
  size_ = 0;
  refs_ = 0;
}

void SharedRing::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (view_ != nullptr) munmap(view_, size_t{size_} * 2);
  view_ = nullptr;
  size_ = 0;
  refs_ = 0;
}

}  // namespace lanx
