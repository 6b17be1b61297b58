/*
 * Exports the visible stretch of both channels' display samples as one float list, channel 1 first
 * and channel 2 right behind it, and hands it to an optional sink. Each call rewrites the same
 * shared buffer, so the returned reference shows just the latest export.
 */
#include "acquisition/CWaveformExport.h"

#include <algorithm>

namespace velmora {

CWaveformExport::CWaveformExport(const ScopeSettings& settings, const SweepGeometry& geometry,
                                 SampleBuffers& buffers, const VoltsTables& volts)
    : settings_(settings), geometry_(geometry), buffers_(buffers), volts_(volts) {}

const std::vector<float>& CWaveformExport::ExportWaveform() {
  const int points = std::max(geometry_.screenPoints, 0);
  auto& out = buffers_.exportWaveform;
  // Remote mode may have been switched on after the time base sized the list.
  if (out.size() != 2 * static_cast<size_t>(points)) out.assign(2 * static_cast<size_t>(points), 0.0f);
  for (int ch = kChannel1; ch <= kChannel2; ++ch) {
    // With a table value of 0.5, f is 5 and a display sample of 0.2 exports as 1000.
    const float f = volts_[ch].ValueAtIndex(settings_.voltsPerDivIndex[ch]) * 10.0f;
    const auto& display = buffers_.display[ch];
    const long long size = static_cast<long long>(display.size());
    float* dst = out.data() + static_cast<size_t>(ch - 1) * points;
    for (int j = 0; j < points; ++j) {
      // The window may begin before the record or run past its end; such points export as 0
      // instead of reading outside the buffer.
      const long long i = static_cast<long long>(geometry_.centreStart) + j;
      dst[j] = i >= 0 && i < size ? static_cast<float>(f * display[i] * 1000.0) : 0.0f;
    }
  }
  if (sink_) sink_(out);
  return out;
}

}  // namespace velmora
