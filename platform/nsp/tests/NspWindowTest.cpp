// Windows against their defining formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "nsp/nsp.h"

namespace {

using WindowFn = void (*)(double*, int);
using Formula = std::function<double(int n, int N)>;

// Dividing by N - 1 puts both end points on the same phase, which makes the windows symmetric. It
// needs N of at least 2, so the single-weight test does not use these formulas.
double C1(int n, int N) { return std::cos(2 * M_PI * n / (N - 1)); }
double C2(int n, int N) { return std::cos(4 * M_PI * n / (N - 1)); }

struct WindowCase {
  const char* name;
  WindowFn fn;
  Formula w;
};

const WindowCase kWindows[] = {
    {"Hann", nspdWinHann, [](int n, int N) { return 0.5 - 0.5 * C1(n, N); }},
    {"Hamming", nspdWinHamming, [](int n, int N) { return 0.54 - 0.46 * C1(n, N); }},
    {"Bartlett", nspdWinBartlett,
     [](int n, int N) {
       const double r = 2.0 * n / (N - 1);
       // The midpoint is a real number: for N = 4 it is 1.5, so n = 1 and n = 2 fall on different
       // sides and both weigh 2/3.
       return n <= (N - 1) / 2.0 ? r : 2.0 - r;
     }},
    {"BlackmanStd", nspdWinBlackmanStd, [](int n, int N) { return 0.42 - 0.5 * C1(n, N) + 0.08 * C2(n, N); }},
    {"BlackmanOpt", nspdWinBlackmanOpt,
     [](int n, int N) {
       if (N == 3) return n == 1 ? 1.0 : 0.0;  // the limit where alpha is infinite
       // For N = 5 the cosine is 0 and a is -0.5, giving weights 0, 0, 1, 0, 0.
       const double a = -0.5 / (1.0 + std::cos(2 * M_PI / (N - 1)));
       return (a + 1) / 2 - 0.5 * C1(n, N) - a / 2 * C2(n, N);
     }},
};

TEST(NspWindows, MultiplyByTheDefiningFormula) {
  for (const WindowCase& c : kWindows) {
    // Even lengths have no central sample, odd ones do, and 3 is the length where the optimal
    // Blackman formula breaks down.
    for (int N : {2, 3, 4, 5, 16, 17, 1000, 1001}) {
      SCOPED_TRACE(std::string(c.name) + " N=" + std::to_string(N));
      std::vector<double> v(N + 1, 2.0);  // one past the end must stay
      c.fn(v.data(), N);
      for (int n = 0; n < N; ++n) {
        ASSERT_TRUE(std::isfinite(v[n])) << n;
        // Starting from 2.0 instead of 1.0 tells multiplying by the window apart from overwriting
        // with it.
        EXPECT_NEAR(v[n], 2.0 * c.w(n, N), 1e-12) << "n=" << n;
        EXPECT_NEAR(v[n], v[N - 1 - n], 1e-12) << "symmetry at " << n;
      }
      EXPECT_EQ(v[N], 2.0);
    }
  }
}

TEST(NspWindows, CharacteristicValues) {
  std::vector<double> v(9, 1.0);
  nspdWinHann(v.data(), 9);
  EXPECT_NEAR(v[0], 0.0, 1e-15);
  EXPECT_NEAR(v[4], 1.0, 1e-15);
  v.assign(9, 1.0);
  nspdWinHamming(v.data(), 9);
  EXPECT_NEAR(v[0], 0.08, 1e-15);
  v.assign(9, 1.0);
  nspdWinBartlett(v.data(), 9);
  // The slope is 2 / 8 = 0.25, so each weight is exact in binary and can be compared with
  // EXPECT_EQ.
  EXPECT_EQ(v, (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0}));
  v.assign(9, 1.0);
  nspdWinBlackmanStd(v.data(), 9);
  EXPECT_NEAR(v[0], 0.0, 1e-15);
  EXPECT_NEAR(v[4], 1.0, 1e-15);
  // For large N the optimal alpha tends to -0.25: 0.375 - 0.5 cos + 0.125 cos 2.
  v.assign(4001, 1.0);
  nspdWinBlackmanOpt(v.data(), 4001);
  // Index 1000 of 4000 steps is a quarter turn, so the expected weight is 0.375 - 0 - 0.125 =
  // 0.25.
  EXPECT_NEAR(v[1000], 0.375 - 0.5 * std::cos(M_PI / 2) + 0.125 * std::cos(M_PI), 1e-6);
}

TEST(NspWindows, SingleWeightIsOneAndEmptyIsIgnored) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.name);
    double one = 3.0;
    c.fn(&one, 1);
    EXPECT_EQ(one, 3.0);
    c.fn(&one, 0);
    c.fn(nullptr, 5);
    EXPECT_EQ(one, 3.0);
  }
}

}  // namespace
