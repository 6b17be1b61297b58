// Combines the frames kept per channel into the display buffer: one frame is
// copied; ten frames (very fast time bases) are aligned on their trigger
// crossings and the similar ones averaged.
#ifndef ACQUISITION_FRAME_COMBINER_H
#define ACQUISITION_FRAME_COMBINER_H

#include <vector>

#include "acquisition/SampleSpan.h"

namespace velmora {

class FrameCombiner {
 public:
  // Frames whose similarity to the newest one exceeds this are averaged with it.
  static constexpr double kSimilarityThreshold = 0.99;

  // sum |a_i - mean a| |b_i - mean b| / (|a - mean a| |b - mean b|) over the
  // shorter length, in [0, 1]; identical frames give 1. 0 when either frame is
  // empty or constant (nothing to compare).
  double FrameSimilarity(ConstSamples a, ConstSamples b);

  // frames[0 .. count-1], the newest last. With one frame, out receives a copy
  // of it (as many points as the shorter of the two). With more, the frames
  // similar to the newest are shifted so that their crossings of level on the
  // edge (FindCrossing from start within window) line up with the newest
  // frame's, and out is their mean. Without a crossing in the newest frame
  // (or one at index 0) out is the newest frame alone, unshifted.
  void CombineFrames(const ConstSamples* frames, int count, Samples out, int start, double level, int slope,
                     int window);
  // The same over the per-channel frame list as the sample buffers keep it;
  // the first count frames are used.
  void CombineFrames(const std::vector<std::vector<double>>& frames, int count, Samples out, int start,
                     double level, int slope, int window);

  // The two steps of combining, for channels that must keep their timing
  // against each other: the frames to use and their shifts are found once,
  // in the trigger source's frames (as CombineFrames does), and then every
  // channel's frames are averaged with those same shifts.
  void AlignFrames(const ConstSamples* frames, int count, int start, double level, int slope, int window);
  void AlignFrames(const std::vector<std::vector<double>>& frames, int count, int start, double level,
                   int slope, int window);
  // Without a source to align on: the newest of count frames alone, unshifted.
  void UseNewestOnly(int count);
  // out[t] = mean over the aligned frames of frame[clamp(t + shift)].
  void AverageAligned(const ConstSamples* frames, int count, Samples out);
  void AverageAligned(const std::vector<std::vector<double>>& frames, int count, Samples out);

 private:
  const ConstSamples* Views(const std::vector<std::vector<double>>& frames, int& count);
  // Similarity of the frame centred in workA_ (its norm given) to b, over m samples.
  double SimilarityToCentred(double normA, ConstSamples b, int m);

  // Work buffers kept between calls, so a tick allocates nothing once the
  // geometry has settled.
  std::vector<double> workA_;
  std::vector<double> workB_;
  std::vector<int> used_;
  std::vector<int> shifts_;
  std::vector<ConstSamples> views_;
  int alignedCount_ = 0;  // frames the alignment was found for
};

}  // namespace velmora

#endif
