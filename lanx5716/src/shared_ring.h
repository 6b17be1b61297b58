// One process's mapping of one named sample ring (2 x size bytes of shared
// memory), reference counted within the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace lanx {

class SharedRing {
 public:
  SharedRing() = default;
  ~SharedRing();
  SharedRing(const SharedRing&) = delete;
  SharedRing& operator=(const SharedRing&) = delete;

  // Maps the ring, or adds a reference if it is mapped already.
  bool Map(const std::string& name, uint32_t samples);
  // Drops one reference; at 0 the mapping is removed.
  void Release();
  void ReleaseAll();
  int16_t* View() const { return view_; }
  uint32_t Size() const { return size_; }
  int References() const { return refs_; }

 private:
  std::mutex mutex_;  // Map/Release run on caller threads of one device
  int16_t* view_ = nullptr;
  uint32_t size_ = 0;
  int refs_ = 0;
};

}  // namespace lanx
