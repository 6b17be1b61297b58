/*
 * Serves one fixed-size block per call from a staging batch and refills the batch from the ring
 * when it runs out, so changed sizes take effect only at the next refill.
 */
#include "dac_stream.h"

#include <cstring>

namespace lanx {

bool DacStream::Next(const int16_t* ring, uint32_t ringSize, uint16_t wordsPerBlock, uint16_t blocksPerBatch,
                     uint8_t out[kUnitBytes]) {
  bool refilled = false;
  if (batchIndex_ >= batchCount_) {
    batchCount_ = blocksPerBatch < 1 ? 1 : (blocksPerBatch > 2 ? 2 : blocksPerBatch);
    batchIndex_ = 0;
    if (wordsPerBlock > ringSize) wordsPerBlock = static_cast<uint16_t>(ringSize);
    for (int b = 0; b < batchCount_; ++b) {
      if (ring != nullptr && ringSize > 0) {
        const uint32_t r = readIndex_ % ringSize;
        // Splits the copy at the ring's end: size 1000, r 900 and 500 words give 100 words, then
        // 400 from the start, and readIndex_ becomes 400.
        const uint32_t first = ringSize - r < wordsPerBlock ? ringSize - r : wordsPerBlock;
        std::memcpy(staging_[b], ring + r, size_t{first} * 2);
        std::memcpy(staging_[b] + size_t{first} * 2, ring, size_t{wordsPerBlock - first} * 2);
        const uint32_t next = r + wordsPerBlock;
        readIndex_ = next >= ringSize ? next - ringSize : next;
      }
      ++blockCounter_;
    }
    refilled = true;
  }
  std::memcpy(out, staging_[batchIndex_], kUnitBytes);
  ++batchIndex_;
  return refilled;
}

}  // namespace lanx
