// The text of a recording (".dtu"): a UTF-8 byte order mark, the title, date
// and time lines, the column titles, the units, then one line per point with
// the time in microseconds and every recorded channel in millivolts, tab
// separated. Numbers are "%g" with a decimal point whatever the user's locale.
#ifndef SETTINGS_SIGNALRECORDFORMAT_H
#define SETTINGS_SIGNALRECORDFORMAT_H

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "acquisition/ChannelIndex.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "settings/RecordTexts.h"

namespace velmora {

inline constexpr const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// What a recording reads: the state at the moment of writing.
struct RecordSource {
  const ScopeSettings* settings = nullptr;
  const SweepGeometry* geometry = nullptr;
  const SampleBuffers* buffers = nullptr;
  // Value of each channel's current volts-per-division step (0 when the
  // channel has none, as the math channel).
  std::array<double, kChannelCount> voltsPerDivStep{};
};

// The channels on, in index order (math, 1, 2).
std::vector<int> RecordedChannels(const ScopeSettings& settings);

// Display value → millivolts: the step × 1000 × 10. The math channel has no
// step of its own; its column keeps the values as displayed (unit "1").
double RecordFactor(double voltsPerDivStep);

// "%g" in the C locale's form.
void AppendNumber(std::string& out, double value);

// Byte order mark, the five header lines for the channels on in settings,
// with the date and time of now.
std::string FormatRecordHeader(const RecordTexts& texts, const ScopeSettings& settings,
                               const std::tm& now);

// The display points that hold the signal, in time order from index first
// (modulo interpFrameLength): the whole frame; in roll mode the filled part of
// the ring, oldest first, ending at its write position; none while no block
// has reached the buffers since they were cleared.
struct RecordedPoints {
  int first = 0;
  int count = 0;
};
RecordedPoints PointsToRecord(const SweepGeometry& geometry, const SampleBuffers& buffers);

// One line per recorded point for the channels given, its time counted from
// the first; a display buffer shorter than the frame gives 0 for its missing
// points.
void AppendRecordData(std::string& out, const RecordSource& source,
                      const std::vector<int>& channels);

} // namespace velmora

#endif
