/*
 * Turns the positions of the on-screen cursors into formatted text for one measurement field,
 * given a source and a readout type. Time readouts are computed from the cursor positions in the
 * settings, while voltage readouts take the marker positions from the display control, find the
 * sample under the marker and scale it. Level readouts need no samples, only the cursor height,
 * the channel position and the volts step. A source without a channel or an unlisted type gives
 * kNoSourceReading; a value that cannot be determined gives kUnknownReading.
 */
#include "analysis/CCursorReader.h"

#include <algorithm>

#include <cmath>

#include "acquisition/ScaleTables.h"
#include "analysis/CSaveMeasureField.h"
#include "analysis/CursorReadout.h"
#include "analysis/MeasureFormat.h"

namespace velmora {

CCursorReader::CCursorReader(const ScopeSettings& settings, const SweepGeometry& geometry,
                             const SampleBuffers& buffers, const CScaleTable& secondsPerDiv,
                             const VoltsTables& volts, plotra::_DPlotra& display)
    : settings_(settings),
      geometry_(geometry),
      buffers_(buffers),
      seconds_(secondsPerDiv),
      volts_(volts),
      display_(display),
      frequency_(MakeFrequencyTable()) {}

// Maps a marker position, a fraction of the screen width, to a buffer index clamped to the ends;
// -1 means an empty buffer. With 1000 screen points, centreStart 500 and x = 0.25 the index is
// 750.
int CCursorReader::MarkerIndex(double x, const SweepGeometry& geometry, int bufferLength) {
  if (bufferLength <= 0) return -1;
  // A NaN position fails the next comparison and so lands on index 0.
  const double at = static_cast<double>(geometry.screenPoints) * x + geometry.centreStart;
  // Compared before converting, so a marker far off screen cannot overflow.
  if (!(at > 0.0)) return 0;
  if (at >= static_cast<double>(bufferLength - 1)) return bufferLength - 1;
  return static_cast<int>(at);
}

std::optional<double> CCursorReader::VoltsAt(int channel, double marker, double k) const {
  // Cleared buffers hold no signal: their zeros are no 0 V reading.
  if (!buffers_.holdsSamples) return std::nullopt;
  // The channel indexes the buffer array unchecked, so callers must have rejected a negative one
  // already.
  const std::vector<double>& samples = buffers_.display[static_cast<size_t>(channel)];
  const int length = static_cast<int>(samples.size());
  const int i = buffers_.rolling ? RollMarkerIndex(marker, geometry_.screenPoints, buffers_.rollEnd,
                                                   buffers_.rollFilled, length)
                                 : MarkerIndex(marker, geometry_, length);
  if (i < 0) return std::nullopt;
  return samples[static_cast<size_t>(i)] * k;
}

// Rolling counterpart of MarkerIndex. With a ring of 1000, 400 screen points, rollEnd 100 and x =
// 0.25 the offset is 100, and 100 - 400 + 100 = -200 wraps to index 800.
int CCursorReader::RollMarkerIndex(double x, int screenPoints, int rollEnd, int rollFilled,
                                   int bufferLength) {
  // Must precede the clamp below, whose upper bound may not be less than 1.
  if (bufferLength <= 0) return -1;
  // The screen shows the newest screenPoints points of the ring, ending at
  // its write position; the marker's place in that stretch, held on screen.
  const int shown = std::clamp(screenPoints, 1, bufferLength);
  const double at = static_cast<double>(shown) * x;
  const int offset = !(at > 0.0) ? 0 : at >= shown - 1 ? shown - 1 : static_cast<int>(at);
  // Left of the newest rollFilled points the strip holds no samples yet.
  if (offset < shown - std::max(rollFilled, 0))
    return -1;
  // The remainder of a negative number is negative in C++, hence the added length and the second
  // remainder.
  return ((rollEnd - shown + offset) % bufferLength + bufferLength) % bufferLength;
}

std::string CCursorReader::Volts(int channel, double volts) const {
  if (!std::isfinite(volts)) return kUnknownReading;
  const CScaleTable& table = volts_[static_cast<size_t>(channel)];
  return FormatVoltage(table, volts, table.ValueAtIndex(settings_.voltsPerDivIndex[channel]));
}

std::string CCursorReader::Seconds(double seconds) const {
  if (!std::isfinite(seconds)) return kUnknownReading;
  return FormatTime(seconds_, seconds, seconds_.ValueAtIndex(settings_.secondsPerDivIndex));
}

std::string CCursorReader::ReadCursorField(int source, int type) const {
  const int channel = SourceChannel(source);
  if (channel < 0) return kNoSourceReading;
  // The scale steps as the panel holds them, in single precision.
  const float k = volts_[static_cast<size_t>(channel)].ValueAtIndex(
                      settings_.voltsPerDivIndex[channel]) * 10.0f;
  // Cursor positions are in divisions, so a difference times g is in seconds: x1 = 3, h = 1 at 0.5
  // s per division reads 1 s.
  const float g = seconds_.ValueAtIndex(settings_.secondsPerDivIndex);
  const double x1 = settings_.cursorX1, x2 = settings_.cursorX2;
  const double h = settings_.horizontalPosition;
  switch (type) {
    case CursorVoltsDifference: {
      // Both markers need a sample; one without makes the whole difference unknown.
      const std::optional<double> v1 = VoltsAt(channel, display_.get_MarkerX1Pos(), k);
      const std::optional<double> v2 = VoltsAt(channel, display_.get_MarkerX2Pos(), k);
      if (!v1 || !v2) return kUnknownReading;
      return Volts(channel, std::fabs(*v2 - *v1));
    }
    case CursorTimeDifference: return Seconds(std::fabs(x1 - x2) * g);
    case Cursor1Time: return Seconds((x1 - h) * g);
    case Cursor2Time: return Seconds((x2 - h) * g);
    case Cursor1Volts:
    case Cursor2Volts: {
      const double marker =
          type == Cursor1Volts ? display_.get_MarkerX1Pos() : display_.get_MarkerX2Pos();
      const std::optional<double> v = VoltsAt(channel, marker, k);
      return v ? Volts(channel, *v) : kUnknownReading;
    }
    case CursorFrequency: {
      const double span = std::fabs((x1 - x2) * g);
      // Coinciding cursors enclose no period.
      if (!(span > 0.0) || !std::isfinite(1.0 / span)) return kUnknownReading;
      return FormatFrequency(frequency_, 1.0 / span);
    }
    default: return kNoSourceReading;
  }
}

std::string CCursorReader::ReadLevelField(int source, int type) const {
  const int channel = SourceChannel(source);
  if (channel < 0) return kNoSourceReading;
  // Level cursors are in divisions, so the step applies without the factor 10 that samples take.
  // With cursorY1 = 3, position 1 and 2 V per division, level 1 is 4 V.
  const float u = volts_[static_cast<size_t>(channel)].ValueAtIndex(
      settings_.voltsPerDivIndex[channel]);
  const double position = settings_.position[channel];
  // Each level cursor against the channel's zero line, in volts.
  const double level1 = (settings_.cursorY1 - position) * u;
  const double level2 = (settings_.cursorY2 - position) * u;
  switch (type) {
    case LevelDifference: return Volts(channel, std::fabs(level1 - level2));
    case Level1: return Volts(channel, level1);
    case Level2: return Volts(channel, level2);
    default: return kNoSourceReading;
  }
}

}  // namespace velmora
