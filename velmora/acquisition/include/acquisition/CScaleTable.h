// A scale sequence (volts or seconds per division, frequency, degrees): every
// element is decade × mantissa × unit factor, with a label such as "2.50 мс".
#ifndef ACQUISITION_CSCALETABLE_H
#define ACQUISITION_CSCALETABLE_H

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CScaleTable {
 public:
  // Copies the lists (unit labels and factors are cut to the shorter of the two),
  // sets the range to the first and last possible element and generates.
  void Build(std::vector<float> mantissas, std::vector<int32_t> decades,
             std::vector<std::string> unitLabels, std::vector<float> unitFactors, bool descending);
  // Sets the range and generates again.
  void SetRange(double min, double max);

  // The value at i, 0 outside the list.
  float ValueAtIndex(int i) const;
  // The value whose label is exactly text, 0 when none is.
  float ValueOfLabel(const std::string& text) const;
  // Index of the element nearest to x (ties on the midpoint go to the earlier
  // element); 0 for one element, −1 for an empty table or a NaN.
  int FindNearestIndex(double x) const;
  // Index of the first unit factor above |x|, minus one, not below 0; the last
  // unit when no factor is above |x|.
  int UnitIndexFor(double x) const;
  // x with the best unit of this table ("1.50 мВ"); empty when there are no values.
  std::string FormatScaled(double x) const;

  const std::vector<std::string>& Labels() const { return labels_; }
  const std::vector<float>& Values() const { return values_; }
  int Size() const { return static_cast<int>(values_.size()); }
  bool IsDescending() const { return descending_; }
  double RangeMin() const { return min_; }
  double RangeMax() const { return max_; }
  const std::vector<std::string>& UnitLabels() const { return unitLabels_; }
  const std::vector<float>& UnitFactors() const { return unitFactors_; }

 private:
  void Generate();

  std::vector<float> mantissas_;
  std::vector<int32_t> decades_;
  std::vector<std::string> unitLabels_;
  std::vector<float> unitFactors_;
  bool descending_ = false;
  double min_ = 0.0;
  double max_ = 0.0;
  std::vector<std::string> labels_;
  std::vector<float> values_;
};

} // namespace velmora

#endif
