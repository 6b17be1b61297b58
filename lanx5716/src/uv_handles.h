// Heap-allocated libuv handles that free themselves once closed, so their
// owners can go away without waiting for the close callbacks.
#pragma once

#include <uv.h>

namespace lanx {

template <typename Handle>
void CloseAndDelete(Handle*& h) {
  if (h == nullptr) return;
  uv_handle_t* base = reinterpret_cast<uv_handle_t*>(h);
  h = nullptr;
  if (uv_is_closing(base)) return;
  uv_close(base, [](uv_handle_t* closed) { delete reinterpret_cast<Handle*>(closed); });
}

}  // namespace lanx
