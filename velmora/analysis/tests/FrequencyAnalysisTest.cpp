// The spectrum computation against its own definitions: bins written and array
// sizes, mean removal, the window table's order, amplitude against a plain DFT
// computed here, the millivolt scaling and running out of memory.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

#include "analysis/PowerAverager.h"
#include "analysis/FrequencyAnalysis.h"
#include "analysis/FftWindows.h"

namespace velmora {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The window functions as their definitions read, for N points.
double Weight(int index, int i, int N) {
  const double x = 2 * kPi * i / (N - 1);
  switch (index) {
  case 1: return 0.5 - 0.5 * std::cos(x);
  case 2: return 0.54 - 0.46 * std::cos(x);
  case 3: {
    const double a = -0.5 / (1 + std::cos(2 * kPi / (N - 1)));
    return (a + 1) / 2 - 0.5 * std::cos(x) - a / 2 * std::cos(2 * x);
  }
  case 4: return 2.0 * i <= N - 1 ? 2.0 * i / (N - 1) : 2.0 - 2.0 * i / (N - 1);
  case 5: return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
  default: return 1.0;
  }
}

// |DFT| of the mean-free, weighted, amplitude-corrected samples zero-padded to
// d, bins 0..n/2−1, in long double, scaled so a whole-period sine reads its
// amplitude.
std::vector<double> PlainSpectrum(const std::vector<double>& s, int window, int d) {
  const int n = static_cast<int>(s.size());
  long double mean = 0;
  for (double v : s) mean += v;
  mean /= n;
  std::vector<long double> x(static_cast<size_t>(n));
  long double wsum = 0;
  for (int i = 0; i < n; ++i) wsum += Weight(window, i, n);
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = (s[static_cast<size_t>(i)] - mean) * Weight(window, i, n) * n / wsum;
  std::vector<double> out(static_cast<size_t>(n / 2));
  for (int k = 0; k < n / 2; ++k) {
    long double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      const long double a = 2.0L * kPi * k * i / d;
      re += x[static_cast<size_t>(i)] * std::cos(a);
      im -= x[static_cast<size_t>(i)] * std::sin(a);
    }
    out[static_cast<size_t>(k)] = static_cast<double>(std::sqrt(re * re + im * im) * 2.0L / n);
  }
  return out;
}

std::vector<double> Sine(int n, double amplitude, double cycles, double offset = 0.0) {
  std::vector<double> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = offset + amplitude * std::sin(2 * kPi * cycles * i / n + 0.3);
  return s;
}

TEST(SpectrumSizes, BinsWrittenAndArrayLengths) {
  struct Case {
    int n, d, written, length;
  } cases[] = {{1024, 2048, 512, 513}, {1000, 2048, 500, 501}, {1, 2, 0, 1}, {8064, 16384, 4032, 4033},
               {1025, 4096, 512, 513}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpectrumTransformLength(c.n), c.d) << c.n;
    EXPECT_EQ(SpectrumOutputLength(c.n), c.length) << c.n;
    CSpectrumCalc calc;
    std::vector<float> out(static_cast<size_t>(c.length), -1.0f);
    const std::vector<double> s = Sine(c.n, 0.25, 3.0);
    const bool done = calc.SpectrumOfBuffer(s.data(), c.n, out.data(), c.length, WindowRectangular);
    EXPECT_TRUE(done) << c.n;
    int written = 0;
    for (float v : out) written += v != -1.0f;
    EXPECT_EQ(written, c.written) << c.n;
    // A shorter output takes only what fits.
    std::vector<float> shorter(10, -1.0f);
    calc.SpectrumOfBuffer(s.data(), c.n, shorter.data(), 10, WindowRectangular);
    EXPECT_EQ(shorter.back() != -1.0f, c.written >= 10) << c.n;
  }
}

TEST(SpectrumSizes, ResizedOutputsAreZeroWhereNoBinIsWrittenAndComputedOnesScale) {
  CSpectrumCalc calc;
  SampleBuffers b;
  for (int ch = 0; ch < kChannelCount; ++ch) b.display[static_cast<size_t>(ch)] = Sine(2048, 0.1, 64.0);
  calc.ResizeOutputs(2048);
  calc.ComputeSpectra(b, {0.5f, 0.2f, 1.0f}, WindowRectangular);
  ASSERT_EQ(calc.Output(kChannel1).size(), 1025u);
  // 0.1 screen heights at 0.2 V/div: 0.2 V = 200 mV at bin 128 (d = 4096).
  EXPECT_NEAR(calc.Output(kChannel1)[128], 200.0, 1e-3);
  EXPECT_NEAR(calc.Output(kChannel2)[128], 1000.0, 1e-2);
  EXPECT_EQ(calc.Output(0)[128], 0.0f); // the math channel is never computed
  // A shorter record: the bin past the new half is cleared and stays 0 tick
  // after tick instead of growing by the millivolt scale each time.
  for (auto& d : b.display) d.resize(1024);
  calc.ResizeOutputs(1024);
  for (int tick = 0; tick < 5; ++tick) calc.ComputeSpectra(b, {0.5f, 0.2f, 1.0f}, WindowHann);
  ASSERT_EQ(calc.Output(kChannel1).size(), 513u);
  EXPECT_EQ(calc.Output(kChannel1)[512], 0.0f);
}

TEST(SpectrumValues, ConstantInputGivesZeros) {
  CSpectrumCalc calc;
  std::vector<double> s(1000, 0.37);
  for (int w = 0; w < kSpectrumWindowCount; ++w) {
    std::vector<float> out(501, -1.0f);
    ASSERT_TRUE(calc.SpectrumOfBuffer(s.data(), 1000, out.data(), 501, w));
    for (int j = 0; j < 500; ++j) EXPECT_NEAR(out[static_cast<size_t>(j)], 0.0f, 1e-12f) << w << " " << j;
  }
}

TEST(SpectrumValues, MatchAPlainDftForEveryWindow) {
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 0.01);
  // One calculator throughout: what it keeps between calls follows every
  // change of window and length.
  CSpectrumCalc calc;
  for (int n : {256, 300}) {
    std::vector<double> s = Sine(n, 0.3, 17.25, 0.2);
    for (double& v : s) v += noise(gen);
    const int d = SpectrumTransformLength(n);
    for (int w : {0, 1, 2, 3, 4, 5, 2}) {
      std::vector<float> out(static_cast<size_t>(n / 2));
      ASSERT_TRUE(calc.SpectrumOfBuffer(s.data(), n, out.data(), n / 2, w));
      const std::vector<double> ref = PlainSpectrum(s, w, d);
      for (int j = 0; j < n / 2; ++j)
        ASSERT_NEAR(out[static_cast<size_t>(j)], ref[static_cast<size_t>(j)], 1e-6) << n << " w" << w << " bin " << j;
    }
  }
}

TEST(SpectrumValues, AWholePeriodSineReadsItsAmplitudeAtItsBin) {
  // n a power of two (d = 2n, bin = 2 × periods) and not (n = 1000, 125
  // periods land on bin 256 of d = 2048).
  struct Case {
    int n;
    double periods;
    int bin;
  } cases[] = {{1024, 40.0, 80}, {4096, 3.0, 6}, {1000, 125.0, 256}};
  for (const Case& c : cases) {
    const std::vector<double> s = Sine(c.n, 0.42, c.periods, -0.1);
    for (int w = 0; w < kSpectrumWindowCount; ++w) {
      CSpectrumCalc calc;
      std::vector<float> out(static_cast<size_t>(c.n / 2));
      ASSERT_TRUE(calc.SpectrumOfBuffer(s.data(), c.n, out.data(), c.n / 2, w));
      const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
      EXPECT_EQ(peak, c.bin) << c.n << " w" << w;
      // Exactly A with the rectangular window; the others lose a little to
      // their image at the negative frequency, and the endpoints of the
      // symmetric windows keep the correction from being exact.
      EXPECT_NEAR(out[static_cast<size_t>(c.bin)], 0.42, w == WindowRectangular ? 1e-6 : 0.42 * 0.01)
          << c.n << " w" << w;
    }
  }
}

TEST(SpectrumWindowsTable, SelectorOrderSwapsTheLastTwoNamesAndMapsToTheirWindows) {
  const std::vector<std::string> table = {"Прямоугольное", "Хана", "Хэмминга", "Блэкмана", "Блэкмана стд", "Барлета"};
  const std::vector<std::string> items = SpectrumWindowItems(table);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[4], "Барлета");
  EXPECT_EQ(items[5], "Блэкмана стд");
  EXPECT_EQ(items[3], "Блэкмана");
  const int N = 65;
  for (int index = 0; index < 8; ++index) {
    std::vector<double> w(N, 1.0);
    ApplySpectrumWindow(index, w.data(), N);
    for (int i = 0; i < N; ++i)
      ASSERT_NEAR(w[static_cast<size_t>(i)], index < 6 ? Weight(index, i, N) : 1.0, 1e-12) << index << " " << i;
  }
}

// An allocator whose arrays fail as a test asks.
bool g_failReal = false, g_failComplex = false;
double* TestReal(int n) { return g_failReal ? nullptr : nspdMalloc(n); }
DCplx* TestComplex(int n) { return g_failComplex ? nullptr : nspzMalloc(n); }

TEST(SpectrumMemory, EachFailedArrayIsReportedOnceAndTheOutputKept) {
  struct Case {
    bool real, complex;
    int reports;
  } cases[] = {{true, false, 1}, {false, true, 1}, {true, true, 2}};
  for (const Case& c : cases) {
    g_failReal = c.real;
    g_failComplex = c.complex;
    CSpectrumCalc calc;
    int reports = 0;
    calc.SetOnMemoryFailed([&] { ++reports; });
    calc.SetAllocator(SpectrumAllocator{TestReal, TestComplex});
    std::vector<float> out(65, 7.0f);
    const std::vector<double> s = Sine(128, 0.2, 4.0);
    EXPECT_FALSE(calc.SpectrumOfBuffer(s.data(), 128, out.data(), 65, WindowHann));
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(out, std::vector<float>(65, 7.0f));
  }
  g_failReal = g_failComplex = false;
}

TEST(SpectrumMemory, AfterAFailureTheTickStopsUntilTheNextResizeOrRetry) {
  CSpectrumCalc calc;
  int reports = 0;
  calc.SetOnMemoryFailed([&] { ++reports; });
  calc.SetAllocator(SpectrumAllocator{TestReal, TestComplex});
  SampleBuffers b;
  for (auto& d : b.display) d = Sine(256, 0.1, 8.0);
  calc.ResizeOutputs(256);
  g_failComplex = true;
  for (int tick = 0; tick < 10; ++tick) calc.ComputeSpectra(b, {1.0f, 1.0f, 1.0f}, WindowRectangular);
  EXPECT_EQ(reports, 1); // not ten times a second
  EXPECT_TRUE(calc.MemoryFailed());
  g_failComplex = false;
  calc.ComputeSpectra(b, {1.0f, 1.0f, 1.0f}, WindowRectangular);
  EXPECT_EQ(calc.Output(kChannel1)[16], 0.0f); // still resting
  calc.ClearMemoryFailure();
  calc.ComputeSpectra(b, {1.0f, 1.0f, 1.0f}, WindowRectangular);
  EXPECT_NEAR(calc.Output(kChannel1)[16], 1000.0f, 1e-2f);
  EXPECT_NEAR(calc.Output(kChannel2)[16], 1000.0f, 1e-2f);
  g_failReal = true;
  calc.ComputeSpectra(b, {1.0f, 1.0f, 1.0f}, WindowRectangular);
  g_failReal = false;
  calc.ResizeOutputs(256); // a new record tries again
  EXPECT_FALSE(calc.MemoryFailed());
  EXPECT_EQ(reports, 2);
}

TEST(SpectrumAveraging, MeanPowerOverTheLastFramesAndRestart) {
  CSpectrumAverager a;
  const float one[2] = {1.0f, 3.0f}, seven[2] = {7.0f, 3.0f};
  EXPECT_EQ(a.Add(one, 2, 0), one); // off: the spectrum itself
  a.Add(one, 2, 4);
  const float* avg = a.Add(seven, 2, 4);
  EXPECT_NEAR(avg[0], 5.0f, 1e-6f); // sqrt((1 + 49) / 2)
  EXPECT_NEAR(avg[1], 3.0f, 1e-6f);
  for (int i = 0; i < 100; ++i) avg = a.Add(seven, 2, 4);
  EXPECT_NEAR(avg[0], 7.0f, 1e-3f);
  EXPECT_EQ(a.Count(), 4);
  a.Restart();
  EXPECT_NEAR(a.Add(one, 2, 4)[0], 1.0f, 1e-6f);
  const float three[3] = {2.0f, 2.0f, 2.0f};
  EXPECT_NEAR(a.Add(three, 3, 4)[0], 2.0f, 1e-6f); // new length: afresh
}

} // namespace
} // namespace velmora
