// One line a person or script types into dunit-host, and the event lines it
// prints. Kept apart from the socket loop so both are tested as plain text.
#ifndef DUNIT_HOST_HOSTLINE_H
#define DUNIT_HOST_HOSTLINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "dunit/DUnitCommandRecord.h"
#include "dunit/DUnitFrameParser.h"

namespace dunit_host {

struct HostLine {
  enum class Kind { Empty, Command, Show, Hide, Quit, Error };
  Kind kind = Kind::Empty;
  uint32_t command = 0;
  uint32_t valueType = dunit::kValueF64;
  std::vector<uint8_t> value;  // little-endian bytes of the value
  std::string error;           // for Error
};

// "COMMAND VALUE [i32|f32|f64]" (f64 when the type is left out), "show",
// "hide", "quit"; blank lines and lines starting with '#' are Empty.
HostLine ParseHostLine(const std::string& line);

// The event line of a frame from the unit (without the newline): "values KIND
// COUNT [v ...]" with the values for kind 3, and for every kind when full is
// set; "report KIND VALUE". Empty for frames that print nothing (hello).
std::string EventLine(const dunit::Frame& frame, bool full);

}  // namespace dunit_host

#endif
