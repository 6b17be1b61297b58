// Remote mode: reading one pending command of the data-unit server into the
// command record, whose value buffer grows only when a command needs more, and
// turning its value into v (f64), n (its truncation) and f (its f32 form).
#ifndef PANEL_CREMOTECOMMANDREADER_H
#define PANEL_CREMOTECOMMANDREADER_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "dunit/DUnitCommandRecord.h"
#include "dunit/IDUnitCommandSource.h"

namespace velmora {

struct RemoteCommand {
  int32_t code = 0;
  int32_t valueType = 0;
  double v = 0.0;
  // v truncated; kNoIndex when v is no number or lies beyond the i32 range, so
  // that every range check refuses it.
  int32_t n = 0;
  float f = 0.0f;
};

class CRemoteCommandReader {
 public:
  static constexpr int32_t kNoIndex = INT32_MIN;
  // Gives size bytes from new[] (std::nothrow), or null when there are none.
  using Allocator = std::function<uint8_t*(size_t size)>;

  CRemoteCommandReader();
  ~CRemoteCommandReader();
  CRemoteCommandReader(const CRemoteCommandReader&) = delete;
  CRemoteCommandReader& operator=(const CRemoteCommandReader&) = delete;

  void SetAllocator(Allocator allocator) { allocate_ = std::move(allocator); }

  // Pending size, growing the buffer, reading, converting. False when there is
  // no command, a status is not 0, the buffer cannot be had (capacity 0, the
  // command dropped), or the value type is none of 3, 4, 5 or the value is
  // shorter than its type.
  bool Read(dunit::IDUnitCommandSource& source, RemoteCommand* out);

  const dunit::DUnitCommandRecord& Record() const { return record_; }

 private:
  dunit::DUnitCommandRecord record_;
  Allocator allocate_;
};

} // namespace velmora

#endif
