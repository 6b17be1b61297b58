// Writing a recording with all three channels on, formatted and written whole
// (temporary file, flush to disk, rename), as "ЗАПИСЬ" does while acquisition
// waits. 8064 points is the largest record of the simulated module (64 packets
// of 126); 65536 shows the margin. Target: the largest under 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "settings/ReplaceFile.h"
#include "settings/SignalRecordFormat.h"

namespace velmora {
namespace {

void BM_WriteRecord(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  ScopeSettings settings;
  settings.channelOn = {1, 1, 1};
  SweepGeometry geometry;
  geometry.interpFrameLength = points;
  geometry.windowSeconds = 0.002875f;
  SampleBuffers buffers;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    buffers.display[static_cast<size_t>(ch)].resize(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
      buffers.display[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
          0.37 * std::sin(0.013 * i + ch) + 1e-4 * (i % 17);
  }
  buffers.holdsSamples = true;
  RecordSource source;
  source.settings = &settings;
  source.geometry = &geometry;
  source.buffers = &buffers;
  source.voltsPerDivStep = {0.0, 0.2, 0.05};
  char tmpl[] = "/tmp/velmora_record_bench_XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(tmpl) + "/bench.dtu";
  const std::tm now{};
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = FormatRecordHeader(RecordTexts{}, settings, now);
    AppendRecordData(text, source, RecordedChannels(settings));
    std::string reason;
    if (!ReplaceFile(path, text, &reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
    bytes = text.size();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}

BENCHMARK(BM_WriteRecord)->Arg(8064)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace velmora

BENCHMARK_MAIN();
