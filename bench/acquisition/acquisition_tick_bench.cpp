// One complete acquisition tick (blocks copied, frames interpolated and
// combined, math, soft trigger, display fed) at the heaviest geometries the
// simulated module produces, on a ring the benchmark fills itself, with as many
// blocks per tick as the module's 200 frames per second deliver in 100 ms.
//
// Besides the usual mean, each case times 1000 single ticks and reports their
// median, 99th percentile and maximum (counters tick_median_us, tick_p99_us,
// tick_max_us, max_over_median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/DeviceParamBlock.h"
#include "acquisition/ScaleTables.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"
#include "../../velmora/acquisition/tests/support/ModuleGeometry.h"
#include "../../velmora/acquisition/tests/support/RecordingPlotra.h"

namespace velmora {
namespace {

constexpr int kBlocksPerTick = 20;  // 200 frames/s × 100 ms

// The module's answer for a time base, from a module of its own.
testing::ModuleGeometry AskModule(float secondsPerDiv) {
  KxSimConfigure("devices=0");
  return testing::AskModule(secondsPerDiv);
}

class TickRig {
 public:
  TickRig(int secondsIndex, Interpolation kind)
      : seconds_(MakeSecondsPerDivTable()),
        ring_(kRingSamples),
        cycle_(settings_, geometry_, buffers_, flags_, device_, seconds_, display_, hooks_) {
    display_.put_ChannelCount(3);
    settings_.secondsPerDivIndex = secondsIndex;
    settings_.secondsPerDiv = seconds_.ValueAtIndex(secondsIndex);
    settings_.interpolation = kind;
    settings_.channelOn = {1, 1, 1};
    settings_.triggerLevel = 0.0f;
    settings_.running = 1;
    const testing::ModuleGeometry m = AskModule(settings_.secondsPerDiv);
    testing::TakeModuleGeometry(m, geometry_);
    cycle_.ApplyTimebase();

    testing::FillTriggeredRing(ring_, geometry_);
    device_.type = 13;
    device_.number = 0;
    device_.ringBuffer = ring_.data();
    device_.ringSize = kRingSamples;
    flags_.deviceOpen = true;
    cycle_.SetPointerReader([this](int, int, int32_t* p) {
      written_ = (written_ + 2 * kBlocksPerTick * geometry_.blockSize) % kRingSamples;
      *p = written_;
      return 0;
    });
  }

  void Tick() { cycle_.TickAcquire(); }
  const SweepGeometry& Geometry() const { return geometry_; }

 private:
  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CDeviceInfo device_;
  CScaleTable seconds_;
  testing::RecordingPlotra display_;
  ITickHooks hooks_;
  std::vector<int16_t> ring_;
  int32_t written_ = 0;
  CAcquisitionCycle cycle_;
};

void BM_TickAcquire(benchmark::State& state) {
  TickRig rig(static_cast<int>(state.range(0)), static_cast<Interpolation>(state.range(1)));
  const SweepGeometry& g = rig.Geometry();
  rig.Tick();  // work buffers settle
  for (auto _ : state) rig.Tick();

  std::vector<double> us(1000);
  for (double& t : us) {
    const auto t0 = std::chrono::steady_clock::now();
    rig.Tick();
    t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  std::sort(us.begin(), us.end());
  state.counters["tick_median_us"] = us[500];
  state.counters["tick_p99_us"] = us[990];
  state.counters["tick_max_us"] = us.back();
  state.counters["max_over_median"] = us.back() / us[500];
  state.counters["frame_points"] = g.frameLength;
  state.counters["interp_points"] = g.interpFrameLength;
  state.counters["L"] = g.interpFactor;
  state.counters["N"] = g.frameCount;
  state.counters["budget_percent"] = us[500] / 1000.0;  // of the 100 ms tick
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
