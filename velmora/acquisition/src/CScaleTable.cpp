#include "acquisition/CScaleTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "acquisition/FormatSignificant.h"

namespace velmora {

namespace {
// Products this close to a range limit count as equal to it.
constexpr double kRangeTolerance = 1e-6;
} // namespace

void CScaleTable::Build(std::vector<float> mantissas, std::vector<int32_t> decades,
                        std::vector<std::string> unitLabels, std::vector<float> unitFactors,
                        bool descending) {
  const size_t units = std::min(unitLabels.size(), unitFactors.size());
  unitLabels.resize(units);
  unitFactors.resize(units);
  // Generation walks units, decades and mantissas in ascending order.
  std::vector<size_t> order(units);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return unitFactors[a] < unitFactors[b]; });
  unitLabels_.clear();
  unitFactors_.clear();
  for (size_t i : order) {
    unitLabels_.push_back(unitLabels[i]);
    unitFactors_.push_back(unitFactors[i]);
  }
  std::sort(mantissas.begin(), mantissas.end());
  std::sort(decades.begin(), decades.end());
  mantissas_ = std::move(mantissas);
  decades_ = std::move(decades);
  descending_ = descending;
  if (mantissas_.empty() || decades_.empty() || unitFactors_.empty()) {
    min_ = max_ = 0.0;
  } else {
    min_ = double(decades_.front()) * double(mantissas_.front()) * double(unitFactors_.front());
    max_ = double(decades_.back()) * double(mantissas_.back()) * double(unitFactors_.back());
  }
  Generate();
}

void CScaleTable::SetRange(double min, double max) {
  min_ = min;
  max_ = max;
  Generate();
}

void CScaleTable::Generate() {
  labels_.clear();
  values_.clear();
  struct Element {
    double product;
    double number;
    size_t unit;
  };
  std::vector<Element> all;
  for (size_t u = 0; u < unitFactors_.size(); ++u)
    for (int32_t d : decades_)
      for (float m : mantissas_) {
        const double number = double(d) * double(m);
        all.push_back(Element{number * double(unitFactors_[u]), number, u});
      }
  // From the first product not below min to the last one not above max.
  size_t first = all.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].product >= min_ * (1.0 - kRangeTolerance)) {
      first = i;
      break;
    }
  size_t end = 0;
  for (size_t i = all.size(); i > 0; --i)
    if (all[i - 1].product <= max_ * (1.0 + kRangeTolerance)) {
      end = i;
      break;
    }
  for (size_t i = first; i < end; ++i) {
    std::string label = FormatSignificant(all[i].number) + " " + unitLabels_[all[i].unit];
    const float value = static_cast<float>(all[i].product);
    if (descending_) {
      labels_.insert(labels_.begin(), std::move(label));
      values_.insert(values_.begin(), value);
    } else {
      labels_.push_back(std::move(label));
      values_.push_back(value);
    }
  }
}

float CScaleTable::ValueAtIndex(int i) const {
  if (i < 0 || i >= Size())
    return 0.0f;
  return values_[static_cast<size_t>(i)];
}

float CScaleTable::ValueOfLabel(const std::string& text) const {
  for (size_t i = 0; i < labels_.size(); ++i)
    if (labels_[i] == text)
      return values_[i];
  return 0.0f;
}

int CScaleTable::FindNearestIndex(double x) const {
  const int n = Size();
  // A NaN is nearest to no element; every comparison below would fail and
  // fall through to the last.
  if (n == 0 || std::isnan(x))
    return -1;
  if (n == 1)
    return 0;
  for (int i = 1; i < n; ++i) {
    const double v = values_[static_cast<size_t>(i)];
    const double prev = values_[static_cast<size_t>(i - 1)];
    const double mid = (v + prev) / 2.0;
    if (!descending_) {
      if (x < v * 1.000001)
        return x > mid ? i : i - 1;
    } else {
      if (x > v * 0.999999)
        return x >= mid ? i - 1 : i;
    }
  }
  return n - 1;
}

int CScaleTable::UnitIndexFor(double x) const {
  // Compared in the factors' own precision, so that 0.001 counts as one мс and
  // not as 1000 мкс against the single-precision 1e-3.
  const float a = static_cast<float>(std::fabs(x));
  const int units = static_cast<int>(unitFactors_.size());
  for (int u = 0; u < units; ++u)
    if (unitFactors_[static_cast<size_t>(u)] > a)
      return std::max(u - 1, 0);
  return std::max(units - 1, 0);
}

std::string CScaleTable::FormatScaled(double x) const {
  if (values_.empty() || unitFactors_.empty())
    return std::string();
  size_t u = static_cast<size_t>(UnitIndexFor(x));
  std::string number = FormatSignificant(x / double(unitFactors_[u]));
  if (u + 1 < unitFactors_.size()) {
    double readBack = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), readBack);
    // Rounding may carry into the next unit (999.96 мВ prints as 1000): use it.
    // By magnitude, so that negative values step up the same way.
    // The same relative tolerance as the range limits absorbs the factors' rounding.
    if (std::fabs(readBack) * double(unitFactors_[u]) >=
        double(unitFactors_[u + 1]) * (1.0 - kRangeTolerance)) {
      ++u;
      number = FormatSignificant(x / double(unitFactors_[u]));
    }
  }
  return number + " " + unitLabels_[u];
}

} // namespace velmora
