// Vector statistics.
#include "nsp/nsp.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
bool Empty(const double* vec, int n) { return vec == nullptr || n <= 0; }
}  // namespace

extern "C" {

double nspdSum(const double* vec, int n) {
  double sum = 0.0;
  if (Empty(vec, n)) return sum;
  for (int i = 0; i < n; ++i) sum += vec[i];
  return sum;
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
  double sq = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = vec[i] - mean;
    sq += d * d;
  }
  return std::sqrt(sq / n);
}

double nspdDotProd(const double* a, const double* b, int n) {
  double sum = 0.0;
  if (a == nullptr || b == nullptr || n <= 0) return sum;
  for (int i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

double nspdNorm(const double* vec, int n, int normType) {
  if (normType != NSP_C && normType != NSP_L1 && normType != NSP_L2) return kNaN;
  if (Empty(vec, n)) return 0.0;
  double acc = 0.0;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(vec[i]);
    if (normType == NSP_C) {
      if (a > acc) acc = a;
    } else if (normType == NSP_L1) {
      acc += a;
    } else {
      acc += a * a;
    }
  }
  return normType == NSP_L2 ? std::sqrt(acc) : acc;
}

}  // extern "C"
