// Frame interpolation: copy, linear and sin(x)/x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "acquisition/FrameInterpolator.h"

namespace velmora {
namespace {


std::vector<double> Random(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

int InterpLength(int n, int L) { return L * (n - 1) + 1; }

TEST(InterpolateFrame, LinearNinePoints) {
  FrameInterpolator interp;
  const std::vector<double> in = {0, 1, 0};
  std::vector<double> out(9, -1);
  ASSERT_TRUE(interp.InterpolateFrame(in, out, 4, InterpolationLinear));
  EXPECT_EQ(out, (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0}));
}

TEST(InterpolateFrame, LinearFillsOnlyWhatFits) {
  FrameInterpolator interp;
  const std::vector<double> in = {0, 1, 0};
  std::vector<double> shorter(6, -1);
  interp.InterpolateFrame(in, shorter, 4, InterpolationLinear);
  EXPECT_EQ(shorter, (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 0.75}));
  std::vector<double> longer(12, -1);
  interp.InterpolateFrame(in, longer, 4, InterpolationLinear);
  EXPECT_EQ(longer, (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0, -1, -1, -1}));
}

TEST(InterpolateFrame, NoInterpolationCopies) {
  FrameInterpolator interp;
  const std::vector<double> in = Random(50, 1);
  for (Interpolation kind : {InterpolationNone, InterpolationLinear, InterpolationSinX}) {
    std::vector<double> out(50, 9);
    interp.InterpolateFrame(in, out, 1, kind);  // L = 1 copies whatever the kind
    EXPECT_EQ(out, in) << static_cast<int>(kind);
  }
  std::vector<double> out(80, 9);
  interp.InterpolateFrame(in, out, 4, InterpolationNone);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(out[50], 9);
  std::vector<double> shorter(20, 9);
  interp.InterpolateFrame(in, shorter, 0, InterpolationSinX);
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), in.begin()));
}

// c = first power of two >= 1.5 n, e = first power of two >= L c; the output
// gets min(e, its length, L c) points and the rest stays.
TEST(InterpolateFrame, SinXLengths) {
  struct Case {
    int n, L, outLength, written;
  };
  const Case cases[] = {
      {1000, 2, 1999, 1999},  // the display buffer: L (n - 1) + 1
      {1000, 2, 5000, 4096},  // c = 2048, e = 4096
      {1000, 3, 7000, 6144},  // L not a power of two: e = 8192, L c = 6144
      {1024, 2, 5000, 4096},  // 2n is already a power of two
      {1, 4, 10, 8},          // c = 2, e = 8
      {300, 2, 5000, 1024},   // 1.5 n = 450: c = 512, not the 1024 of 2n
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " L=" << c.L << " out=" << c.outLength);
    FrameInterpolator interp;
    std::vector<double> in = Random(c.n, 3);
    for (double& x : in) x += 1.0;  // keeps every written point away from the marker
    const double marker = -1234.5;
    std::vector<double> out(c.outLength, marker);
    ASSERT_TRUE(interp.InterpolateFrame(in, out, c.L, InterpolationSinX));
    int written = 0;
    while (written < c.outLength && out[written] != marker) ++written;
    EXPECT_EQ(written, c.written);
    for (int t = written; t < c.outLength; ++t) ASSERT_EQ(out[t], marker) << t;
  }
}

// Every original sample comes back at t = L i, whatever the input.
TEST(InterpolateFrame, SinXReproducesTheSamplePoints) {
  struct Case {
    int n, L;
  };
  for (const Case& c : {Case{1000, 2}, Case{37, 4}, Case{512, 8}, Case{2, 2}, Case{1, 2}}) {
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " L=" << c.L);
    FrameInterpolator interp;
    const std::vector<double> in = Random(c.n, 10 + c.n);
    std::vector<double> out(InterpLength(c.n, c.L));
    ASSERT_TRUE(interp.InterpolateFrame(in, out, c.L, InterpolationSinX));
    for (int i = 0; i < c.n; ++i) ASSERT_NEAR(out[c.L * i], in[i], 1e-12) << "sample " << i;
  }
}

// A sine under a smooth envelope is band-limited to the last digit, so the
// points between the samples must fall on the continuous function too.
TEST(InterpolateFrame, SinXPointsFallOnABandLimitedSignal) {
  const int n = 1000;
  const int L = 4;
  auto signal = [&](double x) {
    const double envelope = 0.5 - 0.5 * std::cos(2 * M_PI * x / (n - 1));
    return 0.4 * envelope * std::sin(2 * M_PI * 0.0371 * x + 0.3);
  };
  std::vector<double> in(n);
  for (int i = 0; i < n; ++i) in[i] = signal(i);
  std::vector<double> out(InterpLength(n, L));
  FrameInterpolator interp;
  ASSERT_TRUE(interp.InterpolateFrame(in, out, L, InterpolationSinX));
  double worst = 0;
  for (int t = 0; t < static_cast<int>(out.size()); ++t)
    worst = std::max(worst, std::fabs(out[t] - signal(static_cast<double>(t) / L)));
  EXPECT_LT(worst, 1e-6);
}

// A plain sine cut off at the frame edges rings near them; inside the
// frame the interpolated points lie on the sine.
TEST(InterpolateFrame, SinXPointsFallOnASine) {
  const int n = 1000;
  const int L = 8;
  auto sine = [](double x) { return 0.3 * std::sin(2 * M_PI * x / 23.7 + 1.1); };
  std::vector<double> in(n);
  for (int i = 0; i < n; ++i) in[i] = sine(i);
  std::vector<double> out(InterpLength(n, L));
  FrameInterpolator interp;
  ASSERT_TRUE(interp.InterpolateFrame(in, out, L, InterpolationSinX));
  double worst = 0;
  for (int t = L * 200; t < L * 800; ++t) worst = std::max(worst, std::fabs(out[t] - sine(double(t) / L)));
  EXPECT_LT(worst, 0.3 * 0.01);  // within 1 % of the amplitude
  // Linear interpolation of the same frame is visibly worse: the test can tell.
  std::vector<double> linear(out.size());
  interp.InterpolateFrame(in, linear, L, InterpolationLinear);
  double worstLinear = 0;
  for (int t = L * 200; t < L * 800; ++t) worstLinear = std::max(worstLinear, std::fabs(linear[t] - sine(double(t) / L)));
  EXPECT_GT(worstLinear, 2 * worst);
}

// The kept spectrum buffer holds the previous frame's bins above the new
// forward transform's output; they must not leak into the next frame.
TEST(InterpolateFrame, SinXDoesNotCarryAnythingOverBetweenFrames) {
  FrameInterpolator used;
  std::vector<double> big(InterpLength(1000, 4));
  used.InterpolateFrame(Random(1000, 50), big, 4, InterpolationSinX);
  const std::vector<double> small = Random(300, 51);
  std::vector<double> again(InterpLength(300, 4));
  std::vector<double> fresh(again.size());
  used.InterpolateFrame(small, again, 4, InterpolationSinX);
  FrameInterpolator().InterpolateFrame(small, fresh, 4, InterpolationSinX);
  EXPECT_EQ(again, fresh);
}

TEST(InterpolateFrame, EmptyInputWritesNothing) {
  FrameInterpolator interp;
  std::vector<double> out(10, 3.0);
  for (Interpolation kind : {InterpolationNone, InterpolationLinear, InterpolationSinX})
    EXPECT_TRUE(interp.InterpolateFrame(ConstSamples(), out, 4, kind));
  EXPECT_EQ(out, std::vector<double>(10, 3.0));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The frames of the fast time bases, as the module samples them at its top
// rate (100 MS/s over 11.5 divisions), with the sin(x)/x factor the screen
// needs for its 2000 points: 10 ns/div has 11 samples and L = 256.
struct FastFrame {
  const char* timebase;
  int n, L;
};
constexpr FastFrame kFastFrames[] = {
    {"10 ns", 11, 256},  {"25 ns", 28, 128},  {"50 ns", 57, 64},   {"100 ns", 115, 32},
    {"250 ns", 287, 16}, {"500 ns", 575, 4},  {"1 us", 1150, 2},
};

// The centred ten divisions of an interpolated frame of n samples.
struct ScreenPart {
  int first, count;
};
ScreenPart Screen(int n, int L) {
  const int length = L * (n - 1) + 1;
  const int count = static_cast<int>(10.0 / 11.5 * n * L) + 1;
  return {(length - count) / 2, count};
}

TEST(InterpolateFrameSinX, ALevelStaysALevel) {
  for (const FastFrame& f : kFastFrames) {
    SCOPED_TRACE(f.timebase);
    const std::vector<double> in(f.n, 0.5 / 4.0);  // 0.5 V on the 4 V range
    std::vector<double> out(InterpLength(f.n, f.L));
    FrameInterpolator interp;
    ASSERT_TRUE(interp.InterpolateFrame(in, out, f.L, InterpolationSinX));
    for (double v : out) ASSERT_NEAR(v, in[0], 1.0 / 65536);
  }
}

TEST(InterpolateFrameSinX, ARampFollowsTheLinearResult) {
  for (const FastFrame& f : kFastFrames) {
    SCOPED_TRACE(f.timebase);
    std::vector<double> in(f.n);
    for (int i = 0; i < f.n; ++i) in[i] = -0.2 + 0.4 * i / (f.n - 1);
    std::vector<double> sinx(InterpLength(f.n, f.L)), linear(sinx.size());
    FrameInterpolator interp;
    ASSERT_TRUE(interp.InterpolateFrame(in, sinx, f.L, InterpolationSinX));
    ASSERT_TRUE(interp.InterpolateFrame(in, linear, f.L, InterpolationLinear));
    for (size_t t = 0; t < sinx.size(); ++t) ASSERT_NEAR(sinx[t], linear[t], 0.01 * 0.4) << t;
  }
}

// Two periods on screen (4.8 samples a period at 10 ns/div), sampled from
// several starting phases: the screen shows the sine's full swing, no more
// and no less.
TEST(InterpolateFrameSinX, ASineKeepsItsPeakToPeak) {
  const double amplitude = 0.25;
  for (const FastFrame& f : kFastFrames) {
    const double periodSamples = 10.0 / 11.5 * f.n / 2.0;
    for (double phase : {0.0, 0.7, 1.9, 3.1, 4.4, 5.5}) {
      SCOPED_TRACE(::testing::Message() << f.timebase << " phase " << phase);
      std::vector<double> in(f.n);
      for (int i = 0; i < f.n; ++i) in[i] = amplitude * std::sin(2 * M_PI * i / periodSamples + phase);
      std::vector<double> out(InterpLength(f.n, f.L));
      FrameInterpolator interp;
      ASSERT_TRUE(interp.InterpolateFrame(in, out, f.L, InterpolationSinX));
      const ScreenPart s = Screen(f.n, f.L);
      const auto [lo, hi] = std::minmax_element(out.begin() + s.first, out.begin() + s.first + s.count);
      EXPECT_NEAR(*hi - *lo, 2 * amplitude, 0.01 * 2 * amplitude);
    }
  }
}

}  // namespace
}  // namespace velmora
