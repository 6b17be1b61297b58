// The byte stream on the pipe between the driver's processes, cut into frames:
// the input is split into writes of varying size (its first byte chooses the
// cut), both directions' limits are tried, and every frame handed out has a
// length inside the limit and a header that reads back.
#include <cstdint>
#include <cstddef>

#include "ipc_message.h"

namespace {

void Stream(const uint8_t* data, size_t size, size_t limit, size_t step) {
  lanx::FrameAssembler assembler(limit);
  for (size_t at = 0; at < size; at += step) {
    const size_t n = size - at < step ? size - at : step;
    const bool ok = assembler.Feed(data + at, n, [limit](lanx::Message&& m) {
      if (m.Length() < lanx::kHeaderSize || m.Length() > limit)
        __builtin_trap();
      (void)m.Type();
      (void)m.Class();
      (void)m.Device();
      (void)lanx::RequestLength(m.Type());
      (void)lanx::AnswerLength(m.Type());
    });
    if (!ok)
      return;  // the connection would end here
    if (assembler.Buffered() > limit)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const size_t step = 1 + data[0] % 64;
  Stream(data + 1, size - 1, lanx::kMaxToOwner, step);
  Stream(data + 1, size - 1, lanx::kMaxFromOwner, size);
  return 0;
}
