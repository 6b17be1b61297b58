// The spectrum window joined to the main window: "СПЕКТР" shows and hides it,
// the acquisition tick and restarts feed it, and its texts and colours come
// from the panel.
#include "extensions/CProgramExtensions.h"

#include "WidgetColours.h"

#include "analysis/FftWindows.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/PanelIds.h"
#include "panel/PanelTexts.h"
#include "ui/UiBackend.h"

namespace velmora {

static_assert(kMsgSpectrumWindowClosed == kMsgSpectrumClosed,
              "the spectrum window posts the message the main window handles");

namespace {

SpectrumTexts TextsOf(const PanelTextTable& t) {
  SpectrumTexts s;
  // Title, math channel, channel prefix, level label, frequency label,
  // decibel unit, window label.
  if (t.spectrum.size() >= 7) {
    s.title = t.spectrum[0];
    s.channelPrefix = t.spectrum[2];
    s.levelLabel = t.spectrum[3];
    s.frequencyLabel = t.spectrum[4];
    s.decibelUnit = t.spectrum[5];
    s.windowLabel = t.spectrum[6];
  }
  if (t.spectrumWindows.size() >= static_cast<size_t>(kSpectrumWindowCount))
    s.windowNames = t.spectrumWindows;
  if (t.voltageUnits.size() > 1)
    s.levelUnit = t.voltageUnits[1];
  if (!t.frequencyUnits.empty())
    s.frequencyUnit = t.frequencyUnits[0];
  return s;
}

SpectrumColours ColoursOf(const PanelColourScheme& c) {
  SpectrumColours s;
  TakeWidgetColours(c, s);
  for (int ch = 0; ch < kChannelCount; ++ch)
    s.curves[static_cast<size_t>(ch)] = c.display[static_cast<size_t>(ch)];
  s.grid = c.display[kDispGrid];
  s.text = c.display[kDispCaptions];
  return s;
}

} // namespace

void CProgramExtensions::ShowSpectrum(CKxOscillographDlg& dlg, bool show) {
  if (!show) {
    spectrum_.Hide();
    return;
  }
  if (!spectrumPrepared_) {
    spectrumPrepared_ = true;
    spectrum_.SetTexts(TextsOf(dlg.Texts()));
    const std::string caption = dlg.Texts().windowTitle;
    spectrum_.Calc().SetOnMemoryFailed([&dlg, caption] {
      if (ui::UiBackend* b = ui::CurrentBackend())
        b->ShowMessageBox(&dlg, kStrMemoryFailed, caption, ui::MB_OK | ui::MB_ICONERROR);
    });
  }
  spectrum_.ApplyColours(ColoursOf(dlg.Colours()));
  // Shown again after running out of memory: try again.
  spectrum_.Calc().ClearMemoryFailure();
  if (!spectrum_.Show(&dlg)) {
    // No window: the main window releases its button as when it is closed.
    if (ui::UiBackend* b = ui::CurrentBackend())
      b->ShowMessageBox(&dlg, kStrDialogFailed, dlg.Texts().windowTitle, ui::MB_OK | ui::MB_ICONERROR);
    dlg.PostMessage(kMsgSpectrumClosed);
    return;
  }
  spectrum_.UpdateFrequencyAxis(dlg.Geometry());
}

void CProgramExtensions::RederiveSpectrumScale(CKxOscillographDlg& dlg) {
  spectrum_.UpdateFrequencyAxis(dlg.Geometry());
}

void CProgramExtensions::ResizeSpectrumBuffers(CKxOscillographDlg& dlg) {
  spectrum_.ResizeSpectrumBuffers(dlg.Geometry().interpFrameLength);
}

void CProgramExtensions::UpdateSpectrum(CKxOscillographDlg& dlg) {
  std::array<float, kChannelCount> volts{};
  for (int ch = kChannel1; ch <= kChannel2; ++ch)
    volts[static_cast<size_t>(ch)] =
        dlg.VoltsTable(ch).ValueAtIndex(dlg.Settings().voltsPerDivIndex[static_cast<size_t>(ch)]);
  spectrum_.UpdateSpectrum(dlg.Buffers(), volts);
}

} // namespace velmora
