#pragma once
// Allocations that run out on purpose, for the out-of-memory paths: while
// armed, the first `succeeding` operator new calls of this test program
// succeed and every later one throws std::bad_alloc.
#include <cstddef>

namespace plotra::testing {

class FailingAllocations {
public:
  explicit FailingAllocations(long succeeding);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  // Allocations refused so far.
  long Refused() const;
};

}  // namespace plotra::testing
