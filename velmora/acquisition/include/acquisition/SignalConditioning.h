// What happens to a channel between connector and display buffer, on the
// program's side of each panel setting: probe and volts per division (with the
// module's input range), coupling, inversion, acquisition mode, averaging and
// interpolation. Device fields are written into the parameter record and a
// restart is asked for; the supervision tick applies it.
//
// The panel handlers call these after reading their control; captions, the
// level marker and Refresh stay with the handler.
#ifndef ACQUISITION_SIGNALCONDITIONING_H
#define ACQUISITION_SIGNALCONDITIONING_H

#include <array>
#include <functional>
#include <string>

#include <plotra/DPlotra.h>

#include "acquisition/CDeviceAccess.h"
#include "acquisition/CScaleTable.h"
#include "acquisition/ChannelIndex.h"
#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "ui/CKxregulatorctrl1.h"

namespace velmora {

class CSignalConditioning {
 public:
  using VoltsTables = std::array<CScaleTable, kChannelCount>;  // element 0 unused

  CSignalConditioning(ScopeSettings& settings, SampleBuffers& buffers, RunFlags& flags,
                      CDeviceAccess& device, plotra::_DPlotra& display, VoltsTables& volts);

  // Probe list of channel ch chose p: the volts table is re-ranged by 10^p and
  // the volts list refilled with its labels, keeping the stored index (which
  // selects it again, and so runs the volts handler); afterglow reset.
  void ChangeProbe(int ch, int p, ui::CKxregulatorctrl1& voltsList);
  // Volts list of channel ch chose index showing label: the module's input
  // range follows (the label's value × 10, divided by 10 for a 10x probe).
  void ChangeVoltsPerDiv(int ch, int index, const std::string& label);
  void ChangeCoupling(int ch, int index);
  // Later samples of ch get the opposite sign; the traces start again.
  void ChangeInversion(int ch, bool inverted);
  // Acquisition mode and averages change the frame the module delivers.
  void ChangeAcquisitionMode(int index);
  void ChangeAverages(int index);
  // Interpolation: the time base is applied again at once (applyTimebase),
  // lines for Linear and SinX, dots for None, afterglow reset.
  void ChangeInterpolation(int index, const std::function<void()>& applyTimebase);

 private:
  ScopeSettings& settings_;
  SampleBuffers& buffers_;
  RunFlags& flags_;
  CDeviceAccess& device_;
  plotra::_DPlotra& display_;
  VoltsTables& volts_;
};

}  // namespace velmora

#endif
