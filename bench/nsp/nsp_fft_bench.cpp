// Real FFT at the lengths the oscilloscope uses: the sin(x)/x forward
// transform (first power of two >= 2 x frame length), its zero-padded inverse
// (L times longer) and the spectrum transform (>= 2 x display buffer length).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "nsp/nsp.h"

namespace {

void FillRandom(double* v, int n) {
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int i = 0; i < n; ++i) v[i] = dist(gen);
}

void BM_RealFftForward(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int n = 1 << order;
  double* x = nspdMalloc(n);
  DCplx* z = nspzMalloc(n / 2 + 1);
  FillRandom(x, n);
  nspdRealFftNip(x, z, order, NSP_FORW);  // plan outside the timing
  for (auto _ : state) {
    nspdRealFftNip(x, z, order, NSP_FORW);
    benchmark::DoNotOptimize(z);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  nspFree(x);
  nspFree(z);
}

void BM_CcsFftInverse(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int n = 1 << order;
  double* x = nspdMalloc(n);
  DCplx* z = nspzMalloc(n / 2 + 1);
  FillRandom(x, n);
  nspdRealFftNip(x, z, order, NSP_FORW);
  nspdCcsFftNip(z, x, order, NSP_INV);
  for (auto _ : state) {
    nspdCcsFftNip(z, x, order, NSP_INV);
    benchmark::DoNotOptimize(x);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  nspFree(x);
  nspFree(z);
}

// One sin(x)/x interpolation's transforms: forward of order p, inverse of
// order p + log2(L) on the zero-padded spectrum.
void BM_SinXPair(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int up = static_cast<int>(state.range(1));
  const int c = 1 << order;
  const int e = c << up;
  double* in = nspdMalloc(c);
  DCplx* z = nspzMalloc(e / 2 + 1);
  double* out = nspdMalloc(e);
  FillRandom(in, c);
  nspzbZero(z, e / 2 + 1);
  for (auto _ : state) {
    nspdRealFftNip(in, z, order, NSP_FORW);
    nspdCcsFftNip(z, out, order + up, NSP_INV);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  nspFree(in);
  nspFree(z);
  nspFree(out);
}

}  // namespace

BENCHMARK(BM_RealFftForward)->DenseRange(10, 18, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CcsFftInverse)->DenseRange(10, 18, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SinXPair)->Args({10, 1})->Args({11, 2})->Args({12, 3})->Args({11, 4})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
