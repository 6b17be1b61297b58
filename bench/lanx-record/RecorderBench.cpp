// The recorder's data path against the lanx-modsim program (its own process):
// at the module's top rate in real time (it must keep up with no loss, and
// what it costs), and unpaced, as fast as the stream goes, beside the plain
// libuv reader of the same stream in the same run.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lanclient/LanxApi.h"
#include "lanxrecord/Recorder.h"
#include "modsim_bench/PlainStreamReader.h"
#include "simulator_process.h"

namespace {

using Clock = std::chrono::steady_clock;
double g_plainWordsPerSecond = 0;

using lanx_bench::SimulatorProcess;

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void Record(benchmark::State& state, std::vector<std::string> simArgs, double seconds) {
  static int dev = 0;
  const std::string ns = "lrecb" + std::to_string(getpid());
  setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
  std::string error;
  const lanclient::LanxApi* api = lanclient::LanxApi::Get(&error);
  if (api == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    SimulatorProcess sim(simArgs);
    if (sim.Port() == 0) {
      state.SkipWithError("the simulator did not start");
      return;
    }
    lanxrecord::RecorderOptions o;
    o.host = "127.0.0.1";
    o.port = sim.Port();
    o.device = dev++ % 100;  // a fresh device each run: no state carried over
    o.seconds = seconds;
    o.output = "/dev/null";
    lanxrecord::Recorder recorder(*api);
    lanxrecord::RecordingSummary summary;
    const double cpu0 = ProcessCpuSeconds();
    if (!recorder.Run(o, nullptr, nullptr, summary, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    state.SetIterationTime(summary.wallSeconds);
    const double words = static_cast<double>(summary.samples) * summary.layout.channels;
    state.counters["words_per_second"] = words / summary.wallSeconds;
    double overruns = 0;
    for (const auto& e : summary.events) overruns += e.kind == lanclient::StreamEvent::Kind::Overrun;
    state.counters["events"] = static_cast<double>(summary.events.size());
    state.counters["overruns"] = overruns;
    state.counters["complete"] = summary.samples == summary.wanted && !summary.interrupted ? 1 : 0;
    state.counters["core_share"] = cpu / summary.wallSeconds;
    if (g_plainWordsPerSecond > 0) state.counters["vs_plain_reader"] = words / summary.wallSeconds / g_plainWordsPerSecond;
  }
}

// 400 000 packets of 256 words as fast as the socket takes them.
void BM_PlainReader(benchmark::State& state) {
  for (auto _ : state) {
    SimulatorProcess sim({"--limit", "400000"});
    modsim_bench::PlainReaderOptions o;
    o.basePort = static_cast<std::uint16_t>(sim.Port());
    o.packets = 400000;
    o.wordsPerPacket = 256;
    const modsim_bench::PlainReaderResult r = modsim_bench::readPlainStream(o);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
    g_plainWordsPerSecond = r.packetsPerSecond * 256;
    state.counters["words_per_second"] = g_plainWordsPerSecond;
    state.counters["lost"] = static_cast<double>(r.lost + r.outOfOrder);
  }
}

}  // namespace

// The scope signal in real time at 1 MS/s on two channels, 5 s.
BENCHMARK_CAPTURE(Record, top_rate_5s, std::vector<std::string>{"--signal", "scope"}, 5.0)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReader)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The sequence signal unpaced: 51.2 M words (the same 400 000 packets).
BENCHMARK_CAPTURE(Record, unpaced, std::vector<std::string>{"--limit", "400000"}, 25.6)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
