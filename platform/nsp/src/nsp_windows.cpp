// Weighting windows, applied by multiplying the vector in place.
#include "nsp/nsp.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Multiplies vec by a0 - a1 cos(2 pi n/(N-1)) + a2 cos(4 pi n/(N-1)).
void CosineWindow(double* vec, int N, double a0, double a1, double a2) {
  if (vec == nullptr || N <= 1) return;  // a single weight is 1
  const double step = kTwoPi / (N - 1);
  for (int i = 0; i < N; ++i) {
    const double x = step * i;
    vec[i] *= a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x);
  }
}

}  // namespace

extern "C" {

void nspdWinHann(double* vec, int N) { CosineWindow(vec, N, 0.5, 0.5, 0.0); }

void nspdWinHamming(double* vec, int N) { CosineWindow(vec, N, 0.54, 0.46, 0.0); }

void nspdWinBlackmanStd(double* vec, int N) { CosineWindow(vec, N, 0.42, 0.5, 0.08); }

void nspdWinBlackmanOpt(double* vec, int N) {
  // For N = 3, 1 + cos(pi) is 0 and a is infinite, but cos(4 pi n/2) is 1 at
  // every n, where the a terms cancel: any finite a gives the same window.
  const double denom = N > 1 ? 1.0 + std::cos(kTwoPi / (N - 1)) : 1.0;
  const double alpha = N == 3 ? 0.0 : -0.5 / denom;
  CosineWindow(vec, N, (alpha + 1.0) / 2.0, 0.5, -alpha / 2.0);
}

void nspdWinBartlett(double* vec, int N) {
  if (vec == nullptr || N <= 1) return;
  const double slope = 2.0 / (N - 1);
  for (int i = 0; i < N; ++i) {
    // Rising half up to the middle (n <= (N-1)/2), falling after it.
    const bool rising = 2 * i <= N - 1;
    vec[i] *= rising ? slope * i : 2.0 - slope * i;
  }
}

}  // extern "C"
