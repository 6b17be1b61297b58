// Frame similarity and the aligned averaging of the kept frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "acquisition/FrameCombiner.h"
#include "acquisition/TriggerSearch.h"

namespace velmora {
namespace {

constexpr int kLength = 600;
constexpr int kStart = 300;
constexpr double kLevel = 0.0;
constexpr int kWindow = 120;  // N x L x 3 with N = 10, L = 4

std::vector<double> Noise(int n, unsigned seed, double amplitude = 0.3) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-amplitude, amplitude);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

// A sine of period 200 points rising through 0 half a point before kStart + lead.
std::vector<double> Sine(int n, int lead, double amplitude = 0.25) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = amplitude * std::sin(2 * M_PI * (i - kStart - lead + 0.5) / 200.0);
  return v;
}

// What the output must be when only `frame` is used with its crossing c.
std::vector<double> ShiftedBy(const std::vector<double>& frame, int shift) {
  std::vector<double> v(frame.size());
  const int last = static_cast<int>(frame.size()) - 1;
  for (int t = 0; t <= last; ++t) v[t] = frame[std::clamp(t + shift, 0, last)];
  return v;
}

TEST(FrameSimilarity, IdenticalScaledAndUnrelatedFrames) {
  FrameCombiner combiner;
  const std::vector<double> a = Sine(kLength, 0);
  EXPECT_NEAR(combiner.FrameSimilarity(a, a), 1.0, 1e-12);
  std::vector<double> b = a;
  for (double& x : b) x = 3.0 * x + 0.7;  // gain and offset do not matter
  EXPECT_NEAR(combiner.FrameSimilarity(a, b), 1.0, 1e-12);
  EXPECT_LE(combiner.FrameSimilarity(a, b), 1.0);
  EXPECT_LT(combiner.FrameSimilarity(Noise(kLength, 1), Noise(kLength, 2)), 0.9);
  EXPECT_LT(combiner.FrameSimilarity(a, Noise(kLength, 3)), 0.9);
}

TEST(FrameSimilarity, ComparesTheShorterLength) {
  FrameCombiner combiner;
  const std::vector<double> a = Sine(kLength, 0);
  std::vector<double> longer = a;
  const std::vector<double> tail = Noise(400, 9);
  longer.insert(longer.end(), tail.begin(), tail.end());
  EXPECT_NEAR(combiner.FrameSimilarity(a, longer), 1.0, 1e-12);
  EXPECT_NEAR(combiner.FrameSimilarity(longer, a), 1.0, 1e-12);
}

TEST(FrameSimilarity, ConstantOrEmptyFramesAreNotSimilar) {
  FrameCombiner combiner;
  const std::vector<double> flat(kLength, 0.25);  // exact in binary, as device codes are
  EXPECT_EQ(combiner.FrameSimilarity(flat, flat), 0.0);
  EXPECT_EQ(combiner.FrameSimilarity(flat, Sine(kLength, 0)), 0.0);
  EXPECT_EQ(combiner.FrameSimilarity(ConstSamples(), Sine(kLength, 0)), 0.0);
}

TEST(CombineFrames, OneFrameIsCopied) {
  FrameCombiner combiner;
  const std::vector<std::vector<double>> frames = {Sine(kLength, 7)};
  std::vector<double> out(kLength + 5, 9.0);
  combiner.CombineFrames(frames, 1, out, kStart, kLevel, 0, kWindow);
  EXPECT_TRUE(std::equal(frames[0].begin(), frames[0].end(), out.begin()));
  EXPECT_EQ(out[kLength], 9.0);  // only the shorter length
  std::vector<double> shorter(100, 9.0);
  combiner.CombineFrames(frames, 1, shorter, kStart, kLevel, 0, kWindow);
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), frames[0].begin()));
}

class TenFrames : public ::testing::Test {
 protected:
  std::vector<double> Combine() {
    std::vector<double> out(kLength, 9.0);
    combiner.CombineFrames(frames, static_cast<int>(frames.size()), out, kStart, kLevel, 0, kWindow);
    return out;
  }
  FrameCombiner combiner;
  std::vector<std::vector<double>> frames;
};

TEST_F(TenFrames, NoSimilarFrameGivesTheNewestShiftedByItsCrossing) {
  for (unsigned i = 0; i < 9; ++i) frames.push_back(Noise(kLength, 20 + i));
  frames.push_back(Sine(kLength, 10));  // crossing 10 points after kStart
  const int c = FindCrossing(frames.back(), kStart, kLevel, 0, kWindow);
  ASSERT_GT(c, kStart);
  EXPECT_EQ(Combine(), ShiftedBy(frames.back(), c - kStart));
}

TEST_F(TenFrames, SimilarFramesAreAlignedOnTheirCrossings) {
  // The same sine caught at ten slightly different trigger points: once
  // aligned, every frame agrees and the mean is the newest frame aligned.
  // All crossings lie after the start, so every search runs forwards and stops
  // on the first sample past the level (a backward search would stop one sample
  // earlier, on the last one before it).
  for (int i = 0; i < 10; ++i) frames.push_back(Sine(kLength, (i * 3) % 5 + 1));
  for (int i = 0; i < 9; ++i) ASSERT_GT(combiner.FrameSimilarity(frames[9], frames[i]), 0.99);
  const int c = FindCrossing(frames.back(), kStart, kLevel, 0, kWindow);
  ASSERT_GT(c, 0);
  const std::vector<double> expected = ShiftedBy(frames.back(), c - kStart);
  const std::vector<double> out = Combine();
  // Away from the clamped ends the aligned frames coincide.
  for (int t = 5; t < kLength - 5; ++t) ASSERT_NEAR(out[t], expected[t], 1e-15) << t;
  // Unaligned, the mean would be visibly off.
  double plainMean = 0;
  for (const auto& f : frames) plainMean += f[kStart + 3] / 10;
  EXPECT_GT(std::fabs(plainMean - expected[kStart + 3]), 5e-3);
}

TEST_F(TenFrames, DissimilarAndUncrossedFramesAreLeftOut) {
  const std::vector<double> newest = Sine(kLength, 3);
  for (int i = 0; i < 5; ++i) frames.push_back(Sine(kLength, 3));  // used
  frames.push_back(Noise(kLength, 40));                          // not similar
  std::vector<double> noCrossing = Sine(kLength, 3);
  for (int t = kStart - kWindow; t < kStart + kWindow; ++t) noCrossing[t] = 0.5;
  frames.push_back(noCrossing);                          // no crossing in the window
  frames.push_back(Sine(kLength, 3));                    // used
  frames.push_back(Noise(kLength, 41));                  // not similar
  frames.push_back(newest);
  ASSERT_LT(combiner.FrameSimilarity(newest, frames[5]), 0.99);
  const int c = FindCrossing(newest, kStart, kLevel, 0, kWindow);
  const std::vector<double> expected = ShiftedBy(newest, c - kStart);
  const std::vector<double> out = Combine();
  for (int t = 0; t < kLength; ++t) ASSERT_NEAR(out[t], expected[t], 1e-15) << t;
}

TEST_F(TenFrames, CrossingAtIndexZeroUsesTheNewestUnshifted) {
  // With the search starting at 0 on a rising frame the crossing is index 0.
  for (int i = 0; i < 10; ++i) frames.push_back(Sine(kLength, i));
  std::vector<double> out(kLength, 9.0);
  std::vector<double> ramp(kLength);
  for (int t = 0; t < kLength; ++t) ramp[t] = t * 0.001;
  frames.back() = ramp;
  combiner.CombineFrames(frames, 10, out, 0, 0.0, 0, kWindow);
  EXPECT_EQ(out, ramp);
}

TEST_F(TenFrames, NoCrossingInTheNewestUsesItAloneUnshifted) {
  for (int i = 0; i < 9; ++i) frames.push_back(Sine(kLength, 0));
  frames.push_back(std::vector<double>(kLength, 0.4));
  EXPECT_EQ(Combine(), frames.back());
}

}  // namespace
}  // namespace velmora
