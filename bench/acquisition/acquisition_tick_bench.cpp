// One complete acquisition tick (blocks copied, frames interpolated and
// combined, math, soft trigger, display fed) at the heaviest geometries the
// simulated module produces, on a ring the benchmark fills itself, with as many
// blocks per tick as the module's 200 frames per second deliver in 100 ms.
//
// Besides the usual mean, each case times 1000 single ticks and reports their
// median, 99th percentile and maximum (counters tick_median_us, tick_p99_us,
// tick_max_us, max_over_median).
#include <benchmark/benchmark.h>

#include "acquisition/ScopeEnums.h"
#include "acquisition/SweepGeometry.h"
#include "../../velmora/acquisition/tests/support/TickRig.h"

namespace velmora {
namespace {

using testing::TickRig;

void BM_TickAcquire(benchmark::State& state) {
  ITickHooks hooks;
  TickRig rig(static_cast<int>(state.range(0)), static_cast<Interpolation>(state.range(1)), hooks);
  const SweepGeometry& g = rig.Geometry();
  rig.Tick();  // work buffers settle
  for (auto _ : state) rig.Tick();

  const testing::SingleTickTimes us = rig.TimeSingleTicks();
  state.counters["tick_median_us"] = us.median;
  state.counters["tick_p99_us"] = us.p99;
  state.counters["tick_max_us"] = us.max;
  state.counters["max_over_median"] = us.max / us.median;
  state.counters["frame_points"] = g.frameLength;
  state.counters["interp_points"] = g.interpFrameLength;
  state.counters["L"] = g.interpFactor;
  state.counters["N"] = g.frameCount;
  state.counters["budget_percent"] = us.median / 1000.0;  // of the 100 ms tick
}

// Every time base that does not roll, with sin(x)/x (the dearest
// interpolation; index 0 is 10 нс/div, ten frames; index 6, 1 µs/div, is the
// heaviest tick), and index 13, 250 µs/div, the largest record, with linear
// interpolation, the default. Targets: the heaviest tick within 1 % of the
// 100 ms period (budget_percent), the largest record within 0.1 %.
BENCHMARK(BM_TickAcquire)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 20, 1), {InterpolationSinX}})
    ->Args({13, InterpolationLinear})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
