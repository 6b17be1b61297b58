// Vector statistics.
#include "nsp/nsp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
bool Empty(const double* vec, int n) { return vec == nullptr || n <= 0; }

// Sum of term(i) over i < n in four interleaved partial sums: one running sum
// waits for every previous addition, four let the adds overlap (and vectorise).
template <typename Term>
double Accumulate(int n, Term term) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += term(i);
    s1 += term(i + 1);
    s2 += term(i + 2);
    s3 += term(i + 3);
  }
  for (; i < n; ++i) s0 += term(i);
  return (s0 + s1) + (s2 + s3);
}
}  // namespace

extern "C" {

double nspdSum(const double* vec, int n) {
  if (Empty(vec, n)) return 0.0;
  return Accumulate(n, [vec](int i) { return vec[i]; });
}

double nspdMean(const double* vec, int n) {
  if (Empty(vec, n)) return kNaN;
  return nspdSum(vec, n) / n;
}

double nspdMax(const double* vec, int n) {
  if (Empty(vec, n)) return kNaN;
  double m = vec[0];
  for (int i = 1; i < n; ++i)
    if (vec[i] > m) m = vec[i];
  return m;
}

double nspdMin(const double* vec, int n) {
  if (Empty(vec, n)) return kNaN;
  double m = vec[0];
  for (int i = 1; i < n; ++i)
    if (vec[i] < m) m = vec[i];
  return m;
}

double nspdStdDev(const double* vec, int n) {
  if (Empty(vec, n)) return kNaN;
  // Two passes: subtracting the mean first keeps the precision of signals
  // that ride on a large offset.
  const double mean = nspdMean(vec, n);
  const double sq = Accumulate(n, [vec, mean](int i) {
    const double d = vec[i] - mean;
    return d * d;
  });
  return std::sqrt(sq / n);
}

double nspdDotProd(const double* a, const double* b, int n) {
  if (a == nullptr || b == nullptr || n <= 0) return 0.0;
  return Accumulate(n, [a, b](int i) { return a[i] * b[i]; });
}

double nspdNorm(const double* vec, int n, int normType) {
  if (normType != NSP_C && normType != NSP_L1 && normType != NSP_L2) return kNaN;
  if (Empty(vec, n)) return 0.0;
  if (normType == NSP_L1) return Accumulate(n, [vec](int i) { return std::fabs(vec[i]); });
  if (normType == NSP_L2) return std::sqrt(Accumulate(n, [vec](int i) { return vec[i] * vec[i]; }));
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(vec[i]));
  return largest;
}

}  // extern "C"
