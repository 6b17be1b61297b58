/*
 * Tracks mean, spread and extremes in one pass without storing samples.
 */
#include "analysis/RunningStatistics.h"

#include <cmath>

namespace velmora {

void RunningStatistics::Add(double x) {
  ++count_;
  current_ = x;
  if (count_ == 1) {
    mean_ = min_ = max_ = x;
    m2_ = 0.0;
    return;
  }
  const double delta = x - mean_;
  mean_ += delta / static_cast<double>(count_);
  // Needs the deviations from both old and new mean: 1 then 3 adds 2 * 1, so Sigma is 1.
  m2_ += delta * (x - mean_);
  if (x < min_) min_ = x;
  if (x > max_) max_ = x;
}

double RunningStatistics::Sigma() const {
  if (count_ < 2) return 0.0;
  return std::sqrt(m2_ / static_cast<double>(count_));
}

}  // namespace velmora
