// Readings as text: three significant digits in the best unit of the matching
// scale table. A zero time or voltage takes the unit of the current scale step
// (time base, or the channel's volts per division); a frequency or phase of
// exactly 0 cannot be right and shows "?".
#ifndef ANALYSIS_MEASUREFORMAT_H
#define ANALYSIS_MEASUREFORMAT_H

#include <string>

#include "acquisition/CScaleTable.h"

namespace velmora {

inline constexpr const char* kUnknownReading = "?";
inline constexpr const char* kNoSourceReading = " ";

std::string FormatFrequency(const CScaleTable& frequency, double hz);
std::string FormatTime(const CScaleTable& secondsPerDiv, double seconds, double currentSecondsPerDiv);
std::string FormatVoltage(const CScaleTable& voltsPerDiv, double volts, double currentVoltsPerDiv);
std::string FormatPhase(const CScaleTable& degrees, double deg);

}  // namespace velmora

#endif
