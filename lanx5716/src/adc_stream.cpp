/*
 * Writes the owner's ADC packets into a circular sample ring and tracks which counter should come
 * next. OnRead compares each packet's counter with the expected one, pads or resynchronises, and
 * lets Put store the samples and move the write index that both share across reads.
 */
#include "adc_stream.h"

#include <cstring>

#include "byte_order.h"
#include "session_channel.h"

namespace lanx {

void AdcStream::Put(const uint8_t* samples, uint16_t words, int16_t* ring, uint32_t ringSize) {
  uint32_t w = writeIndex_ % ringSize;
  // Copies in two parts at the ring's end: with ringSize 1000, w 900 and 508 words, 100 go at 900,
  // 408 at 0, and the index becomes 408. Needs words <= ringSize.
  const uint32_t first = ringSize - w < words ? ringSize - w : words;
  if (samples != nullptr) {
    std::memcpy(ring + w, samples, size_t{first} * 2);
    std::memcpy(ring, samples + size_t{first} * 2, size_t{words - first} * 2);
  } else {
    std::memset(ring + w, 0, size_t{first} * 2);
    std::memset(ring, 0, size_t{words - first} * 2);
  }
  w += words;
  writeIndex_ = w >= ringSize ? w - ringSize : w;
}

AdcReadResult AdcStream::OnRead(const uint8_t* data, int packets, uint16_t wordsPerPacket, int16_t* ring,
                                uint32_t ringSize, uint64_t publishedCounter, uint64_t minPackets) {
  AdcReadResult result;
  if (packets <= 0 || ring == nullptr || ringSize == 0) return result;
  if (wordsPerPacket > ringSize) wordsPerPacket = static_cast<uint16_t>(ringSize);
  uint64_t lastCounter = 0;
  for (int i = 0; i < packets; ++i) {
    const uint8_t* packet = data + size_t(i) * kUnitBytes;
    // Between packets expected_ is the last counter plus 1, so this step and the one after Put add
    // up to 2.
    expected_ += 1;
    const uint64_t s = ReadU64(packet + 1016);
    if (s < expected_) {
      expected_ = s;
    } else if (s > expected_ && expected_ > minPackets) {
      if (s > expected_ + kCounterJumpLimit) {
        expected_ = s;
        result.publish = false;
        result.resynchronised = true;
        return result;  // the rest of this read is dropped
      }
      // After counter 4, a packet with 10 finds expected_ at 6, so two zero packets stand in for 6
      // and 8.
      do {
        Put(nullptr, wordsPerPacket, ring, ringSize);
        expected_ += 2;
      } while (expected_ < s);
      if (s < expected_) expected_ = s;
    }
    Put(packet, wordsPerPacket, ring, ringSize);
    expected_ += 1;
    // Until a counter has been published, packets numbered 0 rewind the index, so the next packet
    // overwrites them.
    if (s == 0 && publishedCounter == 0) writeIndex_ = 0;
    lastCounter = s;
  }
  result.publish = !(lastCounter == 0 && publishedCounter == 0);
  return result;
}

bool IsEndPacket(const uint8_t* packet) {
  static const uint8_t kZero[kUnitBytes] = {};
  return std::memcmp(packet, kZero, kUnitBytes) == 0;
}

}  // namespace lanx
