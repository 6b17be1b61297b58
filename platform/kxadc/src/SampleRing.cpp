/*
 * Allocates a zero-filled ring; Rewind publishes position 0 but leaves old samples in place.
 */
#include "SampleRing.h"

namespace kxsim {

SampleRing::SampleRing(int32_t samples) : data_(new int16_t[samples]()), size_(samples) {}

void SampleRing::Rewind() {
  cursor_ = 0;
  Publish();
}

}  // namespace kxsim
