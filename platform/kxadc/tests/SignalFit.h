// Least-squares fit of v[k] ≈ a·sin(ωk) + b·cos(ωk) + c for a known ω, so a test
// can check amplitude, offset and the largest deviation of a sampled sine without
// knowing where the samples started.
#ifndef KXADC_TESTS_SIGNAL_FIT_H
#define KXADC_TESTS_SIGNAL_FIT_H

#include <cmath>
#include <vector>

namespace kxtest {

struct SineFit {
  double amplitude = 0;
  double offset = 0;
  double maxResidual = 0;
};

inline SineFit FitSine(const std::vector<double>& v, double radiansPerSample) {
  // Normal equations of the three basis functions, solved by Cramer's rule.
  double m[3][3] = {}, r[3] = {};
  for (size_t k = 0; k < v.size(); ++k) {
    double f[3] = {std::sin(radiansPerSample * k), std::cos(radiansPerSample * k), 1.0};
    for (int i = 0; i < 3; ++i) {
      r[i] += f[i] * v[k];
      for (int j = 0; j < 3; ++j) m[i][j] += f[i] * f[j];
    }
  }
  auto det = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  double d = det(m);
  double x[3];
  for (int c = 0; c < 3; ++c) {
    double t[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] = j == c ? r[i] : m[i][j];
    x[c] = det(t) / d;
  }
  SineFit fit;
  fit.amplitude = std::hypot(x[0], x[1]);
  fit.offset = x[2];
  for (size_t k = 0; k < v.size(); ++k) {
    double model = x[0] * std::sin(radiansPerSample * k) + x[1] * std::cos(radiansPerSample * k) + x[2];
    fit.maxResidual = std::max(fit.maxResidual, std::fabs(v[k] - model));
  }
  return fit;
}

inline double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

inline double StdDev(const std::vector<double>& v) {
  double m = Mean(v), s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return v.size() < 2 ? 0 : std::sqrt(s / (v.size() - 1));
}

}  // namespace kxtest

#endif
