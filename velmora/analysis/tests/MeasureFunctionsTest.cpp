// The scans and the level estimate on small hand-made buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/CMeasureCalc.h"
#include "analysis/MeasureFunctions.h"

namespace velmora {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(FindRisingEdges, CountsWholePeriodsBetweenFirstAndLastCrossing) {
  // Three periods of 100 starting at the minimum: crossings 100 apart.
  std::vector<double> v(300);
  for (int i = 0; i < 300; ++i) v[i] = -std::cos(2.0 * kPi * i / 100.0);
  const RisingEdges e = FindRisingEdges(v, 0, 300);
  EXPECT_EQ(e.periods, 2);
  EXPECT_EQ(e.last - e.first, 200);
  // The hysteresis keeps a wobble about the upper threshold from counting twice.
  std::vector<double> w = {0, 1, 0.6, 1, 0.6, 1, 0, -1, 1};
  const RisingEdges x = FindRisingEdges(w, 0, static_cast<int>(w.size()));
  EXPECT_EQ(x.first, 1);
  EXPECT_EQ(x.last, 8);
  EXPECT_EQ(x.periods, 1);
  // A window only part of the buffer is scanned inside itself.
  EXPECT_EQ(FindRisingEdges(w, 0, 7).periods, 0);
}

TEST(PulseWidth, StartingInsideThePulseMeasuresTheNextCompleteOne) {
  // High for 3 points, low for 2, high for 4, low.
  std::vector<double> v = {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0};
  const int n = static_cast<int>(v.size());
  // From point 4 (last at or below) to point 9 (first below after).
  EXPECT_DOUBLE_EQ(*MeasurePositiveWidthOf(v, 1.0, 0, n), 5.0);
  // Negative: from point 2 to point 5.
  EXPECT_DOUBLE_EQ(*MeasureNegativeWidthOf(v, 1.0, 0, n), 3.0);
  // Without an end of the pulse there is no width.
  EXPECT_FALSE(MeasurePositiveWidthOf(v, 1.0, 0, 8).has_value());
}

TEST(RiseTime, NoisyEdgeThatFallsBackRestartsAtTheNextCrossing) {
  std::vector<double> v = {0, 0.2, 0, 0, 0.2, 0.5, 0.95, 1.0};
  const int n = static_cast<int>(v.size());
  EXPECT_DOUBLE_EQ(*MeasureRiseTimeOf(v, 1.0, 0, n, 1.0, 0.0), 3.0);  // 3 → 6, not 0 → 6
  std::vector<double> f = {1, 0.8, 1, 1, 0.8, 0.5, 0.05, 0};
  EXPECT_DOUBLE_EQ(*MeasureFallTimeOf(f, 1.0, 0, n, 1.0, 0.0), 3.0);
  // One sample that jumps both thresholds: one point.
  std::vector<double> s = {0, 0, 1, 1};
  EXPECT_DOUBLE_EQ(*MeasureRiseTimeOf(s, 2.0, 0, 4, 1.0, 0.0), 2.0);
  // Already above 10 % at the start: waits for a new start below.
  std::vector<double> late = {0.5, 1, 0, 1};
  EXPECT_DOUBLE_EQ(*MeasureRiseTimeOf(late, 1.0, 0, 4, 1.0, 0.0), 1.0);
}

TEST(EstimateLevels, SquareLevelsAreMultiplesOfTheBinWidth) {
  CMeasureCalc calc;
  std::vector<double> v(1000);
  for (int i = 0; i < 1000; ++i) v[i] = i % 200 < 100 ? 0.3 : 0.1;
  const auto l = calc.EstimateLevels(v, 0, 1000, 1.0);
  ASSERT_TRUE(l.has_value());
  const double topBins = l->top * 256.0, baseBins = l->base * 256.0;
  EXPECT_DOUBLE_EQ(topBins, std::round(topBins));
  EXPECT_DOUBLE_EQ(baseBins, std::round(baseBins));
  EXPECT_DOUBLE_EQ(l->base, 25.0 / 256.0);
  EXPECT_DOUBLE_EQ(l->top, 76.0 / 256.0);
  // The scale multiplies both.
  const auto scaled = calc.EstimateLevels(v, 0, 1000, 4.0);
  EXPECT_DOUBLE_EQ(scaled->top, 4.0 * l->top);
}

// The histogram has 2^e bins, e = trunc(8 × span) for the covered range
// 0..1 widened to the window's extremes: 256 inside the range, more when the
// window reaches beyond it. A level is the lower edge of its bin.
TEST(EstimateLevels, BinCountGrowsWithTheSpanBeyondTheCoveredRange) {
  auto level = [](double v, double lo, double span, int e) {
    const double w = span / std::ldexp(1.0, e);
    return lo + std::min(std::floor((v - lo) / w), std::ldexp(1.0, e) - 1) * w;
  };
  const struct {
    double low, high;  // the square's two levels, buffer units
    int exponent;      // trunc(8 × span)
  } cases[] = {
      {0.1, 0.3, 8},     // inside 0..1: 256 bins
      {-0.25, 0.3, 10},  // span 1.25: 1024 bins
      {-0.5, 0.45, 12},  // span 1.5: 4096 bins
      {-0.4, -0.1, 11},  // below zero altogether, span 1.4: 2048 bins
      {-0.1, 0.4, 8},    // span 1.1: still 256 bins, each 1.1 / 256 wide
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << " / " << c.high);
    std::vector<double> v(1000);
    for (int i = 0; i < 1000; ++i) v[i] = i % 200 < 100 ? c.high : c.low;
    const double lo = std::min(c.low, 0.0), span = std::max(c.high, 1.0) - lo;
    CMeasureCalc calc;
    const auto l = calc.EstimateLevels(v, 0, 1000, 1.0);
    ASSERT_TRUE(l.has_value());
    EXPECT_DOUBLE_EQ(l->top, level(c.high, lo, span, c.exponent));
    EXPECT_DOUBLE_EQ(l->base, level(c.low, lo, span, c.exponent));
    // The case tells the rule from a fixed 256 bins.
    if (c.exponent != 8) {
      EXPECT_NE(l->top, level(c.high, lo, span, 8));
    }
  }
}

TEST(EstimateLevels, BaseAtTheBottomOfTheHistogramIsFound) {
  // A square about zero: the histogram starts at its minimum, so the base
  // sits in bin 0, which a walk for rising-then-falling slopes never closes.
  CMeasureCalc calc;
  std::vector<double> v(1000);
  for (int i = 0; i < 1000; ++i) v[i] = i % 200 < 100 ? 0.1 : -0.1;
  const auto l = calc.EstimateLevels(v, 0, 1000, 1.0);
  ASSERT_TRUE(l.has_value());
  EXPECT_DOUBLE_EQ(l->base, -0.1);
  const double w = 1.1 / 256.0;  // span −0.1..1 in 256 bins
  EXPECT_LT(0.1 - l->top, w);
  EXPECT_GE(0.1 - l->top, 0.0);
}

TEST(EstimateLevels, EdgeSamplesBesideTheLevelsDoNotWinOverTheTop) {
  // A square whose falling edges pass through one sample halfway: the bins of
  // the edges get uneven counts, yet the two levels are the plateaus.
  CMeasureCalc calc;
  std::vector<double> v(1000);
  for (int i = 0; i < 1000; ++i) {
    const int t = i % 200;
    v[i] = t < 100 ? 0.1 : -0.1;
    if (t == 0 && i > 0) v[i] = 0.0;  // the rising edge passes through the middle
  }
  const auto l = calc.EstimateLevels(v, 0, 1000, 1.0);
  ASSERT_TRUE(l.has_value());
  EXPECT_DOUBLE_EQ(l->base, -0.1);
  EXPECT_LT(0.1 - l->top, 1.1 / 256.0);
  EXPECT_GE(0.1 - l->top, 0.0);
}

TEST(EstimateLevels, FailsOnAnEmptyRangeOrWindow) {
  CMeasureCalc calc;
  std::vector<double> v(10, 0.2);
  EXPECT_FALSE(calc.EstimateLevels(std::vector<double>(), 0, 0, 1.0).has_value());
  EXPECT_FALSE(calc.EstimateLevels(v, 5, 10, 1.0).has_value());
  calc.rangeHigh = calc.rangeLow;
  EXPECT_FALSE(calc.EstimateLevels(v, 0, 10, 1.0).has_value());
  // A wider window than the range gives more bins: 2^(8 × span) with span 2.
  CMeasureCalc wide;
  std::vector<double> two = {-1.0, -1.0, 1.0, 1.0, -1.0, -1.0};
  const auto l = wide.EstimateLevels(two, 0, 6, 1.0);
  ASSERT_TRUE(l.has_value());
  EXPECT_DOUBLE_EQ(l->base, -1.0);
}

TEST(MeasurePhase, HalfTurnsGiveMinusAndPlus180) {
  EXPECT_DOUBLE_EQ(PhaseDegrees(0.0, kPi), -180.0);
  EXPECT_DOUBLE_EQ(PhaseDegrees(kPi, 0.0), 180.0);
  // Differences beyond a half turn come back into range.
  EXPECT_NEAR(PhaseDegrees(-3.0, 3.0), (2.0 * kPi - 6.0) / kPi * 180.0, 1e-12);
  EXPECT_NEAR(PhaseDegrees(0.0, -kPi / 2.0), 90.0, 1e-12);
}

TEST(MeasurePhase, ReusesItsBufferWhileTheWindowKeepsItsLength) {
  CMeasureCalc calc;
  std::vector<double> a(400), b(400);
  for (int i = 0; i < 400; ++i) {
    a[i] = std::sin(2.0 * kPi * i / 100.0);
    b[i] = std::sin(2.0 * kPi * i / 100.0 - kPi / 2.0);  // a leads by 90°
  }
  EXPECT_NEAR(*calc.MeasurePhase(a, b, 0, 400), 90.0, 1e-9);
  EXPECT_EQ(calc.PhaseBufferLength(), 400);
  EXPECT_NEAR(*calc.MeasurePhase(a, b, 0, 300), 90.0, 1e-9);
  EXPECT_EQ(calc.PhaseBufferLength(), 300);
  // The other channel must cover the stretch measured.
  std::vector<double> shortB(b.begin(), b.begin() + 50);
  EXPECT_FALSE(calc.MeasurePhase(a, shortB, 0, 400).has_value());
  EXPECT_FALSE(calc.MeasurePhase(a, std::vector<double>(), 0, 400).has_value());
}

}  // namespace
}  // namespace velmora
