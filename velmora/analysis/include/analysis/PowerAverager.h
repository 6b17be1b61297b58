// Averaging of successive spectra of one channel: the mean power over the
// last frames (a plain mean until that many frames came, then a running one
// weighted 1/frames), shown as its square root, so noise settles and a steady
// component keeps its level. Restarted whenever what it averages changes.
#ifndef ANALYSIS_POWERAVERAGER_H
#define ANALYSIS_POWERAVERAGER_H

#include <vector>

namespace velmora {

class CSpectrumAverager {
 public:
  // The next averaging starts afresh.
  void Restart() { count_ = 0; }
  // Adds a spectrum of m magnitudes and returns the averaged magnitudes (m of
  // them, valid until the next call). frames <= 1 returns the spectrum itself.
  // A different m restarts the averaging.
  const float* Add(const float* spectrum, int m, int frames);
  int Count() const { return count_; }

 private:
  std::vector<double> power_;
  std::vector<float> shown_;
  int count_ = 0;
};

} // namespace velmora

#endif
