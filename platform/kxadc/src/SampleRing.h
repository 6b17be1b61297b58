// The ring of interleaved channel 1 / channel 2 codes and its write position.
// One writer (the device thread) fills pairs and then publishes the position
// with release order; readers take it with acquire order and read below it.
#ifndef KXADC_SAMPLE_RING_H
#define KXADC_SAMPLE_RING_H

#include <atomic>
#include <cstdint>
#include <memory>

namespace kxsim {

class SampleRing {
 public:
  explicit SampleRing(int32_t samples);

  int16_t* Data() { return data_.get(); }
  int32_t Size() const { return size_; }

  int32_t PublishedPosition() const { return published_.load(std::memory_order_acquire); }

  // Writer side.
  void Rewind();
  void WritePair(int16_t ch1, int16_t ch2) {
    data_[cursor_] = ch1;
    data_[cursor_ + 1] = ch2;
    cursor_ += 2;
    if (cursor_ >= size_) cursor_ = 0;
  }
  void Publish() { published_.store(cursor_, std::memory_order_release); }

 private:
  std::unique_ptr<int16_t[]> data_;
  int32_t size_;
  int32_t cursor_ = 0;  // touched by the writer only
  std::atomic<int32_t> published_{0};
};

}  // namespace kxsim

#endif
