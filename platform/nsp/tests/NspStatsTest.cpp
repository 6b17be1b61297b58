// Statistics against the plain formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "nsp/nsp.h"

namespace {

// Compares the sums, extremes, deviation, dot product and norms with straightforward loops, then
// with small hand-worked vectors. Random input comes from a seeded normal generator with an
// optional offset, so two calls with the same seed differ only by that offset. The remaining tests
// cover a large offset, empty or null vectors and unknown norm types.
std::vector<double> RandomVector(int n, unsigned seed, double offset = 0.0) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> dist(0.0, 2.0);
  std::vector<double> v(n);
  for (double& x : v) x = offset + dist(gen);
  return v;
}

TEST(NspStats, MatchPlainFormulas) {
  // Lengths 1 and 2 use only the leftover loop of the four-way summation, 7 uses one block of four
  // plus three leftovers, and 1000 uses whole blocks only.
  for (int n : {1, 2, 7, 1000}) {
    SCOPED_TRACE(n);
    const std::vector<double> a = RandomVector(n, 40 + n);
    const std::vector<double> b = RandomVector(n, 80 + n);
    long double sum = 0, dot = 0, l1 = 0, l2 = 0, c = 0;
    double mx = a[0], mn = a[0];
    for (int i = 0; i < n; ++i) {
      sum += a[i];
      // Widening before the multiplication keeps the product from being rounded to double first.
      dot += static_cast<long double>(a[i]) * b[i];
      l1 += std::fabs(a[i]);
      l2 += static_cast<long double>(a[i]) * a[i];
      c = std::max<long double>(c, std::fabs(a[i]));
      mx = std::max(mx, a[i]);
      mn = std::min(mn, a[i]);
    }
    const long double mean = sum / n;
    long double var = 0;
    for (int i = 0; i < n; ++i) var += (a[i] - mean) * (a[i] - mean);
    const double tol = 1e-12 * n;
    EXPECT_NEAR(nspdSum(a.data(), n), static_cast<double>(sum), tol);
    EXPECT_NEAR(nspdMean(a.data(), n), static_cast<double>(mean), tol);
    // The extremes are elements of the vector, not computed values, so they must match exactly.
    EXPECT_EQ(nspdMax(a.data(), n), mx);
    EXPECT_EQ(nspdMin(a.data(), n), mn);
    EXPECT_NEAR(nspdStdDev(a.data(), n), static_cast<double>(std::sqrt(var / n)), tol);
    EXPECT_NEAR(nspdDotProd(a.data(), b.data(), n), static_cast<double>(dot), tol);
    EXPECT_NEAR(nspdNorm(a.data(), n, NSP_L1), static_cast<double>(l1), tol);
    EXPECT_NEAR(nspdNorm(a.data(), n, NSP_L2), static_cast<double>(std::sqrt(l2)), tol);
    EXPECT_EQ(nspdNorm(a.data(), n, NSP_C), static_cast<double>(c));
  }
}

TEST(NspStats, KnownValues) {
  const std::vector<double> v = {2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_EQ(nspdMean(v.data(), 8), 5.0);
  // The squared deviations from 5 add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, and the root of
  // 32 / 8 is 2.
  EXPECT_EQ(nspdStdDev(v.data(), 8), 2.0);  // RMS about the mean, divided by n
  const std::vector<double> w = {3, -4};
  // Literal norm types pin the numeric values of the constants, which a test using only the names
  // would not.
  EXPECT_EQ(nspdNorm(w.data(), 2, 2), 7.0);  // sum of magnitudes
  EXPECT_EQ(nspdNorm(w.data(), 2, 4), 5.0);  // Euclidean
  EXPECT_EQ(nspdNorm(w.data(), 2, 1), 4.0);
  EXPECT_EQ(nspdStdDev(w.data(), 1), 0.0);
}

TEST(NspStats, StdDevKeepsPrecisionOnALargeOffset) {
  const std::vector<double> small = RandomVector(4096, 5);
  const std::vector<double> shifted = RandomVector(4096, 5, 1e8);
  // Near 1e8 doubles are about 1.5e-8 apart, so the shifted samples are themselves slightly
  // rounded and the two results cannot match exactly.
  EXPECT_NEAR(nspdStdDev(shifted.data(), 4096), nspdStdDev(small.data(), 4096), 1e-6);
}

TEST(NspStats, EmptyVectorsAndUnknownNormType) {
  const double one = 1.0;
  EXPECT_EQ(nspdSum(&one, 0), 0.0);
  EXPECT_EQ(nspdDotProd(&one, &one, 0), 0.0);
  EXPECT_EQ(nspdNorm(&one, 0, NSP_L2), 0.0);
  EXPECT_TRUE(std::isnan(nspdMean(&one, 0)));
  EXPECT_TRUE(std::isnan(nspdMax(nullptr, 3)));
  EXPECT_TRUE(std::isnan(nspdMin(&one, -1)));
  EXPECT_TRUE(std::isnan(nspdStdDev(&one, 0)));
  // The vector is valid here, so NaN can come only from the norm type.
  EXPECT_TRUE(std::isnan(nspdNorm(&one, 1, 3)));
  EXPECT_TRUE(std::isnan(nspdNorm(&one, 1, 0)));
}

}  // namespace
