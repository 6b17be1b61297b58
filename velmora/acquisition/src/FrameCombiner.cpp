#include "acquisition/FrameCombiner.h"

#include <algorithm>

#include "acquisition/TriggerSearch.h"
#include "nsp/nsp.h"

namespace velmora {

namespace {

// Copies m samples and removes their mean; returns the Euclidean norm of the result.
double Centre(ConstSamples src, int m, std::vector<double>& work) {
  work.resize(m);
  nspdbCopy(src.data(), work.data(), m);
  nspdbSub1(nspdMean(work.data(), m), work.data(), m);
  return nspdNorm(work.data(), m, NSP_L2);
}

}  // namespace

double FrameCombiner::FrameSimilarity(ConstSamples a, ConstSamples b) {
  const int m = std::min(a.size(), b.size());
  if (m == 0) return 0.0;
  const double normA = Centre(a, m, workA_);
  return SimilarityToCentred(normA, b, m);
}

double FrameCombiner::SimilarityToCentred(double normA, ConstSamples b, int m) {
  const double normB = Centre(b, m, workB_);
  // A constant frame has nothing to compare (and would divide 0 by 0).
  if (normA == 0.0 || normB == 0.0) return 0.0;
  nspdbMpy2(workA_.data(), workB_.data(), m);
  const double similarity = nspdNorm(workB_.data(), m, NSP_L1) / (normA * normB);
  return std::min(similarity, 1.0);  // identical frames may round a hair above 1
}

void FrameCombiner::CombineFrames(const ConstSamples* frames, int count, Samples out, int start, double level,
                                  int slope, int window) {
  if (frames == nullptr || count <= 0 || out.empty()) return;
  if (count == 1) {
    nspdbCopy(frames[0].data(), out.data(), std::min(frames[0].size(), out.size()));
    return;
  }
  AlignFrames(frames, count, start, level, slope, window);
  AverageAligned(frames, count, out);
}

void FrameCombiner::AlignFrames(const ConstSamples* frames, int count, int start, double level, int slope,
                                int window) {
  used_.clear();
  shifts_.assign(std::max(count, 0), 0);
  alignedCount_ = std::max(count, 0);
  if (frames == nullptr || count <= 0) return;
  const int newest = count - 1;
  const int crossing = FindCrossing(frames[newest], start, level, slope, window);
  if (crossing > 0) {
    shifts_[newest] = crossing - start;
    // The newest frame is compared with every other: centre it once per length.
    int centredLength = -1;
    double normNewest = 0.0;
    for (int j = 0; j < newest; ++j) {
      const int m = std::min(frames[newest].size(), frames[j].size());
      if (m == 0) continue;
      if (m != centredLength) {
        normNewest = Centre(frames[newest], m, workA_);
        centredLength = m;
      }
      if (!(SimilarityToCentred(normNewest, frames[j], m) > kSimilarityThreshold)) continue;
      const int g = FindCrossing(frames[j], start, level, slope, window);
      if (g > 0) {
        shifts_[j] = g - start;
        used_.push_back(j);
      }
    }
  }
  used_.push_back(newest);
}

void FrameCombiner::UseNewestOnly(int count) {
  used_.clear();
  shifts_.assign(std::max(count, 0), 0);
  alignedCount_ = std::max(count, 0);
  if (count > 0) used_.push_back(count - 1);
}

void FrameCombiner::AverageAligned(const ConstSamples* frames, int count, Samples out) {
  if (frames == nullptr || out.empty() || used_.empty() || count != alignedCount_) return;
  // out[t] = mean over the used frames of frame[clamp(t + shift)]; summed
  // frame by frame so the inner loops run straight through memory.
  const int length = out.size();
  nspdbZero(out.data(), length);
  for (int m : used_) {
    // Clamp inside the frame as well: a frame shorter than out must not be read past its end.
    const int last = std::min(length, frames[m].size()) - 1;
    if (last < 0) continue;
    const double* f = frames[m].data();
    const int shift = shifts_[m];
    const int lowEnd = std::clamp(-shift, 0, length);            // t + shift < 0 below this
    const int highStart = std::clamp(last - shift + 1, lowEnd, length);  // t + shift > last from here
    for (int t = 0; t < lowEnd; ++t) out[t] += f[0];
    for (int t = lowEnd; t < highStart; ++t) out[t] += f[t + shift];
    for (int t = highStart; t < length; ++t) out[t] += f[last];
  }
  nspdbMpy1(1.0 / static_cast<double>(used_.size()), out.data(), length);
}

const ConstSamples* FrameCombiner::Views(const std::vector<std::vector<double>>& frames, int& count) {
  count = std::min(count, static_cast<int>(frames.size()));
  views_.clear();
  for (int i = 0; i < count; ++i) views_.emplace_back(frames[i]);
  return views_.data();
}

void FrameCombiner::CombineFrames(const std::vector<std::vector<double>>& frames, int count, Samples out,
                                  int start, double level, int slope, int window) {
  const ConstSamples* views = Views(frames, count);
  CombineFrames(views, count, out, start, level, slope, window);
}

void FrameCombiner::AlignFrames(const std::vector<std::vector<double>>& frames, int count, int start,
                                double level, int slope, int window) {
  const ConstSamples* views = Views(frames, count);
  AlignFrames(views, count, start, level, slope, window);
}

void FrameCombiner::AverageAligned(const std::vector<std::vector<double>>& frames, int count, Samples out) {
  const ConstSamples* views = Views(frames, count);
  AverageAligned(views, count, out);
}

}  // namespace velmora
