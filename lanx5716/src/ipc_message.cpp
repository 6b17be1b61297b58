/*
 * Builds the frames in which requests, completions and notes travel, states the total length
 * expected for each type and direction, and cuts a received byte stream back into frames. The
 * message builders all rest on Message::Make, which sizes the frame once and fills in the header,
 * so the writes that follow must stay within the payload size asked for. RequestLength and
 * AnswerLength repeat those sizes, so a change of layout has to be made in both places.
 * FrameAssembler looks only at the length field and leaves type and class to its sink.
 */
#include "ipc_message.h"

#include <algorithm>
#include <cstring>

namespace lanx {

WireAddress WireAddress::FromIpv4(const uint8_t addr[4], uint16_t port) {
  WireAddress a;
  WriteU16(a.bytes, 2);
  // High byte first, as Port() reads it back: 5000 (0x1388) is stored as 0x13, 0x88.
  a.bytes[2] = static_cast<uint8_t>(port >> 8);
  a.bytes[3] = static_cast<uint8_t>(port);
  std::memcpy(a.bytes + 4, addr, 4);
  return a;
}

Message Message::Make(uint8_t type, uint8_t cls, uint32_t device, size_t payloadSize) {
  Message m;
  m.bytes.assign(kHeaderSize + payloadSize, 0);
  // The length counts the header too and has 16 bits, so a frame can be at most 65535 bytes long.
  WriteU16(m.bytes.data(), static_cast<uint16_t>(m.bytes.size()));
  m.bytes[2] = type;
  m.bytes[3] = cls;
  WriteU32(m.bytes.data() + 4, device);
  return m;
}

size_t RequestLength(uint8_t type) {
  switch (type) {
    case REQ_OPEN: return 32 + kSequenceSize;
    case REQ_CLOSE: case REQ_GET_INFO: case REQ_LOCK: case REQ_UNLOCK: case REQ_GET_INPUTS:
      return 8 + kSequenceSize;
    case REQ_PUT_DATA: case REQ_PUT_INFO: return 8 + kBlockSize + kSequenceSize;
    case REQ_START: case REQ_STOP: case REQ_SET_OUTPUTS: case REQ_SET_OUTPUT_ENABLE: return 12 + kSequenceSize;
    case REQ_SEND_COMMAND: case REQ_USER_COMMAND: case REQ_AUX_COMMAND: return 8 + kCommandSize + kSequenceSize;
    default: return 0;  // REQ_RECEIVE_COMMAND is never sent
  }
}

bool CarriesSequence(uint8_t type, uint8_t cls) {
  if (cls == kClassRequest) return RequestLength(type) != 0;
  // Type 29 is both REQ_RECEIVE_COMMAND and NOTE_REPLY; only the class tells them apart, which is
  // why requests are settled first.
  return type == NOTE_REPLY || (type >= REQ_OPEN && type <= REQ_SET_OUTPUT_ENABLE) || type == REQ_SEND_COMMAND;
}

Message MakeRequest(uint8_t type, uint32_t device, size_t payloadSize) {
  return Message::Make(type, kClassRequest, device, payloadSize + kSequenceSize);
}

size_t AnswerLength(uint8_t type) {
  switch (type) {
    case NOTE_SNAPSHOT_END: return 8;
    case NOTE_STATE: return 28;
    case NOTE_INFO: return 8 + kBlockSize + 24;
    case NOTE_ADC_PROGRESS: return 24;
    case NOTE_DAC_PROGRESS: return 16;
    case NOTE_REPLY: return 8 + kCommandSize + kSequenceSize;
    case REQ_GET_INPUTS: case REQ_SET_OUTPUTS: case REQ_SET_OUTPUT_ENABLE: return 24 + kSequenceSize;
    default:
      // REQ_USER_COMMAND and REQ_AUX_COMMAND fall through to 0: they have no completion of their
      // own.
      if ((type >= REQ_OPEN && type <= REQ_STOP) || type == REQ_SEND_COMMAND) return 12 + kSequenceSize;
      return 0;
  }
}

Message MakeCompletion(uint8_t requestType, uint32_t device, int32_t result, uint32_t sequence) {
  Message m = Message::Make(requestType, kClassAnswer, device, 4 + kSequenceSize);
  WriteU32(m.Payload(), static_cast<uint32_t>(result));
  m.SetSequence(sequence);
  return m;
}

Message MakeIoCompletion(uint8_t requestType, uint32_t device, int32_t result,
                         uint32_t outputEnable, uint32_t digitalInputs, uint32_t digitalOutputs,
                         uint32_t sequence) {
  Message m = Message::Make(requestType, kClassAnswer, device, 16 + kSequenceSize);
  m.SetSequence(sequence);
  WriteU32(m.Payload(), static_cast<uint32_t>(result));
  WriteU32(m.Payload() + 4, outputEnable);
  WriteU32(m.Payload() + 8, digitalInputs);
  WriteU32(m.Payload() + 12, digitalOutputs);
  return m;
}

Message MakeState(uint32_t device, int32_t linkState, const WireAddress& address) {
  Message m = Message::Make(NOTE_STATE, kClassAnswer, device, 20);
  WriteU32(m.Payload(), static_cast<uint32_t>(linkState));
  std::memcpy(m.Payload() + 4, address.bytes, 16);
  return m;
}

Message MakeInfo(uint32_t device, const DeviceInfoBlock& info, const uint32_t stampWords[4],
                 uint32_t serialWord) {
  // The 24 bytes behind the block are four stamp words, the serial word and four bytes left zero.
  Message m = Message::Make(NOTE_INFO, kClassAnswer, device, kBlockSize + 24);
  std::memcpy(m.Payload(), info.bytes, kBlockSize);
  for (int i = 0; i < 4; ++i) WriteU32(m.Payload() + kBlockSize + 4 * i, stampWords[i]);
  WriteU32(m.Payload() + kBlockSize + 16, serialWord);
  return m;
}

Message MakeAdcProgress(uint32_t device, uint32_t writeIndex, uint64_t packetCounter) {
  // The first payload word stays zero, which puts the 64-bit counter at frame offset 16, a
  // multiple of 8.
  Message m = Message::Make(NOTE_ADC_PROGRESS, kClassAnswer, device, 16);
  WriteU32(m.Payload() + 4, writeIndex);
  WriteU64(m.Payload() + 8, packetCounter);
  return m;
}

Message MakeDacProgress(uint32_t device, uint32_t readIndex) {
  Message m = Message::Make(NOTE_DAC_PROGRESS, kClassAnswer, device, 8);
  WriteU32(m.Payload() + 4, readIndex);
  return m;
}

Message MakeReply(uint32_t device, const uint8_t reply[kCommandSize], uint32_t sequence) {
  Message m = Message::Make(NOTE_REPLY, kClassAnswer, device, kCommandSize + kSequenceSize);
  std::memcpy(m.Payload(), reply, kCommandSize);
  m.SetSequence(sequence);
  return m;
}

Message MakeSnapshotEnd() { return Message::Make(NOTE_SNAPSHOT_END, kClassAnswer, 0, 0); }

FrameAssembler::FrameAssembler(size_t maxLength) : maxLength_(maxLength), buffer_(maxLength) {}

// Reads two bytes for the length, then the rest of the frame, and keeps a partial frame between
// calls. An 8-byte frame arriving as 1 and then 9 bytes is delivered in the second call, whose
// last two bytes are already the next length.
bool FrameAssembler::Feed(const uint8_t* data, size_t size, const Sink& sink) {
  while (size > 0) {
    const size_t want = expected_ == 0 ? 2 : expected_;
    const size_t take = std::min(want - fill_, size);
    std::memcpy(buffer_.data() + fill_, data, take);
    fill_ += take;
    data += take;
    size -= take;
    if (fill_ < want) break;
    if (expected_ == 0) {
      expected_ = ReadU16(buffer_.data());
      // The upper bound keeps the copy above inside buffer_. Nothing is reset on failure, so this
      // assembler must not be fed again.
      if (expected_ < kHeaderSize || expected_ > maxLength_) return false;
      // fill_ stays at 2 because the length bytes are part of the frame.
      continue;
    }
    Message m;
    m.bytes.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(expected_));
    // Cleared before the sink runs, so Buffered() is 0 inside it.
    fill_ = 0;
    expected_ = 0;
    sink(std::move(m));
  }
  return true;
}

}  // namespace lanx
