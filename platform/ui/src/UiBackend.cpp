/*
 * Keeps the process-wide pointer to the current back end, readable from any thread, and passes
 * ownerless message boxes to it. With no back end set, a box answers IDCANCEL.
 */
#include "ui/UiBackend.h"

#include <atomic>

namespace ui {

namespace {
std::atomic<UiBackend*> g_backend{nullptr};
}

UiBackend* CurrentBackend() {
  return g_backend.load(std::memory_order_acquire);
}

// Returns the back end that was replaced, so the caller can put it back.
UiBackend* SetCurrentBackend(UiBackend* b) {
  return g_backend.exchange(b, std::memory_order_acq_rel);
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style) {
  UiBackend* b = CurrentBackend();
  return b ? b->ShowMessageBox(nullptr, text, caption, style) : IDCANCEL;
}

} // namespace ui
