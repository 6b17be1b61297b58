// The settings file joined to the main window: what is read goes into the
// window's settings, measurement fields, colours, recording strings and the
// kept spectrum settings; what is written is taken from them at shutdown.
#include <cstdio>

#include "extensions/CProgramExtensions.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/PanelIds.h"
#include "path/CDOrlixPath.h"
#include "settings/SettingsFile.h"

namespace velmora {

std::string CProgramExtensions::SettingsPath(const CKxOscillographDlg& dlg) {
  return path::WithTrailingSlash(dlg.Environment().configDirectory) + kSettingsFileName;
}

SettingsLimits CProgramExtensions::LimitsOf(CKxOscillographDlg& dlg) {
  SettingsLimits l = PanelSettingsLimits();
  const auto range = [&](int id, SettingsLimits::Range fallback) {
    if (ui::CKxindicatorctrl1* k = dlg.Knob(id))
      return SettingsLimits::Range{k->GetMinimum(), k->GetMaximum()};
    return fallback;
  };
  const auto count = [&](int id, int fallback) {
    ui::CKxregulatorctrl1* list = dlg.List(id);
    return list ? list->GetItemCount() : fallback;
  };
  l.position = {range(kIdPositionMath, l.position[0]), range(kIdPosition1, l.position[1]),
                range(kIdPosition2, l.position[2])};
  l.horizontalPosition = range(kIdHorizontalPosition, l.horizontalPosition);
  l.triggerLevel = range(kIdLevel, l.triggerLevel);
  l.couplingCount = {0, count(kIdCoupling1, l.couplingCount[1]), count(kIdCoupling2, l.couplingCount[2])};
  l.probeCount = {0, count(kIdProbe1, l.probeCount[1]), count(kIdProbe2, l.probeCount[2])};
  l.mathOperationCount = count(kIdMathOperation, l.mathOperationCount);
  l.triggerSourceCount = count(kIdTriggerSource, l.triggerSourceCount);
  l.triggerSlopeCount = count(kIdSlope, l.triggerSlopeCount);
  l.triggerModeCount = count(kIdTriggerMode, l.triggerModeCount);
  l.acquisitionModeCount = count(kIdAcquisition, l.acquisitionModeCount);
  l.averagesCount = count(kIdAverages, l.averagesCount);
  l.persistenceCount = count(kIdPersistence, l.persistenceCount);
  l.interpolationCount = count(kIdInterpolation, l.interpolationCount);
  return l;
}

bool CProgramExtensions::LoadSettings(CKxOscillographDlg& dlg) {
  CGlobalSaves saves;
  lastCheck_ = SettingsCheck{};
  // Missing, unreadable, short or rejected: the defaults, silently.
  if (!ReadSettingsFile(SettingsPath(dlg), saves, nullptr)) {
    ApplyDefaults(dlg);
    return false;
  }
  lastCheck_ = CheckSaves(saves, LimitsOf(dlg));
  if (!lastCheck_.accepted) {
    ApplyDefaults(dlg);
    return false;
  }
  ApplySaves(dlg, saves);
  return true;
}

void CProgramExtensions::ApplySaves(CKxOscillographDlg& dlg, const CGlobalSaves& saves) {
  ScopeSettings& s = dlg.Settings();
  s = saves.scope;
  s.spectrumOn = 0; // the spectrum window is closed after every start
  s.running = saves.runState == 0 ? 1 : 0;
  dlg.MeasureMode() = saves.measureMode;
  for (size_t k = 0; k < saves.fields.size(); ++k)
    static_cast<CSaveMeasureField&>(dlg.MeasureFields()[k]) = saves.fields[k];
  // The spectrum window's kept copy: flags and window index, and each excerpt
  // written back into the block the window holds, the rest of it as it was.
  CSpectrSaves kept = spectrum_.TakeSaves();
  kept.shown = saves.spectrum.shown;
  kept.windowIndex = saves.spectrum.windowIndex;
  for (size_t g = 0; g < kept.graphStates.size(); ++g)
    WriteBackGraphExcerpt(ExtractGraphExcerpt(saves.spectrum.graphStates[g]), kept.graphStates[g]);
  spectrum_.LoadSaves(kept);
  dlg.Colours() = saves.colours;
  SetRecordStrings(saves.strings);
}

void CProgramExtensions::ApplyDefaults(CKxOscillographDlg& dlg) {
  const CGlobalSaves d = DefaultGlobalSaves(dlg.Environment().resultDirectory);
  dlg.Settings() = d.scope;
  dlg.MeasureMode() = d.measureMode;
  for (size_t k = 0; k < d.fields.size(); ++k)
    static_cast<CSaveMeasureField&>(dlg.MeasureFields()[k]) = d.fields[k];
  // The colours stay as the window was created with; the spectrum window
  // keeps its own defaults.
  SetRecordStrings(d.strings);
}

CGlobalSaves CProgramExtensions::FillSaves(CKxOscillographDlg& dlg) {
  CGlobalSaves saves;
  saves.version = kSettingsVersion;
  saves.sizeMarker = kSettingsSizeMarker;
  saves.scope = dlg.Settings();
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const float step =
        dlg.VoltsTable(ch).ValueAtIndex(dlg.Settings().voltsPerDivIndex[static_cast<size_t>(ch)]);
    // The math channel has no table of its own: its stored value is kept.
    if (step > 0.0f)
      saves.scope.voltsPerDiv[static_cast<size_t>(ch)] = step;
  }
  // The state at exit, so the next start runs as this one ended.
  saves.runState = dlg.Settings().running ? 0 : 1;
  saves.measureMode = dlg.MeasureMode();
  for (size_t k = 0; k < saves.fields.size(); ++k)
    saves.fields[k] = dlg.MeasureFields()[k];
  // Live graph states when the window was made in this run, else the kept copy.
  saves.spectrum = spectrum_.TakeSaves();
  saves.colours = dlg.Colours();
  if (!recordStringsSet_)
    SetRecordStrings(DefaultWriteSignalSaves(dlg.Environment().resultDirectory));
  saves.strings = recordStrings_;
  return saves;
}

void CProgramExtensions::SaveSettings(CKxOscillographDlg& dlg) {
  CGlobalSaves saves = FillSaves(dlg);
  const std::string path = SettingsPath(dlg);
  std::string reason;
  // Lost as before, but not silently: the old file stays and stderr says why.
  if (!WriteSettingsFile(path, saves, &reason))
    std::fprintf(stderr, "velmora: the settings could not be saved to %s: %s\n", path.c_str(),
                 reason.c_str());
}

} // namespace velmora
