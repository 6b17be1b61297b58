// The automatic measurements in list order, with the names the type selector
// and the type text field show.
#ifndef ANALYSIS_MEASURETYPE_H
#define ANALYSIS_MEASURETYPE_H

#include <array>
#include <cstdint>

namespace velmora {

enum MeasureType : int32_t {
  MeasureFrequency = 0,
  MeasurePeriod = 1,
  MeasureMean = 2,
  MeasurePeakToPeak = 3,
  MeasureRms = 4,
  MeasureMinimum = 5,
  MeasureMaximum = 6,
  MeasureRiseTime = 7,
  MeasureFallTime = 8,
  MeasurePositiveWidth = 9,
  MeasureNegativeWidth = 10,
  MeasurePositiveOvershoot = 11,
  MeasureNegativeOvershoot = 12,
  MeasureTop = 13,
  MeasureBase = 14,
  MeasurePhaseType = 15,
  MeasureNone = 16,
};

constexpr int kMeasureTypeCount = 17;

inline constexpr std::array<const char*, kMeasureTypeCount> kMeasureTypeTexts = {
    "Частота",     "Период",      "Среднее",    "Размах",     "СКЗ",    "Минимум",
    "Максимум",    "Нарастание",  "Спад",       "Пол.импульс", "Отр.импульс",
    "Пол.выброс",  "Отр.выброс",  "Высокое",    "Низкое",     "Фаза",   "Нет"};

// Readings in seconds (they take the point interval; the others a volts scale).
inline bool IsTimeMeasure(int type) {
  return type == MeasureFrequency || type == MeasurePeriod ||
         (type >= MeasureRiseTime && type <= MeasureNegativeWidth);
}

}  // namespace velmora

#endif
