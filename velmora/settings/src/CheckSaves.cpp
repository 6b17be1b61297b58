/*
 * Checks a settings record and repairs it in place. A wrong size marker or version rejects the
 * record with a reason and leaves it unchanged. Otherwise the record is accepted, values outside
 * their limits are replaced, and each replacement is noted with the old and new value. The caller
 * supplies the limits; PanelSettingsLimits derives most of them from the panel's text tables, so
 * that a selection index stays inside its table.
 */
#include "settings/CheckSaves.h"

#include <cstdio>

#include "acquisition/ScopeConstants.h"
#include "acquisition/ScopeEnums.h"
#include "analysis/FftWindows.h"
#include "analysis/MeasureMode.h"
#include "analysis/MeasureType.h"

namespace velmora {

namespace {

// Gives six significant digits, so two close values can look the same in a note.
std::string Text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Changes values in place and logs each change to the SettingsCheck it refers to, which must
// outlive it.
class Checker {
 public:
  explicit Checker(SettingsCheck& out) : out_(out) {}

  // A float outside [min, max] (or not a number) goes to the nearer limit.
  void Clamp(const std::string& name, float& v, SettingsLimits::Range r) {
    float fixed = v;
    // The comparison is negated because every comparison with NaN is false; written this way, NaN
    // becomes r.min instead of slipping through.
    if (!(v >= r.min))
      fixed = r.min;
    else if (v > r.max)
      fixed = r.max;
    if (fixed != v || v != v)
      Note(name, Text(v), Text(fixed));
    v = fixed;
  }
  // An index into 0..n; above n becomes n, below 0 becomes 0.
  void Clamp(const std::string& name, int32_t& v, int n) {
    const int32_t fixed = v > n ? n : v < 0 ? 0 : v;
    if (fixed != v)
      Note(name, std::to_string(v), std::to_string(fixed));
    v = fixed;
  }
  void Note(const std::string& name, const std::string& from, const std::string& to) {
    out_.corrections.push_back(name + ": " + from + " → " + to);
  }

 private:
  SettingsCheck& out_;
};

} // namespace

SettingsLimits PanelSettingsLimits() {
  // The cursor range and sourceNameCount are not set here and keep the defaults of the struct.
  SettingsLimits l;
  const SettingsLimits::Range knob{kPositionKnobMin, kPositionKnobMax};
  l.position = {knob, knob, knob};
  l.horizontalPosition = knob;
  l.triggerLevel = knob;
  // Channel 0 gets a count of 0 because CheckSaves does not look at its coupling or probe.
  l.couplingCount = {0, static_cast<int>(kCouplingTexts.size()), static_cast<int>(kCouplingTexts.size())};
  l.probeCount = {0, static_cast<int>(kProbeTexts.size()), static_cast<int>(kProbeTexts.size())};
  l.mathOperationCount = static_cast<int>(kMathOperationTexts.size());
  l.triggerSourceCount = static_cast<int>(kTriggerSourceTexts.size());
  l.triggerSlopeCount = static_cast<int>(kTriggerSlopeTexts.size());
  l.triggerModeCount = static_cast<int>(kTriggerModeTexts.size());
  l.acquisitionModeCount = static_cast<int>(kAcquisitionModeTexts.size());
  l.averagesCount = static_cast<int>(kAveragesTexts.size());
  l.persistenceCount = static_cast<int>(kPersistenceTexts.size());
  l.interpolationCount = static_cast<int>(kInterpolationTexts.size());
  return l;
}

SettingsCheck CheckSaves(CGlobalSaves& saves, const SettingsLimits& limits) {
  SettingsCheck out;
  // Marker and version are tested before any correction, since the limits below mean something
  // only for a record of the expected layout.
  if (saves.sizeMarker != kSettingsSizeMarker) {
    out.rejection = "size marker " + std::to_string(saves.sizeMarker) + ", not " +
                    std::to_string(kSettingsSizeMarker);
    return out;
  }
  if (saves.version != kSettingsVersion) {
    out.rejection = "version " + std::to_string(saves.version) + ", not " +
                    std::to_string(kSettingsVersion);
    return out;
  }
  out.accepted = true;
  Checker c(out);
  ScopeSettings& s = saves.scope;
  for (size_t ch = 0; ch < 3; ++ch)
    c.Clamp("position[" + std::to_string(ch) + "]", s.position[ch], limits.position[ch]);
  c.Clamp("horizontalPosition", s.horizontalPosition, limits.horizontalPosition);
  c.Clamp("triggerLevel", s.triggerLevel, limits.triggerLevel);
  c.Clamp("cursorX1", s.cursorX1, limits.cursor);
  c.Clamp("cursorX2", s.cursorX2, limits.cursor);
  c.Clamp("cursorY1", s.cursorY1, limits.cursor);
  c.Clamp("cursorY2", s.cursorY2, limits.cursor);
  // Starts at 1: the count of 0 that PanelSettingsLimits gives channel 0 would make the upper
  // limit -1.
  for (size_t ch = 1; ch < 3; ++ch) {
    c.Clamp("coupling[" + std::to_string(ch) + "]", s.coupling[ch], limits.couplingCount[ch] - 1);
    c.Clamp("probe[" + std::to_string(ch) + "]", s.probe[ch], limits.probeCount[ch] - 1);
  }
  // A count less one is the highest valid index: with a count of 4, index 7 becomes 3 and index -2
  // becomes 0.
  c.Clamp("mathOperation", s.mathOperation, limits.mathOperationCount - 1);
  c.Clamp("triggerSource", s.triggerSource, limits.triggerSourceCount - 1);
  c.Clamp("triggerSlope", s.triggerSlope, limits.triggerSlopeCount - 1);
  c.Clamp("triggerMode", s.triggerMode, limits.triggerModeCount - 1);
  c.Clamp("acquisitionMode", s.acquisitionMode, limits.acquisitionModeCount - 1);
  // Compared unsigned: a negative index is a large one and becomes the last.
  if (static_cast<uint16_t>(s.averagesIndex) >= limits.averagesCount) {
    const int16_t fixed = static_cast<int16_t>(limits.averagesCount - 1);
    c.Note("averagesIndex", std::to_string(static_cast<uint16_t>(s.averagesIndex)), std::to_string(fixed));
    s.averagesIndex = fixed;
  }
  c.Clamp("persistence", s.persistence, limits.persistenceCount - 1);
  c.Clamp("interpolation", s.interpolation, limits.interpolationCount - 1);

  // A mode outside the range turns measuring off at either end; clamping would turn a too large
  // value into the horizontal cursor mode.
  if (saves.measureMode < MeasureOff || saves.measureMode > MeasureHorzCursors) {
    c.Note("measureMode", std::to_string(saves.measureMode), "0");
    saves.measureMode = MeasureOff;
  }
  // The three sources share one limit, but each type index selects from a table of its own and so
  // has its own bound.
  for (size_t k = 0; k < saves.fields.size(); ++k) {
    CSaveMeasureField& f = saves.fields[k];
    const std::string p = "field[" + std::to_string(k) + "].";
    c.Clamp(p + "autoSource", f.autoSource, limits.sourceNameCount - 1);
    c.Clamp(p + "vertSource", f.vertSource, limits.sourceNameCount - 1);
    c.Clamp(p + "horzSource", f.horzSource, limits.sourceNameCount - 1);
    c.Clamp(p + "autoType", f.autoType, kMeasureTypeCount - 1);
    c.Clamp(p + "vertType", f.vertType, static_cast<int>(kCursorReadoutTexts.size()) - 1);
    c.Clamp(p + "horzType", f.horzType, static_cast<int>(kLevelReadoutTexts.size()) - 1);
  }
  CSpectrSaves& sp = saves.spectrum;
  // A bad index on either side falls back to window 0, not to the nearer end.
  if (sp.windowIndex < 0 || sp.windowIndex >= kSpectrumWindowCount) {
    c.Note("spectrum.windowIndex", std::to_string(sp.windowIndex), "0");
    sp.windowIndex = 0;
  }
  // The sum is taken in 64 bits, as two large int32 values could overflow. With shown[1] and
  // shown[2] both 0, shown[1] becomes 1; shown[0] does not count.
  if (static_cast<int64_t>(sp.shown[1]) + sp.shown[2] < 1) {
    c.Note("spectrum.shown[1]", std::to_string(sp.shown[1]), "1");
    sp.shown[1] = 1;
  }
  return out;
}

} // namespace velmora
