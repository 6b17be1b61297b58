// Cuts a byte stream from a peer into checked frames. Bytes arrive in pieces of
// any size; a frame is handed out only when it is whole and well formed. The
// first malformed frame (wrong version, unknown or unexpected type, a length
// beyond the limit, a payload that does not match its type) makes the parser
// fail for good: the caller closes that connection.
#ifndef DUNIT_DUNITFRAMEPARSER_H
#define DUNIT_DUNITFRAMEPARSER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dunit/DUnitWire.h"

namespace dunit {

struct CommandFrame {
  uint32_t valueType = 0;
  uint32_t command = 0;
  std::vector<uint8_t> value;
};

struct ValuesFrame {
  int32_t kind = 0;
  std::vector<float> values;
};

struct Frame {
  FrameType type = FrameType::Hello;
  CommandFrame command;  // Command
  bool show = false;     // Show
  int32_t kind = 0;      // Report
  float value = 0.0f;    // Report
  ValuesFrame values;    // Values
};

class DUnitFrameParser {
 public:
  enum class Status { NeedMore, Ready, Malformed };
  enum class Side { Unit, Host };  // who reads: a unit takes Command and Show, a host the rest

  explicit DUnitFrameParser(Side side);

  void Feed(const uint8_t* data, size_t size);
  // The next frame into out; Malformed stays so.
  Status Next(Frame& out);
  // Why the stream was refused (empty while it is not).
  const std::string& Error() const { return error_; }
  size_t Buffered() const { return buffer_.size() - start_; }

 private:
  Status Fail(const char* why);
  bool Refuse(const char* why);
  bool Decode(FrameType type, const uint8_t* p, size_t n, Frame& out);

  Side side_;
  uint32_t limit_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace dunit

#endif
