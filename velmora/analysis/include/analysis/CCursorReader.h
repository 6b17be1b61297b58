// The readouts of the two cursor modes. Time cursors read the channel's
// samples under the two markers (placed where the display control has them
// at the moment of the call) and the times and frequency between them; level
// cursors read the voltages of the two levels against the channel's position.
// Each gives a text; " " without a source or for "Нет", "?" where the value
// cannot be made (no samples, coinciding time cursors for the frequency).
#ifndef ANALYSIS_CCURSORREADER_H
#define ANALYSIS_CCURSORREADER_H

#include <array>
#include <optional>
#include <string>

#include <plotra/DPlotra.h>

#include "acquisition/CScaleTable.h"
#include "acquisition/ChannelIndex.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"

namespace velmora {

class CCursorReader {
 public:
  using VoltsTables = std::array<CScaleTable, kChannelCount>;  // element 0 unused

  CCursorReader(const ScopeSettings& settings, const SweepGeometry& geometry,
                const SampleBuffers& buffers, const CScaleTable& secondsPerDiv,
                const VoltsTables& volts, plotra::_DPlotra& display);
  CCursorReader(const CCursorReader&) = delete;
  CCursorReader& operator=(const CCursorReader&) = delete;

  // source is a field's source code (0 channel 1, 1 channel 2); type a
  // CursorReadout or a LevelReadout.
  std::string ReadCursorField(int source, int type) const;
  std::string ReadLevelField(int source, int type) const;

  // The display-buffer index under a marker at fraction x of the screen width:
  // the integer part of screenPoints × x + centreStart, held inside the buffer.
  static int MarkerIndex(double x, const SweepGeometry& geometry, int bufferLength);
  // In roll mode: the ring index under a marker at fraction x of the strip
  // that ends at rollEnd, or −1 where the strip holds no sample yet.
  static int RollMarkerIndex(double x, int screenPoints, int rollEnd, int rollFilled,
                             int bufferLength);

 private:
  // Volts of the channel's sample under a marker; nothing without samples.
  std::optional<double> VoltsAt(int channel, double marker, double k) const;
  std::string Volts(int channel, double volts) const;
  std::string Seconds(double seconds) const;

  const ScopeSettings& settings_;
  const SweepGeometry& geometry_;
  const SampleBuffers& buffers_;
  const CScaleTable& seconds_;
  const VoltsTables& volts_;
  plotra::_DPlotra& display_;
  CScaleTable frequency_;
};

}  // namespace velmora

#endif
