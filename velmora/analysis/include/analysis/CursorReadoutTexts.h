// Names of the readouts the two cursor modes offer, in list order (the
// readouts themselves come with the measurement dialog).
#ifndef ANALYSIS_CURSORREADOUTTEXTS_H
#define ANALYSIS_CURSORREADOUTTEXTS_H

#include <array>

namespace velmora {

inline constexpr std::array<const char*, 8> kCursorReadoutTexts = {
    "Разность,В", "Разность,с", "Курсор1,с", "Курсор1,В",
    "Курсор2,с",  "Курсор2,В",  "Частота",   "Нет"};
inline constexpr std::array<const char*, 4> kLevelReadoutTexts = {"Разность,В", "Курсор1",
                                                                   "Курсор2", "Нет"};
// Source names of the fields.
inline constexpr std::array<const char*, 2> kMeasureSourceTexts = {"Канал 1", "Канал 2"};

}  // namespace velmora

#endif
