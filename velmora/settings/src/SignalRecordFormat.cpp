#include "settings/SignalRecordFormat.h"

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
  std::snprintf(line, sizeof line, "%s :   %02d-%02d-%4d\n", texts.date.c_str(), now.tm_mday,
                now.tm_mon + 1, now.tm_year + 1900);
  out += line;
  std::snprintf(line, sizeof line, "%s:  %2d:%02d:%02d\n", texts.time.c_str(), now.tm_hour,
                now.tm_min, now.tm_sec);
  out += line;

  out += texts.time;
  if (settings.channelOn[kMathChannel])
    out += "\t" + texts.mathChannel;
  for (int n : {kChannel1, kChannel2})
    if (settings.channelOn[static_cast<size_t>(n)])
      out += "\t" + texts.channel + std::to_string(n);
  out += "\n";

  out += texts.microseconds;
  if (settings.channelOn[kMathChannel])
    out += "\t1";
  for (int n : {kChannel1, kChannel2})
    if (settings.channelOn[static_cast<size_t>(n)])
      out += "\t" + texts.millivolts;
  out += "\n";
  return out;
}

void AppendRecordData(std::string& out, const RecordSource& source,
                      const std::vector<int>& channels) {
  const int points = source.geometry->interpFrameLength;
  if (points <= 0)
    return;
  std::array<double, kChannelCount> factor{};
  for (int ch : channels)
    factor[static_cast<size_t>(ch)] = RecordFactor(source.voltsPerDivStep[static_cast<size_t>(ch)]);
  const double window = source.geometry->windowSeconds;
  out.reserve(out.size() + static_cast<size_t>(points) * (12 + 14 * channels.size()));
  for (int i = 0; i < points; ++i) {
    AppendNumber(out, static_cast<double>(i) * window / points * 1000000.0);
    for (int ch : channels) {
      const auto& display = source.buffers->display[static_cast<size_t>(ch)];
      const double v = static_cast<size_t>(i) < display.size() ? display[static_cast<size_t>(i)] : 0.0;
      out += '\t';
      AppendNumber(out, factor[static_cast<size_t>(ch)] * v);
    }
    out += '\n';
  }
}

} // namespace velmora
