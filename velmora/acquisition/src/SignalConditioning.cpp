/*
 * Applies changes to the input channels, acquisition and interpolation. Each method stores the
 * choice in the shared settings before anything else uses it; the device writes receive at most a
 * channel number, not the new value. Changes written to the device only raise restartPending, and
 * acquisition mode and averages raise geometryChanged as well. The per-channel methods ignore a
 * channel that is not an input.
 */
#include "acquisition/SignalConditioning.h"

#include "acquisition/ScaleTables.h"

namespace velmora {

CSignalConditioning::CSignalConditioning(ScopeSettings& settings, SampleBuffers& buffers,
                                         RunFlags& flags, CDeviceAccess& device,
                                         plotra::_DPlotra& display, VoltsTables& volts)
    : settings_(settings),
      buffers_(buffers),
      flags_(flags),
      device_(device),
      display_(display),
      volts_(volts) {}

void CSignalConditioning::ChangeProbe(int ch, int p, ui::CKxregulatorctrl1& voltsList) {
  if (!IsInputChannel(ch)) return;
  settings_.probe[ch] = p;
  SetVoltsPerDivProbe(volts_[ch], p);
  // Saved before the list is emptied, so the same position can be selected again among the labels
  // of the new probe range.
  const int keep = settings_.voltsPerDivIndex[ch];
  voltsList.Clear();
  for (const std::string& label : volts_[ch].Labels()) voltsList.AddItem(label);
  voltsList.SetSelectedIndex(keep);
  display_.ResetAfterGlow();
}

void CSignalConditioning::ChangeVoltsPerDiv(int ch, int index, const std::string& label) {
  if (!IsInputChannel(ch)) return;
  settings_.voltsPerDivIndex[ch] = index;
  // The value comes from the label, not the index, so the label must belong to this channel's
  // table as ChangeProbe last ranged it.
  settings_.voltsPerDiv[ch] = volts_[ch].ValueOfLabel(label);
  device_.WriteInputRange(ch);
  flags_.restartPending = true;
}

void CSignalConditioning::ChangeCoupling(int ch, int index) {
  if (!IsInputChannel(ch)) return;
  settings_.coupling[ch] = index;
  device_.WriteCoupling(ch);
  flags_.restartPending = true;
}

void CSignalConditioning::ChangeInversion(int ch, bool inverted) {
  if (!IsInputChannel(ch)) return;
  settings_.inverted[ch] = inverted ? 1 : 0;
  buffers_.scale[ch] = ChannelScale(inverted);
  // Samples of the old polarity are dropped along with their afterglow. Inversion is a scale
  // factor here, so the device is neither written nor restarted.
  buffers_.ClearDisplay();
  display_.ResetAfterGlow();
}

void CSignalConditioning::ChangeAcquisitionMode(int index) {
  settings_.acquisitionMode = index;
  device_.WriteAcquisitionMode();
  flags_.restartPending = true;
  flags_.geometryChanged = true;
}

void CSignalConditioning::ChangeAverages(int index) {
  settings_.averagesIndex = static_cast<int16_t>(index);
  device_.WriteAverages();
  flags_.restartPending = true;
  flags_.geometryChanged = true;
}

void CSignalConditioning::ChangeInterpolation(int index,
                                              const std::function<void()>& applyTimebase) {
  settings_.interpolation = index;
  // Runs after the new interpolation is stored, so the callback finds it in the settings; an empty
  // callback is skipped.
  if (applyTimebase) applyTimebase();
  const int style = index == InterpolationNone ? 0 : 1;
  for (int k = kMathChannel; k <= kChannel2; ++k) display_.SetChannelStyle(k, style);
  display_.ResetAfterGlow();
}

}  // namespace velmora
