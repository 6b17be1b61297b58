/*
 * Turns the scope's display buffers into a tab-separated text record. FormatRecordHeader writes
 * the title, date, time and column heads; AppendRecordData adds one line per point that
 * PointsToRecord selects. Both must be given the same channel list, in RecordedChannels' order, or
 * heads and columns stop matching.
 */
#include "settings/SignalRecordFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace velmora {

std::vector<int> RecordedChannels(const ScopeSettings& settings) {
  std::vector<int> channels;
  for (int ch : {kMathChannel, kChannel1, kChannel2})
    if (settings.channelOn[static_cast<size_t>(ch)])
      channels.push_back(ch);
  return channels;
}

// Turns a display value into millivolts at ten times the step: 0.2 V gives a factor of 2000. A
// step of zero or less gives 1, which leaves the value unscaled.
double RecordFactor(double voltsPerDivStep) {
  return voltsPerDivStep > 0.0 ? voltsPerDivStep * 1000.0 * 10.0 : 1.0;
}

void AppendNumber(std::string& out, double value) {
  // to_chars with a precision is printf's "%.6g" in the C locale, so a user's
  // decimal comma never reaches the file.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  out.append(buf, r.ptr);
}

std::string FormatRecordHeader(const RecordTexts& texts, const ScopeSettings& settings,
                               const std::tm& now) {
  std::string out = kUtf8ByteOrderMark;
  out += texts.title;
  char line[256];
  // tm_mon counts from 0 and tm_year from 1900, so 3 and 121 print as 04 and 2021.
  std::snprintf(line, sizeof line, "%s :   %02d-%02d-%4d\n", texts.date.c_str(), now.tm_mday,
                now.tm_mon + 1, now.tm_year + 1900);
  out += line;
  std::snprintf(line, sizeof line, "%s:  %2d:%02d:%02d\n", texts.time.c_str(), now.tm_hour,
                now.tm_min, now.tm_sec);
  out += line;

  // The same channels, in the same order, as the data lines' columns.
  const std::vector<int> channels = RecordedChannels(settings);
  out += texts.time;
  for (int ch : channels)
    out += "\t" + (ch == kMathChannel ? texts.mathChannel : texts.channel + std::to_string(ch));
  out += "\n";

  out += texts.microseconds;
  for (int ch : channels)
    out += "\t" + (ch == kMathChannel ? std::string("1") : texts.millivolts);
  out += "\n";
  return out;
}

RecordedPoints PointsToRecord(const SweepGeometry& geometry, const SampleBuffers& buffers) {
  const int length = geometry.interpFrameLength;
  if (length <= 0 || !buffers.holdsSamples)
    return {0, 0};
  if (!buffers.rolling)
    return {0, length};
  // The ring's filled part ends at its write position.
  const int count = std::clamp(buffers.rollFilled, 0, length);
  // Steps back from the write position by the filled count. With length 7, end 2 and count 5, -3 %
  // 7 stays -3 and becomes 4, so points 4, 5, 6, 0, 1 are taken, oldest first.
  const long long start = (static_cast<long long>(buffers.rollEnd) - count) % length;
  return {static_cast<int>(start < 0 ? start + length : start), count};
}

void AppendRecordData(std::string& out, const RecordSource& source,
                      const std::vector<int>& channels) {
  const int points = source.geometry->interpFrameLength;
  const RecordedPoints recorded = PointsToRecord(*source.geometry, *source.buffers);
  if (points <= 0 || recorded.count <= 0)
    return;
  std::array<double, kChannelCount> factor{};
  for (int ch : channels)
    factor[static_cast<size_t>(ch)] = RecordFactor(source.voltsPerDivStep[static_cast<size_t>(ch)]);
  const double window = source.geometry->windowSeconds;
  out.reserve(out.size() + static_cast<size_t>(recorded.count) * (12 + 14 * channels.size()));
  for (int i = 0; i < recorded.count; ++i) {
    // Time counts from the first recorded point: a window of 0.00287 s over 7 points gives 0, 410,
    // 820 and so on.
    AppendNumber(out, static_cast<double>(i) * window / points * 1000000.0);
    const auto at = static_cast<size_t>((recorded.first + i) % points);
    for (int ch : channels) {
      const auto& display = source.buffers->display[static_cast<size_t>(ch)];
      // A display shorter than the frame reads as 0, which keeps the columns of the line complete.
      const double v = at < display.size() ? display[at] : 0.0;
      out += '\t';
      AppendNumber(out, factor[static_cast<size_t>(ch)] * v);
    }
    out += '\n';
  }
}

} // namespace velmora
