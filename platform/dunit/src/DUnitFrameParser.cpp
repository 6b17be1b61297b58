/*
 * Buffers a peer's bytes and decodes them one frame at a time. Feed appends to the buffer; Next
 * checks the header at start_ and has Decode check and unpack the payload. start_ moves on only
 * after a successful decode, so NeedMore leaves the partial frame for a later call. Each refusal
 * goes through Fail, after which Feed ignores input. One Feed can complete several frames, so
 * callers repeat Next until it stops returning Ready.
 */
#include "dunit/DUnitFrameParser.h"

namespace dunit {

// The limit follows the reading side: a unit accepts a length of at most 4 + 12 + 4096 = 4112.
DUnitFrameParser::DUnitFrameParser(Side side)
    : side_(side), limit_(side == Side::Unit ? kMaxHostFrameLength : kMaxUnitFrameLength) {}

void DUnitFrameParser::Feed(const uint8_t* data, size_t size) {
  if (failed_ || size == 0) return;
  // Drop what was handed out before growing the buffer again.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
    // Moves the unread tail only when it is smaller than the part already read: with 70000 of
    // 100000 bytes read, 30000 move; with 70000 of 200000, none do.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

DUnitFrameParser::Status DUnitFrameParser::Fail(const char* why) {
  failed_ = true;
  error_ = why;
  buffer_.clear();
  start_ = 0;
  return Status::Malformed;
}

DUnitFrameParser::Status DUnitFrameParser::Next(Frame& out) {
  if (failed_) return Status::Malformed;
  const size_t have = buffer_.size() - start_;
  if (have < 4) return Status::NeedMore;
  const uint8_t* p = buffer_.data() + start_;
  const uint32_t length = GetU32(p);
  // Checked before waiting for the rest, so an oversized frame is refused at once.
  if (length < 4) return Fail("frame shorter than its header");
  if (length > limit_) return Fail("frame longer than allowed");
  // The version is the fifth byte, checked as soon as it is there.
  if (have >= 5 && p[4] != kWireVersion) return Fail("unknown wire version");
  // The length leaves out its own 4 bytes, so an empty frame of length 4 needs 8. Past this line
  // the whole header is readable.
  if (have < 4 + static_cast<size_t>(length)) return Status::NeedMore;
  if (p[6] != 0 || p[7] != 0) return Fail("reserved header bytes not zero");
  const auto type = static_cast<FrameType>(p[5]);
  if (!Decode(type, p + kFrameHeaderSize, length - 4, out)) return Status::Malformed;
  start_ += 4 + static_cast<size_t>(length);
  return Status::Ready;
}

// Fail empties the buffer that Decode's p points into, so Decode must return at once.
bool DUnitFrameParser::Refuse(const char* why) {
  Fail(why);
  return false;
}

bool DUnitFrameParser::Decode(FrameType type, const uint8_t* p, size_t n, Frame& out) {
  // Only the fields of this type are written; a reused Frame keeps older values in the others, so
  // readers must go by type.
  out.type = type;
  const bool unit = side_ == Side::Unit;
  switch (type) {
  case FrameType::Command: {
    if (!unit) return Refuse("command sent to a host");
    if (n < 12) return Refuse("command frame too short");
    const uint32_t size = GetU32(p + 8);
    if (size > kMaxCommandValueBytes) return Refuse("command value too large");
    // The sizes must agree exactly: an 8-byte value needs a payload of 20.
    if (n != 12 + static_cast<size_t>(size)) return Refuse("command frame length does not match its value");
    out.command.valueType = GetU32(p);
    out.command.command = GetU32(p + 4);
    out.command.value.assign(p + 12, p + 12 + size);
    return true;
  }
  case FrameType::Show: {
    if (!unit) return Refuse("show sent to a host");
    if (n != 4) return Refuse("show frame of wrong length");
    const uint32_t v = GetU32(p);
    if (v > 1) return Refuse("show frame neither 0 nor 1");
    out.show = v == 1;
    return true;
  }
  case FrameType::Hello:
    if (unit) return Refuse("hello sent to a unit");
    if (n != 0) return Refuse("hello frame not empty");
    return true;
  case FrameType::Report:
    if (unit) return Refuse("report sent to a unit");
    if (n != 8) return Refuse("report frame of wrong length");
    out.kind = static_cast<int32_t>(GetU32(p));
    out.value = GetF32(p + 4);
    return true;
  case FrameType::Values: {
    if (unit) return Refuse("values sent to a unit");
    if (n < 8) return Refuse("values frame too short");
    const uint32_t count = GetU32(p + 4);
    // Checked before the resize, so a peer cannot make it allocate for more values than it sent.
    if (count > kMaxValueCount || n != 8 + 4 * static_cast<size_t>(count))
      return Refuse("values frame length does not match its count");
    out.values.kind = static_cast<int32_t>(GetU32(p));
    out.values.values.resize(count);
    for (uint32_t i = 0; i < count; ++i) out.values.values[i] = GetF32(p + 8 + 4 * static_cast<size_t>(i));
    return true;
  }
  }
  // Reached by type bytes outside the enum, such as 9, which the cast in Next lets through.
  return Refuse("unknown frame type");
}

}  // namespace dunit
