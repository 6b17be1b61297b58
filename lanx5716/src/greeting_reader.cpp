/*
 * Collects a length-prefixed greeting from reads of any size, first the four length bytes and then
 * the body.
 */
#include "greeting_reader.h"

#include "byte_order.h"

namespace lanx {

void GreetingReader::Reset() {
  lengthFill_ = 0;
  inBody_ = false;
  body_.clear();
  body_.shrink_to_fit();
  bodyFill_ = 0;
}

uint8_t* GreetingReader::Space() { return inBody_ ? body_.data() + bodyFill_ : lengthBytes_ + lengthFill_; }

size_t GreetingReader::SpaceSize() const {
  return inBody_ ? body_.size() - bodyFill_ : sizeof lengthBytes_ - lengthFill_;
}

GreetingStep GreetingReader::Got(size_t n) {
  if (!inBody_) {
    lengthFill_ += n;
    // The length itself may arrive split, say 3 bytes and then 1.
    if (lengthFill_ < sizeof lengthBytes_) return GreetingStep::More;
    const uint32_t length = ReadU32(lengthBytes_);
    // Tested before the allocation, so a received length cannot size the buffer beyond 2048 bytes.
    if (length > kGreetingMax) return GreetingStep::Refused;
    if (length == 0) return GreetingStep::Done;
    body_.assign(length, 0);
    bodyFill_ = 0;
    inBody_ = true;
    return GreetingStep::More;
  }
  bodyFill_ += n;
  if (bodyFill_ < body_.size()) return GreetingStep::More;
  Reset();
  return GreetingStep::Done;
}

}  // namespace lanx
