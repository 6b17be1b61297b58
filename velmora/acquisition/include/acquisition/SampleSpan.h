// A pointer and a length over a plain buffer of samples; the signal
// functions take these so callers can pass vectors, frames or raw arrays.
#ifndef ACQUISITION_SAMPLE_SPAN_H
#define ACQUISITION_SAMPLE_SPAN_H

#include <type_traits>
#include <vector>

namespace velmora {

template <typename T>
class SampleSpan {
 public:
  using Value = std::remove_const_t<T>;

  SampleSpan() = default;
  SampleSpan(T* data, int size) : data_(data), size_(data != nullptr && size > 0 ? size : 0) {}
  // A view of a whole vector; a const vector gives only a read-only span.
  SampleSpan(std::vector<Value>& v) : SampleSpan(v.data(), static_cast<int>(v.size())) {}
  template <typename U = T, typename = std::enable_if_t<std::is_const_v<U>>>
  SampleSpan(const std::vector<Value>& v) : SampleSpan(v.data(), static_cast<int>(v.size())) {}
  // Read-only view of a writable span (a template, so it is never taken for
  // the copy constructor).
  template <typename U, typename = std::enable_if_t<std::is_const_v<T> && std::is_same_v<U, Value>>>
  SampleSpan(SampleSpan<U> s) : SampleSpan(s.data(), s.size()) {}

  T* data() const { return data_; }
  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](int i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  int size_ = 0;
};

using Samples = SampleSpan<double>;
using ConstSamples = SampleSpan<const double>;

}  // namespace velmora

#endif
