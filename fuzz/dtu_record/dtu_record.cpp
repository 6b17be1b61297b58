// What a recording (".dtu") is written from: the channels on, the geometry, the
// display buffers (any values, NaN and infinities included, possibly shorter
// than the frame) and the clock. The file must keep its form whatever they
// hold: the header's five lines, then one line per point with a time and one
// field per recorded channel, every field a number that reads back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "settings/SignalRecordFormat.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  template <class T>
  T Take() {
    T v{};
    const size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
};

void CheckNumber(const char* begin, const char* end) {
  if (begin == end)
    __builtin_trap();
  const std::string field(begin, end);
  char* stop = nullptr;
  (void)std::strtod(field.c_str(), &stop);
  if (*stop != '\0')
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  velmora::ScopeSettings settings;
  const uint8_t on = in.Take<uint8_t>();
  for (size_t ch = 0; ch < velmora::kChannelCount; ++ch)
    settings.channelOn[ch] = (on >> ch) & 1;
  velmora::SweepGeometry geometry;
  geometry.interpFrameLength = static_cast<int32_t>(in.Take<int16_t>()) % 9000;
  geometry.windowSeconds = in.Take<float>();
  // The clock is the system's, not outside input: any field in the ranges
  // localtime gives (seconds up to 60 for a leap second, years up to 9999).
  std::tm now{};
  now.tm_mday = 1 + static_cast<int>(in.Take<uint32_t>() % 31);
  now.tm_mon = static_cast<int>(in.Take<uint32_t>() % 12);
  now.tm_year = static_cast<int>(in.Take<uint32_t>() % 8100);
  now.tm_hour = static_cast<int>(in.Take<uint32_t>() % 24);
  now.tm_min = static_cast<int>(in.Take<uint32_t>() % 60);
  now.tm_sec = static_cast<int>(in.Take<uint32_t>() % 61);
  velmora::RecordSource source;
  source.settings = &settings;
  source.geometry = &geometry;
  velmora::SampleBuffers buffers;
  for (size_t ch = 0; ch < velmora::kChannelCount; ++ch) {
    source.voltsPerDivStep[ch] = in.Take<double>();
    buffers.display[ch].resize(in.Take<uint16_t>() % 9000);
  }
  for (auto& display : buffers.display)
    for (double& v : display)
      v = in.size ? in.Take<double>() : 0.25;
  // Samples held, possibly as a roll-mode ring with any write position.
  buffers.holdsSamples = true;
  buffers.rolling = in.Take<uint8_t>() & 1;
  buffers.rollEnd = in.Take<int32_t>();
  buffers.rollFilled = in.Take<int32_t>();
  source.buffers = &buffers;

  const std::vector<int> channels = velmora::RecordedChannels(settings);
  std::string text = velmora::FormatRecordHeader(velmora::RecordTexts{}, settings, now);
  const size_t headerEnd = text.size();
  velmora::AppendRecordData(text, source, channels);

  size_t headerLines = 0;
  for (size_t i = 0; i < headerEnd; ++i)
    headerLines += text[i] == '\n';
  if (headerLines != 5 || std::strncmp(text.c_str(), velmora::kUtf8ByteOrderMark, 3) != 0)
    __builtin_trap();
  int lines = 0;
  const char* p = text.c_str() + headerEnd;
  const char* end = text.c_str() + text.size();
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol)
      __builtin_trap();  // every line ends
    size_t fields = 0;
    for (const char* f = p; f <= eol;) {
      const char* tab = static_cast<const char*>(std::memchr(f, '\t', static_cast<size_t>(eol - f)));
      const char* stop = tab ? tab : eol;
      CheckNumber(f, stop);
      ++fields;
      f = stop + 1;
    }
    if (fields != channels.size() + 1)
      __builtin_trap();
    ++lines;
    p = eol + 1;
  }
  const int expected = !buffers.rolling ? std::max(geometry.interpFrameLength, 0)
                     : geometry.interpFrameLength > 0
                         ? std::clamp(buffers.rollFilled, 0, geometry.interpFrameLength)
                         : 0;
  if (lines != expected)
    __builtin_trap();
  return 0;
}
