// Interpolation and combining run every tick: once their work buffers have
// grown to the geometry they must not allocate again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "acquisition/FrameCombiner.h"
#include "acquisition/FrameInterpolator.h"

namespace velmora {
namespace {

std::vector<double> Sine(int n, int lead) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = 0.25 * std::sin(2 * M_PI * (i + lead + 0.5) / 150.0);
  return v;
}

TEST(NoAllocation, InterpolationAfterTheFirstFrame) {
  const int n = 1500;
  const int L = 4;
  FrameInterpolator interp;
  const std::vector<double> in = Sine(n, 0);
  std::vector<double> out(L * (n - 1) + 1);
  for (Interpolation kind : {InterpolationSinX, InterpolationLinear}) {
    interp.InterpolateFrame(in, out, L, kind);  // grows the buffers, makes the plans
    const long before = AllocationCount();
    for (int i = 0; i < 3; ++i) interp.InterpolateFrame(in, out, L, kind);
    EXPECT_EQ(AllocationCount() - before, 0) << static_cast<int>(kind);
  }
}

TEST(NoAllocation, CombiningTenFrames) {
  const int length = 2000;
  std::vector<std::vector<double>> frames;
  for (int i = 0; i < 10; ++i) frames.push_back(Sine(length, i % 3));
  std::vector<double> out(length);
  FrameCombiner combiner;
  combiner.CombineFrames(frames, 10, out, 1000, 0.0, 0, 120);
  const long before = AllocationCount();
  for (int i = 0; i < 3; ++i) combiner.CombineFrames(frames, 10, out, 1000, 0.0, 0, 120);
  EXPECT_EQ(AllocationCount() - before, 0);
}

}  // namespace
}  // namespace velmora
