// Work of the acquisition tick that belongs to other parts of the program: the
// measurement fields, the spectrum window and the data-unit server. Every hook
// has a neutral default, so the tick runs before those parts exist.
#ifndef ACQUISITION_ITICKHOOKS_H
#define ACQUISITION_ITICKHOOKS_H

#include <array>

#include "acquisition/SampleBuffers.h"

namespace velmora {

class ITickHooks {
 public:
  virtual ~ITickHooks() = default;
  // Remote mode, after a tick that read blocks: hand the visible waveforms over.
  virtual void ExportWaveform() {}
  // Computes measurement field i (0..4) from the display buffers.
  virtual float MeasureField(int /*i*/) { return 0.0f; }
  // Remote mode: the five values of this tick go to the data-unit server.
  virtual void SendMeasurements(const std::array<float, kExportValueCount>& /*values*/) {}
  // Running with the spectrum window open: compute and show the spectra.
  virtual void UpdateSpectrum() {}
  // The display buffers were reallocated: the spectrum resizes its own.
  virtual void ResizeSpectrumBuffers() {}
  // The module's write position could not be read for a second of ticks in a
  // row: the data have stopped, which must not pass for a frozen signal.
  virtual void ReadPositionLost() {}
};

}  // namespace velmora

#endif
