// The texts of the display's caption fields: channel scales, time base,
// trigger, delay and the temporary position message.
#ifndef PANEL_DISPLAYCAPTIONS_H
#define PANEL_DISPLAYCAPTIONS_H

#include <string>

#include "acquisition/CScaleTable.h"

namespace velmora {

// Text fields of the display.
constexpr int kDisplayTextFields = 21;
constexpr int kFieldMeasureFirst = 0; // 0..14: measurement results
constexpr int kFieldMeasureCount = 15;
constexpr int kFieldScale1 = 15;
constexpr int kFieldScale2 = 16;
constexpr int kFieldTimebase = 17;
constexpr int kFieldTrigger = 18;
constexpr int kFieldDelay = 19;
constexpr int kFieldPosition = 20;

// Like FormatScaled, except that a number that reads as zero takes the unit the
// resolution calls for, so 0 s at 1 ms/div reads "0.00 мкс".
std::string FormatScaledRes(const CScaleTable& table, double x, double resolution);
// x with exactly decimals digits after the point ('.' whatever the locale).
std::string FormatFixed(double x, int decimals);

// "К1  200 мВ".
std::string ScaleCaptionText(int channel, const std::string& voltsLabel);
// "Гор: 250 мкс".
std::string TimebaseCaptionText(const std::string& timeLabel);
// "Триг: К1 600 мВ (3.00дел)": level in divisions of the source's volts per division.
std::string TriggerCaptionText(int sourceChannel, const CScaleTable& voltsTable, float voltsPerDiv,
                               float levelDivisions, int decimals);
// "Поз: 500 мкс (2.00 дел)".
std::string DelayCaptionText(const CScaleTable& timeTable, float secondsPerDiv,
                             float positionDivisions, int decimals);
// "1 верт.поз.2.50 дел", "Мат. верт.поз.0.00 дел".
std::string PositionMessageText(int channel, float positionDivisions, int decimals);

} // namespace velmora

#endif
