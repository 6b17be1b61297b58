// DacStream: the owner's side of the DAC stream. Blocks are staged in batches
// of one or two from the DAC ring at the read position R and written one at a
// time, each when the previous write has completed (TCP paces the stream).
#pragma once

#include <cstdint>

#include "session_channel.h"

namespace lanx {

class DacStream {
 public:
  // DAC reset of the stop sequences.
  void ResetPositions() {
    readIndex_ = 0;
    blockCounter_ = 0;
  }
  void ResetBatch() { batchIndex_ = batchCount_ = 0; }
  // Copies the next staged block into out (1024 bytes), refilling the batch
  // from the ring first when it is used up. Returns true when it refilled
  // (the read position changed and must be published).
  bool Next(const int16_t* ring, uint32_t ringSize, uint16_t wordsPerBlock, uint16_t blocksPerBatch,
            uint8_t out[kUnitBytes]);

  uint32_t ReadIndex() const { return readIndex_; }
  uint64_t BlockCounter() const { return blockCounter_; }
  void SetReadIndex(uint32_t r) { readIndex_ = r; }

 private:
  uint32_t readIndex_ = 0;  // R, in samples
  uint64_t blockCounter_ = 0;
  uint8_t staging_[2][kUnitBytes] = {};
  int batchIndex_ = 0;
  int batchCount_ = 0;
};

}  // namespace lanx
