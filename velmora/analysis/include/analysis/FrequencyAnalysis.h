// The amplitude spectra of the display buffers of channels 1 and 2, in
// millivolts, for the spectrum window.
//
// Each spectrum zero-pads its n samples to d = 2^ceil(log2(2n)) points, so bin
// j lies at j / (d × dt), dt being the spacing of the display points, and
// ⌊n/2⌋ bins cover up to a quarter of the point rate. The mean is removed, the
// window's amplitude loss restored, and the magnitudes scaled so that a sine
// of amplitude A reads A at its bin with the rectangular window.
#ifndef ANALYSIS_FREQUENCYANALYSIS_H
#define ANALYSIS_FREQUENCYANALYSIS_H

#include <array>
#include <functional>
#include <vector>

#include <nsp/nsp.h>

#include "acquisition/ChannelIndex.h"
#include "acquisition/SampleBuffers.h"

namespace velmora {

// Transform length for n samples: the first power of two not below 2n; 0 for
// n <= 0 or beyond the transform's reach.
int SpectrumTransformLength(int n);
// Output array length for a display buffer of n points: ceil(n/2 + 0.3).
int SpectrumOutputLength(int n);

// Where the work arrays come from; tests put in one that fails.
struct SpectrumAllocator {
  double* (*real)(int length) = nspdMalloc;
  DCplx* (*complex)(int length) = nspzMalloc;
};

class CSpectrumCalc {
 public:
  // Told once for each work array that could not be allocated.
  void SetOnMemoryFailed(std::function<void()> handler) { onMemoryFailed_ = std::move(handler); }
  void SetAllocator(const SpectrumAllocator& a) { allocator_ = a; }

  // Writes min(⌊n/2⌋, m) magnitudes of samples[0..n) into out, in the
  // samples' units; the rest of out is left as it was. False, with out
  // unchanged, when there is nothing to transform or no memory.
  bool SpectrumOfBuffer(const double* samples, int n, float* out, int m, int windowIndex);

  // The display buffers are n points long now: every output array gets
  // SpectrumOutputLength(n) elements, new ones zero. Bins the next spectrum
  // will not write are cleared, so nothing of an earlier record lingers there.
  void ResizeOutputs(int n);
  // Both spectra, in millivolts: voltsPerDiv[i] is the value of channel i's
  // volts-per-division step (screen heights × 10 × that = volts). After a
  // failed allocation nothing is computed (and nothing reported again) until
  // the next resize or ClearMemoryFailure, so a tick does not raise the
  // message ten times a second.
  void ComputeSpectra(const SampleBuffers& buffers, const std::array<float, kChannelCount>& voltsPerDiv,
                      int windowIndex);

  bool MemoryFailed() const { return memoryFailed_; }
  void ClearMemoryFailure() { memoryFailed_ = false; }

  const std::vector<float>& Output(int channel) const { return outputs_[static_cast<size_t>(channel)]; }

 private:
  // A work array could not be had: rest and tell the owner.
  void ReportMemoryFailure();

  // The weights of the last window and length, and their sum: the window
  // functions cost more than the transform, and both change only with a
  // choice or a record.
  const std::vector<double>& Weights(int windowIndex, int n);

  SpectrumAllocator allocator_;
  std::vector<double> weights_;
  int weightsIndex_ = -1;
  double weightsSum_ = 0.0;
  std::function<void()> onMemoryFailed_;
  std::array<std::vector<float>, kChannelCount> outputs_;
  bool memoryFailed_ = false;
};

} // namespace velmora

#endif
