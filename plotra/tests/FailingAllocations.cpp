// Replacements of the global allocation functions of this test program that
// can be told to fail. Every form is replaced, so that no allocation is made
// by one allocator and released by another.
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// These counters are process-wide, so allocations from all threads draw on the same budget. They
// are constant-initialised, which matters because operator new can run before main.
std::atomic<bool> g_armed{false};
std::atomic<long> g_left{0};
std::atomic<long> g_refused{0};

// fetch_sub returns the value before the decrement. With g_left at 2, two calls see 2 and 1 and
// pass; the third sees 0 and is refused, as are later ones while the count runs negative. Unarmed
// calls return before touching the budget.
bool Refuse() {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  if (g_left.fetch_sub(1, std::memory_order_relaxed) > 0) return false;
  g_refused.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// malloc(0) may return null, which the throwing forms would report as out of memory, so an empty
// request takes one byte.
void* Allocate(std::size_t size) { return Refuse() ? nullptr : std::malloc(size == 0 ? 1 : size); }

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (Refuse()) return nullptr;
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc traditionally requires: 40
  // bytes at alignment 32 become 64.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

namespace plotra::testing {

// Arming comes last, once both counts are set. A second object alive at the same time would
// restart the shared counts, and its destructor would disarm the first.
FailingAllocations::FailingAllocations(long succeeding) {
  g_refused.store(0);
  g_left.store(succeeding);
  g_armed.store(true);
}
FailingAllocations::~FailingAllocations() { g_armed.store(false); }
long FailingAllocations::Refused() const { return g_refused.load(); }

}  // namespace plotra::testing

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
// The nothrow forms spend the same budget but hand a refusal back as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = AllocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}

// free takes blocks from both malloc and aligned_alloc, so every form below can ignore size and
// alignment. Releasing gives nothing back to the budget.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
