/*
 * Averages spectra as power, bin by bin, and returns the root: amplitudes 1 and 7 give sqrt((1 +
 * 49) / 2) = 5.
 */
#include "analysis/PowerAverager.h"

#include <algorithm>
#include <cmath>

namespace velmora {

const float* CSpectrumAverager::Add(const float* spectrum, int m, int frames) {
  if (frames <= 1 || m <= 0) {
    count_ = 0;
    return spectrum;
  }
  const size_t size = static_cast<size_t>(m);
  if (power_.size() != size) {
    power_.assign(size, 0.0);
    shown_.assign(size, 0.0f);
    count_ = 0;
  }
  // Once the count stops at frames, the weight stays 1/frames, so older spectra fade out gradually
  // instead of dropping out.
  count_ = std::min(count_ + 1, frames);
  const double weight = 1.0 / count_;
  for (size_t j = 0; j < size; ++j) {
    const double p = static_cast<double>(spectrum[j]) * spectrum[j];
    power_[j] = count_ == 1 ? p : power_[j] + (p - power_[j]) * weight;
    shown_[j] = static_cast<float>(std::sqrt(power_[j]));
  }
  return shown_.data();
}

} // namespace velmora
