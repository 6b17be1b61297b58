/*
 * Computes an amplitude spectrum for each channel's display record. A record is copied, freed of
 * its mean, weighted, padded with zeros and transformed, and its magnitudes are then scaled to
 * millivolts. ResizeOutputs has to run first: it makes room for the results and clears the memory
 * failure flag, which otherwise keeps ComputeSpectra from working.
 */
#include "analysis/FrequencyAnalysis.h"

#include <algorithm>
#include <cmath>

#include "analysis/FftWindows.h"

namespace velmora {

// The smallest power of two that holds twice the record: 1000 and 1024 points both give 2048. 0
// means that no transform is possible.
int SpectrumTransformLength(int n) {
  if (n <= 0 || n > (1 << (NSP_MAX_ORDER - 2)))
    return 0;
  int d = 1;
  while (d < 2 * n)
    d <<= 1;
  return d;
}

// One more than the n / 2 bins that get computed: 1000 points give 501 outputs, and so do 1001.
int SpectrumOutputLength(int n) {
  return n <= 0 ? 0 : static_cast<int>(std::ceil(n * 0.5 + 0.3));
}

void CSpectrumCalc::ReportMemoryFailure() {
  memoryFailed_ = true;
  if (onMemoryFailed_)
    onMemoryFailed_();
}

// On failure out stays untouched, so the caller must not scale it again.
bool CSpectrumCalc::SpectrumOfBuffer(const double* samples, int n, float* out, int m,
                                     int windowIndex) {
  const int d = SpectrumTransformLength(n);
  if (!samples || !out || d == 0 || m <= 0)
    return false;
  int order = 0;
  while ((1 << order) < d)
    ++order;

  // The work arrays live for one call; the transform's plan is kept by nsp.
  double* work = allocator_.real(2 * d);
  if (!work)
    ReportMemoryFailure();
  DCplx* spectrum = allocator_.complex(d);
  if (!spectrum)
    ReportMemoryFailure();
  bool done = false;
  if (work && spectrum) {
    nspdbZero(work, d);
    nspdbCopy(samples, work, n);
    // The mean goes before the weighting, or a large offset would spread over the lowest bins.
    // Only n points are shifted, which keeps the padding at zero.
    nspdbSub1(nspdMean(work, n), work, n);
    const std::vector<double>& weights = Weights(windowIndex, n);
    nspdbMpy2(weights.data(), work, n);
    // Makes up for the height the window takes away: weights that sum to n / 2 give a factor of 2.
    // A sum of 0 would divide by zero.
    if (weightsSum_ > 0.0)
      nspdbMpy1(n / weightsSum_, work, n);
    if (nspdRealFftNip(work, spectrum, order, NSP_FORW) == NSP_OK) {
      const int bins = n / 2;
      // The magnitudes use the second half of work, which is why 2 * d values were allocated.
      double* power = work + d;
      nspzbPowerSpectr(spectrum, power, bins);
      nspdbSqrt1(power, bins);
      // 2/n: a whole-period sine of amplitude A has |X| = A·n/2 at its bin
      // however far the record was padded (for n a power of two this is 4/d).
      nspdbMpy1(2.0 / n, power, bins);
      const int count = std::min(bins, m);
      for (int j = 0; j < count; ++j)
        out[j] = static_cast<float>(power[j]);
      done = true;
    }
  }
  nspFree(spectrum);
  nspFree(work);
  return done;
}

// Recomputed only for a new window or length. weightsSum_ belongs to the same weights, so read it
// only after this call.
const std::vector<double>& CSpectrumCalc::Weights(int windowIndex, int n) {
  if (windowIndex != weightsIndex_ || static_cast<int>(weights_.size()) != n) {
    weights_.assign(static_cast<size_t>(n), 1.0);
    ApplySpectrumWindow(windowIndex, weights_.data(), n);
    weightsSum_ = nspdSum(weights_.data(), n);
    weightsIndex_ = windowIndex;
  }
  return weights_;
}

void CSpectrumCalc::ResizeOutputs(int n) {
  const size_t m = static_cast<size_t>(SpectrumOutputLength(n));
  // The extra output at the end is not computed by any spectrum and must be zeroed here.
  const size_t written = std::min(m, static_cast<size_t>(std::max(n, 0) / 2));
  memoryFailed_ = false;
  for (auto& out : outputs_) {
    out.resize(m, 0.0f);
    std::fill(out.begin() + static_cast<long>(written), out.end(), 0.0f);
  }
}

void CSpectrumCalc::ComputeSpectra(const SampleBuffers& buffers,
                                   const std::array<float, kChannelCount>& voltsPerDiv,
                                   int windowIndex) {
  for (int ch = kChannel1; ch <= kChannel2 && !memoryFailed_; ++ch) {
    const std::vector<double>& samples = buffers.display[static_cast<size_t>(ch)];
    std::vector<float>& out = outputs_[static_cast<size_t>(ch)];
    const int n = static_cast<int>(samples.size());
    const int m = static_cast<int>(out.size());
    if (!SpectrumOfBuffer(samples.data(), n, out.data(), m, windowIndex))
      continue;
    // Only what this spectrum wrote: a value left over would grow by the scale
    // on every tick.
    nspsbMpy1(voltsPerDiv[static_cast<size_t>(ch)] * 10.0f * 1000.0f, out.data(),
              std::min(n / 2, m));
  }
}

} // namespace velmora
