// Interpolates a raw frame onto the L times denser grid of the display.
#ifndef ACQUISITION_FRAME_INTERPOLATOR_H
#define ACQUISITION_FRAME_INTERPOLATOR_H

#include <utility>
#include <vector>

#include "acquisition/SampleSpan.h"
#include "acquisition/ScopeEnums.h"
#include "nsp/nsp.h"

namespace velmora {

class FrameInterpolator {
 public:
  // Writes the interpolated frame of in (n points) into out: output point t
  // lies at input position t / L. None (or L <= 1, or an unknown kind) copies
  // min(n, size of out) points. Linear fills L (n - 1) + 1 points; SinX
  // zero-pads the spectrum of the frame (padded to c, the first power of two
  // >= 1.5 n) to the first power of two >= L c and fills up to that many. Points
  // of out beyond what the kind produces are left as they were.
  // Returns false, leaving out unchanged, only when the transform cannot be
  // done (length too large, or no memory for a plan).
  bool InterpolateFrame(ConstSamples in, Samples out, int L, Interpolation kind);

 private:
  void Linear(ConstSamples in, Samples out, int L) const;
  bool SinX(ConstSamples in, Samples out, int L);
  // The padding after the first n points of padded_ (c in all).
  void FillPadding(int n, int c);
  // The taper over `length` padding points, kept in table while the length stays.
  static const double* TaperFor(int length, std::vector<double>& table);

  // sin(x)/x work buffers, kept and only grown, so that the tick does not
  // allocate: the padded frame, its zero-padded spectrum and the inverse.
  std::vector<double> padded_;
  std::vector<DCplx> spectrum_;
  std::vector<double> dense_;
  std::vector<double> taperRight_;
  std::vector<double> taperLeft_;
  // (c, e) for which spectrum_ above the forward transform's output is zero.
  std::pair<long long, long long> zeroedFor_{-1, -1};
};

}  // namespace velmora

#endif
