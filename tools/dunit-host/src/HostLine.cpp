/*
 * Turns one typed line into a HostLine and one received frame into an event line, with no I/O and
 * no state kept between calls. ParseHostLine splits on white space, tries the single words first
 * and then reads a code, a value and an optional type, leaving through Error at the first part
 * that does not fit.
 */
#include "HostLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace dunit_host {

namespace {

// Starts from a fresh HostLine, so a command code parsed before the failure does not reach the
// caller.
HostLine Error(const std::string& why) {
  HostLine l;
  l.kind = HostLine::Kind::Error;
  l.error = why;
  return l;
}

template <typename T>
void PutBytes(std::vector<uint8_t>& out, T v) {
  // The bytes are copied in the machine's own order, so the build stops on a machine where that is
  // not the promised little-endian order.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian values");
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.assign(b, b + sizeof(T));
}

std::string Number(float v) {
  char text[32];
  // Nine significant digits are enough to read back the same float. They also show its rounding:
  // 0.001f prints as 0.00100000005.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

}  // namespace

HostLine ParseHostLine(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  HostLine l;
  // The empty test has to come first, as words[0] does not exist on a blank line. Leading blanks
  // are already gone, so an indented '#' is a comment too.
  if (words.empty() || words[0][0] == '#') return l;
  if (words.size() == 1) {
    if (words[0] == "show") l.kind = HostLine::Kind::Show;
    if (words[0] == "hide") l.kind = HostLine::Kind::Hide;
    if (words[0] == "quit") l.kind = HostLine::Kind::Quit;
    // An unknown single word such as "shows" is still Empty here and falls through to the
    // word-count error.
    if (l.kind != HostLine::Kind::Empty) return l;
  }
  if (words.size() < 2 || words.size() > 3)
    return Error("expected COMMAND VALUE [i32|f32|f64], show, hide or quit");

  char* end = nullptr;
  errno = 0;
  const unsigned long long code = std::strtoull(words[0].c_str(), &end, 10);
  // strtoull accepts a minus sign and wraps the result, hence the explicit test for '-'. A
  // leftover character, as in "x", leaves *end non-zero, and 4294967296 fails the range test.
  if (*end || errno || words[0][0] == '-' || code > UINT32_MAX)
    return Error("command code must be a number from 0 to 4294967295: " + words[0]);
  l.command = static_cast<uint32_t>(code);

  const std::string type = words.size() == 3 ? words[2] : "f64";
  const std::string& text = words[1];
  errno = 0;
  if (type == "i32") {
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // 3000000000 fits a long long and is caught by the range test; "1.5" stops at the point and is
    // caught by *end.
    if (*end || errno || v < INT32_MIN || v > INT32_MAX) return Error("not a 32-bit integer: " + text);
    l.valueType = dunit::kValueI32;
    PutBytes(l.value, static_cast<int32_t>(v));
  } else if (type == "f32" || type == "f64") {
    const double v = std::strtod(text.c_str(), &end);
    if (*end || text.empty()) return Error("not a number: " + text);
    if (type == "f32") {
      l.valueType = dunit::kValueF32;
      PutBytes(l.value, static_cast<float>(v));
    } else {
      l.valueType = dunit::kValueF64;
      PutBytes(l.value, v);
    }
  } else {
    return Error("value type must be i32, f32 or f64: " + type);
  }
  l.kind = HostLine::Kind::Command;
  return l;
}

std::string EventLine(const dunit::Frame& frame, bool full) {
  switch (frame.type) {
  case dunit::FrameType::Values: {
    const auto& v = frame.values.values;
    std::string s = "values " + std::to_string(frame.values.kind) + " " + std::to_string(v.size());
    // Other kinds still print their kind and count, as in "values 0 2", so a reader knows that
    // values arrived.
    if (full || frame.values.kind == 3)
      for (float x : v) s += " " + Number(x);
    return s;
  }
  case dunit::FrameType::Report:
    return "report " + std::to_string(frame.kind) + " " + Number(frame.value);
  default:
    return {};
  }
}

}  // namespace dunit_host
