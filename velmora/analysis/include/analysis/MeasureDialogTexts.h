// Texts of the measurement dialog, including its statistics block.
#ifndef ANALYSIS_MEASUREDIALOGTEXTS_H
#define ANALYSIS_MEASUREDIALOGTEXTS_H

#include <array>

namespace velmora {

inline constexpr const char* kMeasureDialogCaption = "Измерения";
inline constexpr const char* kMeasureSourceHead = " Источник ";
inline constexpr const char* kMeasureTypeHead = "  Тип  ";
// Row labels are this, the field number 1..5 and two blanks.
inline constexpr const char* kMeasureRowPrefix = "  Поле";
inline constexpr const char* kMeasureRowSuffix = "  ";
inline constexpr const char* kVertCursorsCaption = "Верт.курсоры";
inline constexpr const char* kHorzCursorsCaption = "Гор.курсоры";
inline constexpr const char* kMeasureApplyCaption = "Установить";
inline constexpr const char* kMeasureCancelCaption = "Отмена";

// The statistics block: column heads in the order of the cells of a row, and
// its reset button.
inline constexpr std::array<const char*, 6> kStatisticsHeads = {
    "Текущее", "Среднее", "Мин.", "Макс.", "σ", "Число"};
inline constexpr const char* kStatisticsResetCaption = "Сброс";

}  // namespace velmora

#endif
