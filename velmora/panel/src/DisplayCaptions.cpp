/*
 * Composes the short texts that show scales, trigger level, delay and vertical position on the
 * panel. The trigger and delay texts multiply a position in divisions by the scale per division,
 * have FormatScaledRes pick a fitting unit, and append the position itself through FormatFixed.
 * Nothing is stored between calls.
 */
#include "panel/DisplayCaptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "acquisition/ChannelIndex.h"
#include "acquisition/FormatSignificant.h"

namespace velmora {

namespace {

double ReadNumber(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

} // namespace

std::string FormatScaledRes(const CScaleTable& table, double x, double resolution) {
  const auto& factors = table.UnitFactors();
  const auto& labels = table.UnitLabels();
  if (factors.empty() || table.Size() == 0)
    return std::string();
  size_t u = static_cast<size_t>(table.UnitIndexFor(x));
  std::string number = FormatSignificant(x / factors[u]);
  // Rounding can carry the number into the next unit. With factors 0.001 and 1, a text of 1000
  // gives 1000 * 0.001 = 1, so the value is written again in the larger unit.
  if (u + 1 < factors.size() && ReadNumber(number) * factors[u] >= factors[u + 1]) {
    ++u;
    number = FormatSignificant(x / factors[u]);
  }
  // Zero says nothing about a suitable unit, so the unit comes from the smallest step that the
  // caller can show.
  if (ReadNumber(number) == 0.0) {
    u = static_cast<size_t>(table.UnitIndexFor(resolution));
    number = FormatSignificant(x / factors[u]);
  }
  return number + " " + labels[u];
}

std::string FormatFixed(double x, int decimals) {
  // printf takes a negative precision as none given and would print six decimals.
  if (decimals < 0)
    decimals = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  std::string s(buf);
  // The C locale prints '.', but a program that set another locale may not.
  for (char& c : s)
    if (c == ',')
      c = '.';
  if (s.size() > 1 && s[0] == '-' && ReadNumber(s) == 0.0)
    s.erase(0, 1); // "-0.00" reads badly on a panel
  return s;
}

std::string ScaleCaptionText(int channel, const std::string& voltsLabel) {
  return std::string(kInputChannelPrefix) + std::to_string(channel) + "  " + voltsLabel;
}

std::string TimebaseCaptionText(const std::string& timeLabel) {
  return std::string("Гор") + ":" + " " + timeLabel;
}

std::string TriggerCaptionText(int sourceChannel, const CScaleTable& voltsTable, float voltsPerDiv,
                               float levelDivisions, int decimals) {
  // Volts for one unit of the last decimal shown: 2 decimals at 0.5 V per division give 0.01 * 0.5
  // = 0.005 V. This matters only when the level prints as zero.
  const double resolution = std::pow(10.0, -decimals) * voltsPerDiv;
  return std::string("Триг") + ": " + kInputChannelPrefix + std::to_string(sourceChannel) + " " +
         FormatScaledRes(voltsTable, static_cast<double>(levelDivisions) * voltsPerDiv, resolution) +
         " " + "(" + FormatFixed(levelDivisions, decimals) + "дел" + ")";
}

std::string DelayCaptionText(const CScaleTable& timeTable, float secondsPerDiv,
                             float positionDivisions, int decimals) {
  const double resolution = std::pow(10.0, -decimals) * secondsPerDiv;
  return std::string("Поз") + ": " +
         FormatScaledRes(timeTable, static_cast<double>(secondsPerDiv) * positionDivisions,
                         resolution) +
         " " + "(" + FormatFixed(positionDivisions, decimals) + " " + "дел" + ")";
}

std::string PositionMessageText(int channel, float positionDivisions, int decimals) {
  // The math channel goes by its name, the others by their bare number without the input prefix.
  const std::string name = channel == kMathChannel ? std::string(kMathChannelName)
                                                   : std::to_string(channel);
  return name + " " + "верт.поз." + FormatFixed(positionDivisions, decimals) + " " + "дел";
}

} // namespace velmora
