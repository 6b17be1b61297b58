// Remote mode: the visible part of both input channels in millivolts, channel 1
// then channel 2, screenPoints values each, for the data-unit server. Sending
// the list is the remote control's: it is handed to the sink, if one is set.
#ifndef ACQUISITION_CWAVEFORMEXPORT_H
#define ACQUISITION_CWAVEFORMEXPORT_H

#include <array>
#include <functional>
#include <vector>

#include "acquisition/CScaleTable.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"

namespace velmora {

class CWaveformExport {
 public:
  using VoltsTables = std::array<CScaleTable, kChannelCount>;  // element 0 unused
  using Sink = std::function<void(const std::vector<float>& millivolts)>;

  CWaveformExport(const ScopeSettings& settings, const SweepGeometry& geometry,
                  SampleBuffers& buffers, const VoltsTables& volts);

  void SetSink(Sink sink) { sink_ = std::move(sink); }

  // Fills buffers.exportWaveform (2 × screenPoints) from the centred window of
  // display[1] and display[2] and hands it to the sink. Points the display
  // buffer does not have are exported as 0.
  const std::vector<float>& ExportWaveform();

 private:
  const ScopeSettings& settings_;
  const SweepGeometry& geometry_;
  SampleBuffers& buffers_;
  const VoltsTables& volts_;
  Sink sink_;
};

}  // namespace velmora

#endif
