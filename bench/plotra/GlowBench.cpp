// Afterglow costs per stored frame of 10 000 points.
//
// DigitalStraightforward is the plain pass (whole-frame clear, count over
// every pixel, 100 slot counters summed for each of the 120 000 pixels, full
// resample); DigitalIncremental is the control's CGlowImage. main() first
// runs both on the same frames in alternating rounds (wall time), checks that
// the pictures match, prints the speed-up with its spread and says FAIL
// (exit status 2) below the target of 40 times.
// PutPointsChannel is measured in the finite, analog and digital styles
// (plot area 560 x 320 pixels, ten frames of history).
#include "CChannelTrace.h"
#include "CGlowImage.h"
#include "ReferenceAnalogGlow.h"
#include "ReferenceDigitalGlow.h"
#include "ReferenceRgba8.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using plotra::CChannelTrace;
using plotra::GlColor;

constexpr int kPoints = 10000;
constexpr int kFrames = 64;
constexpr int kPlotWidth = 560;
constexpr int kPlotHeight = 320;

// Noisy sine frames in interleaved x, y form, as a trace stores them.
std::vector<std::vector<double>> MakeFrames() {
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<std::vector<double>> frames(kFrames, std::vector<double>(2 * kPoints));
  for (int f = 0; f < kFrames; ++f) {
    double x = 0.0;
    for (int k = 0; k < kPoints; ++k) {
      frames[f][2 * k] = x;
      frames[f][2 * k + 1] = 0.5 + 0.3 * std::sin(k * 0.002 + f * 0.05) + noise(rng);
      x += 1.0 / (kPoints - 1);
    }
  }
  return frames;
}

const std::vector<std::vector<double>>& Frames() {
  static const auto frames = MakeFrames();
  return frames;
}

const GlColor kPen{0.2f, 0.9f, 0.4f, static_cast<float>(std::exp(-0.4))};

void BM_DigitalStraightforward(benchmark::State& state) {
  plotra::reference::ReferenceDigitalGlow ref;
  ref.SetPenColour(kPen);
  ref.SetDisplaySize(kPlotWidth, kPlotHeight);
  size_t i = 0;
  for (auto _ : state) {
    ref.Update(Frames()[i++ % kFrames].data(), kPoints);
    benchmark::DoNotOptimize(ref.displayImage.data());
  }
}
BENCHMARK(BM_DigitalStraightforward)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DigitalIncremental(benchmark::State& state) {
  plotra::CGlowImage glow;
  glow.SetPenColour(kPen);
  glow.SetStyle(2);
  glow.Palette().Build();
  glow.SetDisplaySize(kPlotWidth, kPlotHeight);
  size_t i = 0;
  for (auto _ : state) {
    glow.UpdateDigital(Frames()[i++ % kFrames].data(), kPoints);
    benchmark::DoNotOptimize(glow.DisplayImage().data());
  }
}
BENCHMARK(BM_DigitalIncremental)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The analog update packing the whole canvas every frame, for comparison
// with BM_PutPointsChannelAnalog.
void BM_AnalogStraightforward(benchmark::State& state) {
  plotra::reference::ReferenceAnalogGlow ref;
  ref.SetPenColour(kPen);
  ref.SetDisplaySize(kPlotWidth, kPlotHeight);
  size_t i = 0;
  for (auto _ : state) {
    ref.Update(Frames()[i++ % kFrames].data(), kPoints);
    benchmark::DoNotOptimize(ref.displayImage.data());
  }
}
BENCHMARK(BM_AnalogStraightforward)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PutPoints(benchmark::State& state, int style) {
  CChannelTrace trace;
  trace.SetPointCount(kPoints);
  trace.SetHistoryCount(10);
  trace.SetTraceColor(GlColor{0.2f, 0.9f, 0.4f, 1.f});
  trace.SetGlowStyle(style);
  trace.SetPlotRect(40, 30, 40 + kPlotWidth, 30 + kPlotHeight);
  std::vector<std::vector<double>> ys(kFrames, std::vector<double>(kPoints));
  for (int f = 0; f < kFrames; ++f)
    for (int k = 0; k < kPoints; ++k) ys[f][k] = Frames()[f][2 * k + 1];
  size_t i = 0;
  for (auto _ : state) {
    trace.StoreFrame(ys[i++ % kFrames].data());
    benchmark::ClobberMemory();
  }
}
void BM_PutPointsChannelFinite(benchmark::State& state) { PutPoints(state, 0); }
void BM_PutPointsChannelAnalog(benchmark::State& state) { PutPoints(state, 1); }
void BM_PutPointsChannelDigital(benchmark::State& state) { PutPoints(state, 2); }
BENCHMARK(BM_PutPointsChannelFinite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PutPointsChannelAnalog)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PutPointsChannelDigital)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Same frames through both in one run: each timed on its own (so neither
// evicts the other's data from the caches), in alternating rounds so load
// from other programs falls on both alike, then checked frame by frame.
int CompareDigital() {
  constexpr int kFramesPerRound = 300;  // crosses many slot changes
  constexpr int kRounds = 5;
  constexpr double kTarget = 40.0;
  auto makeRef = [] {
    auto ref = std::make_unique<plotra::reference::ReferenceDigitalGlow>();
    ref->SetPenColour(kPen);
    ref->SetDisplaySize(kPlotWidth, kPlotHeight);
    return ref;
  };
  auto makeGlow = [] {
    auto glow = std::make_unique<plotra::CGlowImage>();
    glow->SetPenColour(kPen);
    glow->SetStyle(2);
    glow->Palette().Build();
    glow->SetDisplaySize(kPlotWidth, kPlotHeight);
    return glow;
  };
  using Clock = std::chrono::steady_clock;
  std::vector<double> msRef, msGlow, ratio;
  for (int round = 0; round < kRounds; ++round) {
    auto ref = makeRef();
    auto t0 = Clock::now();
    for (int r = 0; r < kFramesPerRound; ++r) ref->Update(Frames()[r % kFrames].data(), kPoints);
    auto t1 = Clock::now();
    auto glow = makeGlow();
    auto t2 = Clock::now();
    for (int r = 0; r < kFramesPerRound; ++r) glow->UpdateDigital(Frames()[r % kFrames].data(), kPoints);
    auto t3 = Clock::now();
    msRef.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / kFramesPerRound);
    msGlow.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count() / kFramesPerRound);
    ratio.push_back(msRef.back() / msGlow.back());
  }
  auto ref = makeRef();
  auto glow = makeGlow();
  bool same = true;
  for (int r = 0; r < kFramesPerRound && same; ++r) {
    ref->Update(Frames()[r % kFrames].data(), kPoints);
    glow->UpdateDigital(Frames()[r % kFrames].data(), kPoints);
    same = glow->PackedColours() == ref->packedColours &&
           glow->DisplayImage() == plotra::reference::ToRgba8(ref->displayImage) &&
           glow->FrameImage() == ref->frameImage;
  }
  auto stats = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return std::array<double, 3>{v.front(), v[v.size() / 2], v.back()};
  };
  const auto r = stats(ratio), a = stats(msRef), b = stats(msGlow);
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = load[1] = load[2] = -1;
  std::printf("digital afterglow, %d rounds of %d frames of %d points (load average %.2f %.2f %.2f):\n"
              "  straightforward %.3f ms/frame (min %.3f, max %.3f), implementation %.3f ms/frame (min %.3f, max %.3f)\n"
              "  %.1f x faster (min %.1f, max %.1f), target >= %.0f x: %s; pictures %s\n",
              kRounds, kFramesPerRound, kPoints, load[0], load[1], load[2], a[1], a[0], a[2], b[1], b[0], b[2], r[1],
              r[0], r[2], kTarget, r[1] >= kTarget ? "ok" : "FAIL", same ? "identical" : "DIFFERENT");
  if (!same) return 1;
  return r[1] >= kTarget ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int compared = CompareDigital();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return compared;
}
