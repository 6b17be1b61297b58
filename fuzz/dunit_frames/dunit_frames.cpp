// The byte stream a host sends the program's data-unit server, and the one a
// unit sends a host: cut into frames at varying places (the first byte chooses
// the cut), every command read as the program reads it (pending size, the
// growing record, the value by its type). Frames handed out keep their limits;
// a command is executed only with a value of type 3, 4 or 5 that is whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "dunit/DUnitFrameParser.h"
#include "dunit/IDUnitCommandSource.h"
#include "panel/CRemoteCommandReader.h"

namespace {

// The server's queue, as the program sees it through the two methods.
class QueuedCommands : public dunit::IDUnitCommandSource {
 public:
  std::deque<dunit::CommandFrame> queue;
  int32_t GetPendingSize(int32_t* size) override {
    if (queue.empty()) return 2;
    *size = static_cast<int32_t>(queue.front().value.size());
    return 0;
  }
  int32_t ReadCommand(dunit::DUnitCommandRecord* r) override {
    if (queue.empty()) return 2;
    const dunit::CommandFrame c = queue.front();
    queue.pop_front();
    if (c.value.size() > r->capacity) return 3;
    r->valueType = static_cast<int32_t>(c.valueType);
    r->command = static_cast<int32_t>(c.command);
    r->size = static_cast<uint32_t>(c.value.size());
    for (size_t i = 0; i < c.value.size(); ++i) r->buffer[i] = c.value[i];
    return 0;
  }
};

void ReadAsUnit(const uint8_t* data, size_t size, size_t step) {
  dunit::DUnitFrameParser parser(dunit::DUnitFrameParser::Side::Unit);
  QueuedCommands source;
  velmora::CRemoteCommandReader reader;
  for (size_t at = 0; at < size; at += step) {
    parser.Feed(data + at, size - at < step ? size - at : step);
    dunit::Frame f;
    dunit::DUnitFrameParser::Status s;
    while ((s = parser.Next(f)) == dunit::DUnitFrameParser::Status::Ready) {
      if (f.type == dunit::FrameType::Command) {
        if (f.command.value.size() > dunit::kMaxCommandValueBytes) __builtin_trap();
        source.queue.push_back(f.command);
      } else if (f.type != dunit::FrameType::Show) {
        __builtin_trap();  // a unit takes nothing else
      }
    }
    if (s == dunit::DUnitFrameParser::Status::Malformed) break;  // the link would end here
    if (parser.Buffered() > dunit::kMaxHostFrameLength + 4 + step) __builtin_trap();
  }
  while (!source.queue.empty()) {
    const dunit::CommandFrame c = source.queue.front();
    velmora::RemoteCommand cmd;
    if (!reader.Read(source, &cmd)) continue;
    if (c.valueType < 3 || c.valueType > 5) __builtin_trap();
    if (c.value.size() < (c.valueType == 5 ? 8u : 4u)) __builtin_trap();
    if (cmd.n != velmora::CRemoteCommandReader::kNoIndex && cmd.n != static_cast<int32_t>(std::trunc(cmd.v)))
      __builtin_trap();
    if (reader.Record().capacity < c.value.size()) __builtin_trap();
  }
}

void ReadAsHost(const uint8_t* data, size_t size, size_t step) {
  dunit::DUnitFrameParser parser(dunit::DUnitFrameParser::Side::Host);
  for (size_t at = 0; at < size; at += step) {
    parser.Feed(data + at, size - at < step ? size - at : step);
    dunit::Frame f;
    dunit::DUnitFrameParser::Status s;
    while ((s = parser.Next(f)) == dunit::DUnitFrameParser::Status::Ready)
      if (f.type == dunit::FrameType::Values && f.values.values.size() > dunit::kMaxValueCount) __builtin_trap();
    if (s == dunit::DUnitFrameParser::Status::Malformed) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 64;
  ReadAsUnit(data + 1, size - 1, step);
  ReadAsUnit(data + 1, size - 1, size);
  ReadAsHost(data + 1, size - 1, step);
  return 0;
}
