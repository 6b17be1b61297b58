// GreetingReader: the greeting a module sends first on each connection, a u32
// length (little-endian, at most kGreetingMax) and that many bytes. It is read
// exactly, so nothing that follows it is taken for greeting. No I/O: the
// channel reads into Space() and reports what came with Got().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lanx {

constexpr uint32_t kGreetingMax = 2048;

enum class GreetingStep {
  More,     // read on, into Space()
  Done,     // the greeting is over; what follows is the channel's traffic
  Refused,  // a length past kGreetingMax: not a module of ours, end the connection
};

class GreetingReader {
 public:
  void Reset();
  // Where the next read goes, and at most how many bytes it may bring.
  uint8_t* Space();
  size_t SpaceSize() const;
  // n bytes (1..SpaceSize()) have arrived in Space().
  GreetingStep Got(size_t n);
  bool InBody() const { return inBody_; }

 private:
  uint8_t lengthBytes_[4] = {};
  size_t lengthFill_ = 0;
  bool inBody_ = false;
  std::vector<uint8_t> body_;
  size_t bodyFill_ = 0;
};

}  // namespace lanx
