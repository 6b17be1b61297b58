#pragma once
// The heap a vector holds, and giving it back (clear() keeps it).
#include <cstddef>
#include <vector>

namespace plotra {

template <typename T>
void FreeVector(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

template <typename T>
size_t VectorBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

}  // namespace plotra
