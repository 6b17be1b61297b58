// The Ethernet back end's cost per second of a module streaming both channels
// at 1 MS/s (its top rate): the ring follower and the frame cutter, fed in
// steps of 2 ms as the device thread polls, without the network. One
// iteration is one second of stream, so its time is the share of one core the
// cutting takes (10 ms = 1 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lan/FrameCutter.h"
#include "lan/LanPlan.h"
#include "lanclient/StreamTracker.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kRingWords = 1u << 20;
constexpr std::uint16_t kWordsPerPacket = 256;
constexpr std::uint32_t kPairsPerStep = 2000;  // 2 ms at 1 MS/s

// A driver ring holding 1 kHz sine and square on two channels at 1 MS/s; the
// pattern repeats every 1000 pairs, so any 2 ms step of it is a valid stream.
std::vector<std::int16_t> MakeRing() {
  std::vector<std::int16_t> ring(kRingWords);
  for (std::uint32_t p = 0; p < kRingWords / 2; ++p) {
    const double x = (p % 1000) / 1000.0;
    ring[2 * p] = static_cast<std::int16_t>(std::lround(3276.8 * std::sin(2 * kPi * x)));
    ring[2 * p + 1] = static_cast<std::int16_t>(x < 0.5 ? 1638 : -1638);
  }
  return ring;
}

void Cut(benchmark::State& state, double secondsPerDiv, kxsim::AcquisitionMode mode) {
  static const std::vector<std::int16_t> ring = MakeRing();
  kxsim::ParamRecord r = kxsim::ParamRecord::Defaults(0, 0);
  r.SetF32(kxsim::offsets::kWindow, static_cast<float>(secondsPerDiv * 11.5));
  r.SetU16(kxsim::offsets::kAcquisitionMode, static_cast<std::uint16_t>(mode));
  kxlan::LanPlan plan;
  std::string why;
  // The stream runs at the top rate whatever the time base would choose.
  if (!kxlan::LanPlan::FromRecord(r, 0, plan, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  kxsim::SampleRing out(0x100000);
  kxlan::FrameCutter cutter(plan, 10.0 / 32768.0, 2, out);
  lanclient::StreamTracker tracker(kRingWords, kWordsPerPacket);
  tracker.Begin(0, 0, 0);
  std::uint64_t words = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    // One second of stream in 2 ms steps (whole packets: 2048 pairs a step).
    for (int step = 0; step < 500; ++step) {
      const std::uint64_t packets = (kPairsPerStep * 2 + kWordsPerPacket - 1) / kWordsPerPacket;
      words += packets * kWordsPerPacket;
      tracker.Update(static_cast<std::uint32_t>(words % kRingWords), words / kWordsPerPacket * 2, 0,
                     ring.data(), cutter);
      cutter.Advance(tracker.DecidedUntil());
    }
    frames = cutter.Counts().framesSent;
  }
  state.counters["frames_per_s"] =
      static_cast<double>(frames) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["dropped"] = static_cast<double>(cutter.Counts().framesDropped);
}

}  // namespace

BENCHMARK_CAPTURE(Cut, sample_10us_div, 1e-5, kxsim::AcquisitionMode::Sample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, sample_250us_div, 2.5e-4, kxsim::AcquisitionMode::Sample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, sample_10ms_div, 1e-2, kxsim::AcquisitionMode::Sample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, peak_10ms_div, 1e-2, kxsim::AcquisitionMode::PeakDetect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, average_10ms_div, 1e-2, kxsim::AcquisitionMode::Average)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, roll_average_1s_div, 1.0, kxsim::AcquisitionMode::Average)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, roll_peak_1s_div, 1.0, kxsim::AcquisitionMode::PeakDetect)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
