// Cost of the simulated module's sample generation per second of streamed data,
// at its fastest frame rate (200 frames/s) with its longest record (64 packets of
// 126 samples per channel). The figure to watch is the counter `core_share`: the
// fraction of one core spent per second of streaming; it must stay below 0.10.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <thread>

#include "FrameGenerator.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"

namespace {

using namespace kxsim;

// 0.25 ms per division over 11.5 divisions: full record, frame rate capped at 200/s.
constexpr float kWindow = 2.875e-3f;
const char* const kSignals = "ch1.freq=100000;ch2.freq=100000";

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// One iteration generates one second of the module's clock, advanced in 1 ms
// steps as the device thread would.
void BM_GeneratorSecondOfStream(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const bool noise = state.range(1) != 0;
  SimConfig config;
  std::string error;
  // Fast signals, so a crossing follows every rearm and frames come at the 200/s cap.
  SimConfig::Parse(noise ? kSignals + std::string(";ch1.noise=0.01;ch2.noise=0.01") : kSignals,
                   config, error);
  ParamRecord record = ParamRecord::Defaults(0, 1);
  record.SetF32(offsets::kWindow, kWindow);
  record.SetU16(offsets::kAcquisitionMode, static_cast<uint16_t>(mode));
  record.SetU16(offsets::kAverages, 64);
  AcquisitionPlan plan;
  AcquisitionPlan::FromRecord(record, plan, error);
  SampleRing ring(0x100000);
  FrameGenerator generator(plan, config, ring);
  double clock = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    uint64_t before = generator.FramesWritten();
    double end = clock + 1.0;
    while (clock < end) {
      clock += 0.001;
      generator.Advance(clock);
    }
    frames += generator.FramesWritten() - before;
    benchmark::DoNotOptimize(ring.PublishedPosition());
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames) / state.iterations());
  state.counters["samples_per_frame"] = plan.geometry.FrameLength();
  state.SetLabel(mode == 0 ? "average 64" : mode == 1 ? "peak detect" : "sample");
}
BENCHMARK(BM_GeneratorSecondOfStream)
    ->ArgNames({"mode", "noise"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The real device thread through the library: process CPU time while the
// calling thread sleeps through one second of streaming.
void BM_DeviceThreadCoreShare(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  KxSimConfigure((std::string("devices=0;") + kSignals + ";ch1.noise=0.01;ch2.noise=0.01").c_str());
  KxOpen(13, 0);
  KxExclusive2Open(13, 0);
  KxSetBufferSizeADC(13, 0, 0x100000);
  int16_t* ring = nullptr;
  int32_t size = 0;
  KxGetBufferADC(13, 0, &ring, &size);
  unsigned char record[KXADC_PARAM_BLOCK_SIZE];
  KxGetData(13, 0, record);
  ParamRecord r;
  r.CopyFrom(record);
  r.SetF32(offsets::kWindow, kWindow);
  r.SetU16(offsets::kAcquisitionMode, static_cast<uint16_t>(mode));
  r.SetU16(offsets::kAverages, 64);
  r.CopyTo(record);
  KxPutInfo(13, 0, record);
  double share = 0;
  for (auto _ : state) {
    KxStartADC(13, 0);
    double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share += (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall;
    KxStopADC(13, 0);
  }
  state.counters["core_share"] = share / state.iterations();
  state.SetLabel(mode == 0 ? "average 64" : mode == 1 ? "peak detect" : "sample");
  KxRemBufferADC(13, 0, &ring);
  KxExclusive2Close(13, 0);
}
BENCHMARK(BM_DeviceThreadCoreShare)
    ->ArgName("mode")
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
