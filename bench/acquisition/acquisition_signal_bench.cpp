// Per-tick signal work outside the device: interpolating the kept frames and
// combining them, at the geometries the time base produces (frame lengths of
// whole packets of 126 points, L chosen so the screen gets >= 2000 points).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "acquisition/FrameCombiner.h"
#include "acquisition/FrameInterpolator.h"

namespace {

using velmora::FrameCombiner;
using velmora::FrameInterpolator;
using velmora::Interpolation;

std::vector<double> NoisySine(int n, double period, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, 0.002);
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = 0.3 * std::sin(2 * M_PI * (i + 0.5 * seed) / period) + noise(gen);
  return v;
}

// One frame: args frame length, L, kind.
void BM_InterpolateFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int L = static_cast<int>(state.range(1));
  const auto kind = static_cast<Interpolation>(state.range(2));
  const std::vector<double> in = NoisySine(n, n / 7.3, 1);
  std::vector<double> out(L * (n - 1) + 1);
  FrameInterpolator interp;
  interp.InterpolateFrame(in, out, L, kind);
  for (auto _ : state) {
    interp.InterpolateFrame(in, out, L, kind);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Ten similar frames aligned and averaged: args interpolated frame length, window.
void BM_CombineTenFrames(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  const int window = static_cast<int>(state.range(1));
  std::vector<std::vector<double>> frames;
  for (unsigned i = 0; i < 10; ++i) frames.push_back(NoisySine(length, length / 7.3, i));
  std::vector<double> out(length);
  FrameCombiner combiner;
  const int start = length / 2;
  for (auto _ : state) {
    combiner.CombineFrames(frames, 10, out, start, 0.0, 0, window);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Both channels of a tick at the fastest time base: 2 x 10 frames
// interpolated by sin(x)/x, then combined.
void BM_TenFrameTickSignalWork(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int L = static_cast<int>(state.range(1));
  const int length = L * (n - 1) + 1;
  std::vector<std::vector<double>> raw[2];
  std::vector<std::vector<double>> interp[2];
  for (int ch = 0; ch < 2; ++ch)
    for (unsigned i = 0; i < 10; ++i) {
      raw[ch].push_back(NoisySine(n, n / 7.3, i + 10 * ch));
      interp[ch].emplace_back(length);
    }
  std::vector<double> display[2] = {std::vector<double>(length), std::vector<double>(length)};
  FrameInterpolator interpolator;
  FrameCombiner combiner;
  for (auto _ : state) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int i = 0; i < 10; ++i) interpolator.InterpolateFrame(raw[ch][i], interp[ch][i], L, velmora::InterpolationSinX);
      combiner.CombineFrames(interp[ch], 10, display[ch], length / 2, 0.0, 0, 10 * L * 3);
    }
    benchmark::DoNotOptimize(display[0].data());
    benchmark::ClobberMemory();
  }
}

constexpr int kNone = 0, kLinear = 1, kSinX = 2;

}  // namespace

BENCHMARK(BM_InterpolateFrame)
    ->Args({252, 16, kSinX})->Args({1008, 4, kSinX})->Args({2016, 2, kSinX})->Args({16128, 1, kNone})
    ->Args({252, 10, kLinear})->Args({1008, 3, kLinear})->Args({2016, 2, kLinear})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CombineTenFrames)->Args({4017, 120})->Args({4029, 480})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenFrameTickSignalWork)->Args({252, 16})->Args({1008, 4})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
