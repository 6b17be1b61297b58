// The finite afterglow's history picture at full HD (plot area 1700 x 950
// pixels, 10 000 noisy points per frame, ten frames): lighting one new
// frame's pixels, and composing the picture from the ten slots, as a tick
// does for each channel before the paint.
#include "CHistoryRaster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using plotra::CHistoryRaster;

constexpr int kWidth = 1700, kHeight = 950, kPoints = 10000, kFrames = 10;

std::vector<double> Frame(int f) {
  std::mt19937 rng(static_cast<unsigned>(f) + 1);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> xy(2 * kPoints);
  for (int k = 0; k < kPoints; ++k) {
    xy[2 * k] = k / (kPoints - 1.0);
    xy[2 * k + 1] = 0.1 * std::sin(6.283185307 * (3.0 * k / kPoints + 0.01 * f)) + 0.02 * noise(rng);
  }
  return xy;
}

CHistoryRaster::SlotKey Key(uint64_t serial) {
  CHistoryRaster::SlotKey key;
  key.layout = 1;
  key.serial = serial;
  key.first = 0;
  key.count = kPoints;
  key.mapping = plotra::WindowMapping{kWidth, 0.0, kHeight, kHeight * 0.5};
  return key;
}

void BM_LightFrame(benchmark::State& state) {
  CHistoryRaster raster;
  raster.SetArea(kWidth, kHeight);
  const std::vector<double> xy = Frame(0);
  uint64_t serial = 0;
  for (auto _ : state) raster.UpdateSlot(0, Key(++serial), xy.data());
  state.counters["pixels"] = static_cast<double>(raster.SlotPixels(0).size());
}
BENCHMARK(BM_LightFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Compose(benchmark::State& state) {
  CHistoryRaster raster;
  raster.SetArea(kWidth, kHeight);
  std::vector<CHistoryRaster::Layer> layers;
  for (int f = 0; f < kFrames; ++f) {
    const std::vector<double> xy = Frame(f);
    raster.UpdateSlot(static_cast<size_t>(f), Key(static_cast<uint64_t>(f) + 1), xy.data());
  }
  int round = 0;
  for (auto _ : state) {
    // Each tick the frames grow one older: every alpha changes.
    layers.clear();
    for (int i = 0; i < kFrames; ++i)
      layers.push_back(CHistoryRaster::Layer{static_cast<size_t>((i + round) % kFrames),
                                             static_cast<float>(std::exp(-(kFrames - 1 - i) / 2.5))});
    ++round;
    raster.Compose(layers, 0x00FFFFu);
  }
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
