// IpcMessage: the framed messages between the processes (and inside the owner
// process). Header: u16 length, u8 type, u8 class, u32 device number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "device_info_block.h"

namespace lanx {

enum MessageType : uint8_t {
  NOTE_SNAPSHOT_END = 1,
  NOTE_STATE = 2,
  NOTE_INFO = 3,
  NOTE_ADC_PROGRESS = 4,
  NOTE_DAC_PROGRESS = 5,
  REQ_OPEN = 16,
  REQ_CLOSE = 17,
  REQ_PUT_DATA = 18,
  REQ_GET_INFO = 19,
  REQ_PUT_INFO = 20,
  REQ_LOCK = 21,
  REQ_UNLOCK = 22,
  REQ_START = 23,
  REQ_STOP = 24,
  REQ_GET_INPUTS = 25,
  REQ_SET_OUTPUTS = 26,
  REQ_SET_OUTPUT_ENABLE = 27,
  REQ_SEND_COMMAND = 28,
  REQ_RECEIVE_COMMAND = 29,
  NOTE_REPLY = 29,
  REQ_USER_COMMAND = 30,
  REQ_AUX_COMMAND = 31,
};

constexpr uint8_t kClassAnswer = 1;
constexpr uint8_t kClassRequest = 2;
constexpr size_t kHeaderSize = 8;
// Every request ends in a u32 sequence number that its completion (or, for a
// command round trip, its NOTE_REPLY) carries back at its end, so a late
// answer to a call that has given up never completes the next call. 0 in a
// NOTE_REPLY: a reply nobody asked for in a round trip (it is queued).
constexpr size_t kSequenceSize = 4;
constexpr size_t kMaxToOwner = 2056 + kSequenceSize;  // longest request
constexpr size_t kMaxFromOwner = 2080;   // NOTE_INFO
constexpr uint32_t kDeviceCountU = 138;

// IPv4 socket address as it travels: u16 family (2), u16 port in network
// order, 4 address bytes, 8 zero bytes.
struct WireAddress {
  uint8_t bytes[16] = {};
  uint16_t Family() const { return ReadU16(bytes); }
  bool Usable() const { return Family() == 2; }
  // Port in host order (the wire holds it big-endian).
  uint16_t Port() const { return static_cast<uint16_t>((bytes[2] << 8) | bytes[3]); }
  static WireAddress FromIpv4(const uint8_t addr[4], uint16_t port);
};

struct Message {
  std::vector<uint8_t> bytes;  // the whole frame, header included

  size_t Length() const { return bytes.size(); }
  uint8_t Type() const { return bytes[2]; }
  uint8_t Class() const { return bytes[3]; }
  uint32_t Device() const { return ReadU32(bytes.data() + 4); }
  uint8_t* Payload() { return bytes.data() + kHeaderSize; }
  const uint8_t* Payload() const { return bytes.data() + kHeaderSize; }
  void SetClass(uint8_t c) { bytes[3] = c; }
  // The trailing sequence number (messages that carry one).
  uint32_t Sequence() const { return bytes.size() >= kHeaderSize + kSequenceSize ? ReadU32(bytes.data() + bytes.size() - kSequenceSize) : 0; }
  void SetSequence(uint32_t s) {
    if (bytes.size() >= kHeaderSize + kSequenceSize) WriteU32(bytes.data() + bytes.size() - kSequenceSize, s);
  }

  static Message Make(uint8_t type, uint8_t cls, uint32_t device, size_t payloadSize);
};

// Expected total length of a message, by direction; 0 when the type is not
// known in that direction. A message whose length differs is dropped.
size_t RequestLength(uint8_t type);
size_t AnswerLength(uint8_t type);

// True for the messages that end in a sequence number.
bool CarriesSequence(uint8_t type, uint8_t cls);

// A request with payloadSize bytes of payload and its sequence field (0).
Message MakeRequest(uint8_t type, uint32_t device, size_t payloadSize);

// Builders used by the owner side.
Message MakeCompletion(uint8_t requestType, uint32_t device, int32_t result, uint32_t sequence);
Message MakeIoCompletion(uint8_t requestType, uint32_t device, int32_t result,
                         uint32_t outputEnable, uint32_t digitalInputs, uint32_t digitalOutputs,
                         uint32_t sequence);
Message MakeState(uint32_t device, int32_t linkState, const WireAddress& address);
Message MakeInfo(uint32_t device, const DeviceInfoBlock& info, const uint32_t stampWords[4],
                 uint32_t serialWord);
Message MakeAdcProgress(uint32_t device, uint32_t writeIndex, uint64_t packetCounter);
Message MakeDacProgress(uint32_t device, uint32_t readIndex);
Message MakeReply(uint32_t device, const uint8_t reply[kCommandSize], uint32_t sequence);
Message MakeSnapshotEnd();

// Reassembles a byte stream into frames. A length below 8 or above maxLength
// is a protocol error: Feed returns false and the connection must end.
class FrameAssembler {
 public:
  explicit FrameAssembler(size_t maxLength);
  using Sink = std::function<void(Message&&)>;
  bool Feed(const uint8_t* data, size_t size, const Sink& sink);
  size_t Buffered() const { return fill_; }

 private:
  size_t maxLength_;
  std::vector<uint8_t> buffer_;  // maxLength bytes, the frame being read
  size_t fill_ = 0;
  size_t expected_ = 0;  // total length once the length field is read
};

}  // namespace lanx
