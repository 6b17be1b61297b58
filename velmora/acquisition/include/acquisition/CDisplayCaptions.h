// The caption text fields of the display: scale of each input channel, time
// base, trigger, delay, and the position message that a position change shows
// for three seconds (one-shot window timer 3; a second change restarts it).
//
// Numbers carry the knobs' own decimals; a zero value takes the unit of the
// knob's resolution (10^-decimals of the current scale step).
#ifndef ACQUISITION_CDISPLAYCAPTIONS_H
#define ACQUISITION_CDISPLAYCAPTIONS_H

#include <array>
#include <cstdint>
#include <string>

#include <plotra/DPlotra.h>

#include "acquisition/CScaleTable.h"
#include "acquisition/DisplayColours.h"
#include "acquisition/ScopeKnobs.h"
#include "acquisition/ScopeSettings.h"
#include "ui/CWnd.h"

namespace velmora {

class CDisplayCaptions {
 public:
  static constexpr uintptr_t kPositionMessageTimerId = 3;
  static constexpr uint32_t kPositionMessageMs = 3000;

  using VoltsTables = std::array<CScaleTable, kChannelCount>;  // element 0 unused

  CDisplayCaptions(plotra::_DPlotra& display, const ScopeSettings& settings,
                   const CScaleTable& secondsPerDiv, const VoltsTables& volts,
                   const ScopeKnobs& knobs, const IDisplayColours& colours, ui::CWnd& timerWindow);
  CDisplayCaptions(const CDisplayCaptions&) = delete;
  CDisplayCaptions& operator=(const CDisplayCaptions&) = delete;

  // "К1  200 мВ" in the channel's colour (ch 1 or 2).
  void ScaleCaption(int ch);
  // "Гор: 250 мкс".
  void TimebaseCaption();
  // "Триг: К1 600 мВ (3.00дел)" in the source's colour.
  void TriggerCaption();
  // "Поз: 500 мкс (2.00 дел)".
  void DelayCaption();
  // "1 верт.поз.2.50 дел" in the channel's colour, shown for three seconds.
  void PositionMessage(int ch);
  // The one-shot timer's tick: hides the message again.
  void HidePositionMessage();

  // The texts themselves, as the fields get them.
  std::string ScaleText(int ch) const;
  std::string TimebaseText() const;
  std::string TriggerText() const;
  std::string DelayText() const;
  std::string PositionText(int ch) const;

 private:
  void SetText(int field, const std::string& text);

  plotra::_DPlotra& display_;
  const ScopeSettings& settings_;
  const CScaleTable& seconds_;
  const VoltsTables& volts_;
  const ScopeKnobs& knobs_;
  const IDisplayColours& colours_;
  ui::CWnd& timerWindow_;
};

// x with exactly `decimals` decimals, '.' whatever the locale.
std::string FormatFixed(double x, int decimals);

}  // namespace velmora

#endif
