// AdcStream: the owner's handling of ADC packets (1024 bytes: samples from
// offset 0, u64 counter at 1016). Counters advance by 2 per packet; small gaps
// are filled with zero samples so ring positions stay aligned with time, large
// jumps resynchronise. No I/O: the link feeds it each read.
#pragma once

#include <cstdint>

namespace lanx {

constexpr uint64_t kCounterJumpLimit = 200;

struct AdcReadResult {
  bool publish = false;         // adcWriteIndex/adcPacketCounter changed: broadcast them
  bool resynchronised = false;  // a large jump: bump changeCounter, broadcast info
};

class AdcStream {
 public:
  void Reset() {
    writeIndex_ = 0;
    expected_ = 0;
  }
  // Places `packets` packets of one read into the ring. publishedCounter is
  // the adcPacketCounter published before this read; minPackets the start-up
  // window (DriverConfig adcMinPackets).
  AdcReadResult OnRead(const uint8_t* data, int packets, uint16_t wordsPerPacket, int16_t* ring,
                       uint32_t ringSize, uint64_t publishedCounter, uint64_t minPackets);

  uint32_t WriteIndex() const { return writeIndex_; }
  uint64_t Expected() const { return expected_; }
  // Tests start a stream at a given position.
  void SetPosition(uint32_t writeIndex, uint64_t expected) {
    writeIndex_ = writeIndex;
    expected_ = expected;
  }

 private:
  void Put(const uint8_t* samples, uint16_t words, int16_t* ring, uint32_t ringSize);

  uint32_t writeIndex_ = 0;  // W, in samples
  uint64_t expected_ = 0;    // E
};

// True when all 1024 bytes of the packet are zero (the end-of-stream marker).
bool IsEndPacket(const uint8_t* packet);

}  // namespace lanx
