/*
 * Builds the scale, timebase, trigger, delay and position texts from the settings and puts them
 * into the display's text fields. The Text methods only compose strings, while the Caption methods
 * write them and, where a channel is concerned, set its colour. Position messages are temporary: a
 * window timer hides them again.
 */
#include "acquisition/CDisplayCaptions.h"

#include <charconv>
#include <cmath>

#include "acquisition/DisplayTextFields.h"
#include "acquisition/FormatScaledRes.h"
#include "acquisition/OleText.h"

namespace velmora {

namespace {

// An index outside the table gives an empty label instead of reading past the end.
std::string LabelAt(const CScaleTable& table, int index) {
  const auto& labels = table.Labels();
  return index >= 0 && index < static_cast<int>(labels.size()) ? labels[index] : std::string();
}

// The size in physical units of the last decimal shown in divisions: 2 decimals at 0.5 per
// division give 0.005.
double Resolution(int decimals, double step) { return std::pow(10.0, -decimals) * step; }


}  // namespace

std::string FormatFixed(double x, int decimals) {
  if (decimals < 0) decimals = 0;
  // A finite double has at most 309 digits before the point, which leaves 91 characters for sign,
  // point and decimals.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string text(buf, r.ptr);
  // -0.00 is still zero divisions.
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
    text.erase(0, 1);
  return text;
}

CDisplayCaptions::CDisplayCaptions(plotra::_DPlotra& display, const ScopeSettings& settings,
                                   const CScaleTable& secondsPerDiv, const VoltsTables& volts,
                                   const ScopeKnobs& knobs, const IDisplayColours& colours,
                                   ui::CWnd& timerWindow)
    : display_(display),
      settings_(settings),
      seconds_(secondsPerDiv),
      volts_(volts),
      knobs_(knobs),
      colours_(colours),
      timerWindow_(timerWindow) {}

void CDisplayCaptions::SetText(int field, const std::string& text) {
  display_.SetTextFieldText(field, ToOleString(text));
}

std::string CDisplayCaptions::ScaleText(int ch) const {
  if (!IsInputChannel(ch)) return " ";
  return std::string(kInputChannelPrefix) + kChannelLabels[ch] + "  " +
         LabelAt(volts_[ch], settings_.voltsPerDivIndex[ch]);
}

std::string CDisplayCaptions::TimebaseText() const {
  return std::string("Гор") + ":" + " " + LabelAt(seconds_, settings_.secondsPerDivIndex);
}

// Gives the level in volts and in divisions, with the knob's decimals setting the resolution of
// both. A level of 1.5 at 0.2 V per division is 0.3 V; with two decimals the voltage resolution is
// 0.002 V. Without a source channel the text is a single space.
std::string CDisplayCaptions::TriggerText() const {
  const int k = TriggerSourceChannel(settings_);
  if (k < 0) return " ";
  const double voltsPerDiv = volts_[k].ValueAtIndex(settings_.voltsPerDivIndex[k]);
  const int d = KnobDecimals(knobs_.level);
  const double level = settings_.triggerLevel;
  return std::string("Триг") + ": " + kInputChannelPrefix + kChannelLabels[k] + " " +
         FormatScaledRes(volts_[k], level * voltsPerDiv, Resolution(d, voltsPerDiv)) + " " + "(" +
         FormatFixed(level, d) + "дел" + ")";
}

std::string CDisplayCaptions::DelayText() const {
  const double secondsPerDiv = settings_.secondsPerDiv;
  const int d = KnobDecimals(knobs_.horizontal);
  const double position = settings_.horizontalPosition;
  return std::string("Поз") + ": " +
         FormatScaledRes(seconds_, secondsPerDiv * position, Resolution(d, secondsPerDiv)) + " " +
         "(" + FormatFixed(position, d) + " " + "дел" + ")";
}

// Unlike ScaleText, this accepts the math channel too, which has its own name instead of a channel
// label.
std::string CDisplayCaptions::PositionText(int ch) const {
  if (ch < kMathChannel || ch > kChannel2) return " ";
  const std::string name = ch == kMathChannel ? kMathChannelName : kChannelLabels[ch];
  return name + " " + "верт.поз." +
         FormatFixed(settings_.position[ch], KnobDecimals(knobs_.position[ch])) + " " + "дел";
}

void CDisplayCaptions::ScaleCaption(int ch) {
  if (!IsInputChannel(ch)) return;
  SetText(ScaleCaptionField(ch), ScaleText(ch));
  display_.SetTextFieldTxtColor(ScaleCaptionField(ch), colours_.ChannelColour(ch));
}

void CDisplayCaptions::TimebaseCaption() { SetText(kTimebaseCaptionField, TimebaseText()); }

// Without a source channel the text is blanked and the field keeps its last colour.
void CDisplayCaptions::TriggerCaption() {
  SetText(kTriggerCaptionFieldIndex, TriggerText());
  const int k = TriggerSourceChannel(settings_);
  if (k >= 0) display_.SetTextFieldTxtColor(kTriggerCaptionFieldIndex, colours_.ChannelColour(k));
}

void CDisplayCaptions::DelayCaption() { SetText(kDelayCaptionFieldIndex, DelayText()); }

// Does not refresh the display; the callers do so once their own changes are complete.
void CDisplayCaptions::PositionMessage(int ch) {
  if (ch < kMathChannel || ch > kChannel2) return;
  SetText(kPositionMessageField, PositionText(ch));
  display_.SetTextFieldTxtColor(kPositionMessageField, colours_.ChannelColour(ch));
  display_.SetTextFieldVisible(kPositionMessageField, 1);
  // Setting a running timer again restarts it: the message stays three
  // seconds after the last change.
  timerWindow_.SetTimer(kPositionMessageTimerId, kPositionMessageMs,
                        [this](uintptr_t) { HidePositionMessage(); });
}

// Runs from the timer, so it must refresh the display itself. Killing the timer makes the message
// disappear once instead of being hidden again every period.
void CDisplayCaptions::HidePositionMessage() {
  display_.SetTextFieldVisible(kPositionMessageField, 0);
  display_.Refresh();
  timerWindow_.KillTimer(kPositionMessageTimerId);
}

}  // namespace velmora
