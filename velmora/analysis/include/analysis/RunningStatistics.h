// Mean, extremes and spread of a stream of readings, kept in constant space
// with Welford's update, so a long run neither allocates nor loses precision
// to a growing sum of squares.
#ifndef ANALYSIS_RUNNINGSTATISTICS_H
#define ANALYSIS_RUNNINGSTATISTICS_H

#include <cstdint>

namespace velmora {

class RunningStatistics {
 public:
  void Add(double x);
  void Reset() { *this = RunningStatistics(); }

  int64_t Count() const { return count_; }
  // The latest reading; 0 before the first.
  double Current() const { return current_; }
  double Mean() const { return mean_; }
  double Minimum() const { return min_; }
  double Maximum() const { return max_; }
  // Population standard deviation of the readings (the spread of what was
  // read, as the RMS reading is of the samples); 0 for fewer than two.
  double Sigma() const;

 private:
  int64_t count_ = 0;
  double current_ = 0.0;
  double mean_ = 0.0;
  double m2_ = 0.0;  // sum of squared deviations from the running mean
  double min_ = 0.0;
  double max_ = 0.0;
};

}  // namespace velmora

#endif
