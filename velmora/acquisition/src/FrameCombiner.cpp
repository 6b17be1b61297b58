#include "acquisition/FrameCombiner.h"

#include <algorithm>

#include "acquisition/TriggerSearch.h"
#include "nsp/nsp.h"

namespace velmora {

double FrameCombiner::FrameSimilarity(ConstSamples a, ConstSamples b) {
  const int m = std::min(a.size(), b.size());
  if (m == 0) return 0.0;
  workA_.resize(m);
  workB_.resize(m);
  nspdbCopy(a.data(), workA_.data(), m);
  nspdbCopy(b.data(), workB_.data(), m);
  nspdbSub1(nspdMean(workA_.data(), m), workA_.data(), m);
  nspdbSub1(nspdMean(workB_.data(), m), workB_.data(), m);
  const double normA = nspdNorm(workA_.data(), m, NSP_L2);
  const double normB = nspdNorm(workB_.data(), m, NSP_L2);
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
  const int newest = count - 1;
  used_.clear();
  shifts_.assign(count, 0);
  const int crossing = FindCrossing(frames[newest], start, level, slope, window);
  if (crossing > 0) {
    shifts_[newest] = crossing - start;
    for (int j = 0; j < newest; ++j) {
      if (!(FrameSimilarity(frames[newest], frames[j]) > kSimilarityThreshold)) continue;
      const int g = FindCrossing(frames[j], start, level, slope, window);
      if (g > 0) {
        shifts_[j] = g - start;
        used_.push_back(j);
      }
    }
  }
  used_.push_back(newest);

  const int length = out.size();
  const double weight = 1.0 / static_cast<double>(used_.size());
  for (int t = 0; t < length; ++t) {
    double sum = 0.0;
    for (int m : used_) {
      // Clamp inside the frame as well: a frame shorter than out must not be read past its end.
      const int last = std::min(length, frames[m].size()) - 1;
      if (last < 0) continue;
      sum += frames[m][std::clamp(t + shifts_[m], 0, last)];
    }
    out[t] = sum * weight;
  }
}

void FrameCombiner::CombineFrames(const std::vector<std::vector<double>>& frames, int count, Samples out,
                                  int start, double level, int slope, int window) {
  count = std::min(count, static_cast<int>(frames.size()));
  views_.clear();
  for (int i = 0; i < count; ++i) views_.emplace_back(frames[i]);
  CombineFrames(views_.data(), count, out, start, level, slope, window);
}

}  // namespace velmora
