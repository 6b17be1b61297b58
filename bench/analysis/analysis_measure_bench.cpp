// ReadMeasureField on the largest screen window the simulated module
// produces: the five default fields together (what every 100 ms tick costs),
// the tick's call with its text written into the display, and each of the
// sixteen types on its own. Then what the cursor modes and the statistics
// add to a tick: five time-cursor readouts, five level readouts and five
// statistics updates, apart and together, repeated with min, median and max.
//
// The window is found by asking the module for its geometry at every time
// base and applying the time base as the cycle does; the counter
// screen_points reports it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/DeviceParamBlock.h"
#include "acquisition/ScaleTables.h"
#include "analysis/CMeasureReader.h"
#include "analysis/MeasureMode.h"
#include "analysis/MeasureType.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"
#include "support/ModuleGeometry.h"
#include "support/RecordingPlotra.h"

namespace velmora {
namespace {

constexpr double kPi = 3.14159265358979323846;

using testing::GeometryAt;

class Rig {
 public:
  Rig()
      : seconds_(MakeSecondsPerDivTable()),
        volts_{MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0)},
        fields_(MakeMeasureFieldTable()),
        reader_(fields_, mode_, calc_, settings_, geometry_, buffers_, seconds_, volts_, display_,
                colours_) {
    KxSimConfigure("devices=0");
    bool found = false;
    for (int i = 0; i < seconds_.Size(); ++i)
      for (int kind : {InterpolationNone, InterpolationLinear, InterpolationSinX}) {
        const SweepGeometry g = GeometryAt(seconds_, i, kind);
        if (g.frameLength > 0 && (!found || g.screenPoints > geometry_.screenPoints)) {
          found = true;
          geometry_ = g;
          settings_.secondsPerDivIndex = i;
          settings_.interpolation = kind;
        }
      }
    geometry_.windowStart = geometry_.centreStart;
    display_.put_NumFields(21);
    display_.put_ChannelCount(3);

    // Channel 1 a sine of 2.5 periods on screen, channel 2 a square at the same
    // frequency, both with noise of 40 codes rms, as the module delivers them.
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 40.0 / 65536.0);
    const int n = geometry_.interpFrameLength;
    const double perPoint = 2.5 / geometry_.screenPoints;
    for (auto& d : buffers_.display) d.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double phase = 2.0 * kPi * perPoint * i;
      buffers_.display[kChannel1][i] = 0.4 * std::sin(phase) + noise(gen);
      buffers_.display[kChannel2][i] = (std::sin(phase) >= 0 ? 0.1 : -0.1) + noise(gen);
    }
    // As after a block: cleared buffers read "?" at once and would time nothing.
    buffers_.holdsSamples = true;
  }

  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  CScaleTable seconds_;
  CMeasureReader::VoltsTables volts_;
  DisplayColours colours_;
  testing::RecordingPlotra display_;
  CMeasureCalc calc_;
  int32_t mode_ = MeasureAuto;
  MeasureFieldTable fields_;
  CMeasureReader reader_;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void Report(benchmark::State& state, const Rig& rig) {
  state.counters["screen_points"] = rig.geometry_.screenPoints;
  state.counters["seconds_index"] = rig.settings_.secondsPerDivIndex;
}

// The wall time per iteration since begin as a percentage of the 100 ms tick.
void SharePerTick(benchmark::State& state, std::chrono::steady_clock::time_point begin) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
  state.counters["share_of_tick_pct"] =
      elapsed.count() / static_cast<double>(state.iterations()) / 0.1 * 100.0;
}

// The five default fields (frequency, period, mean, peak-to-peak, RMS of
// channel 1): one tick's measurement work.
void BM_DefaultFiveFields(benchmark::State& state) {
  Rig& rig = TheRig();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int i = 0; i < kMeasureFieldCount; ++i) {
      MeasureReading r = rig.reader_.ReadMeasureField(i);
      benchmark::DoNotOptimize(r);
    }
  // One tick's five fields.
  SharePerTick(state, begin);
  Report(state, rig);
}
BENCHMARK(BM_DefaultFiveFields)->Unit(benchmark::kMicrosecond);

// As the tick calls it: read, convert and write into the value text field.
void BM_TickMeasureFields(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state)
    for (int i = 0; i < kMeasureFieldCount; ++i) benchmark::DoNotOptimize(rig.reader_.MeasureField(i));
  Report(state, rig);
}
BENCHMARK(BM_TickMeasureFields)->Unit(benchmark::kMicrosecond);

// One type on its own, on the sine (source 0) and on the square (source 1).
void BM_OneType(benchmark::State& state) {
  Rig& rig = TheRig();
  const auto saved = rig.fields_[0];
  rig.fields_[0].autoType = static_cast<int>(state.range(0));
  rig.fields_[0].autoSource = static_cast<int>(state.range(1));
  MeasureReading r;
  for (auto _ : state) {
    r = rig.reader_.ReadMeasureField(0);
    benchmark::DoNotOptimize(r);
  }
  rig.fields_[0] = saved;
  state.SetLabel(std::string(kMeasureTypeTexts[state.range(0)]) + " = " + r.text);
  Report(state, rig);
}
BENCHMARK(BM_OneType)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Min and max beside the mean and median of the repetitions.
double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double MaxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

#define VELMORA_REPEATED(bm)                                                      \
  BENCHMARK(bm)                                                                   \
      ->Unit(benchmark::kMicrosecond)                                             \
      ->UseRealTime()                                                             \
      ->Repetitions(10)                                                           \
      ->ReportAggregatesOnly(true)                                                \
      ->ComputeStatistics("min", MinOf)                                           \
      ->ComputeStatistics("max", MaxOf)

// Five fields read in a cursor mode with the default cursor readouts
// (field k shows readout min(k, 7) or min(k, 3)); the markers at 0.25 and 0.75.
void CursorFields(Rig& rig, int32_t mode) {
  rig.mode_ = mode;
  for (int i = 0; i < kMeasureFieldCount; ++i) {
    MeasureReading r = rig.reader_.ReadMeasureField(i);
    benchmark::DoNotOptimize(r);
  }
}

// Five readings added to the statistics, as the tick does in automatic mode.
void StatisticsUpdate(Rig& rig, double value) {
  CMeasureStatistics& st = rig.reader_.Statistics();
  for (int i = 0; i < kMeasureFieldCount; ++i) {
    const CHMeasureField& f = rig.fields_[i];
    st.Add(i, {f.autoSource, f.autoType, rig.settings_.secondsPerDivIndex}, value + i);
  }
  benchmark::DoNotOptimize(st);
}

void BM_TimeCursorReadouts(benchmark::State& state) {
  Rig& rig = TheRig();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) CursorFields(rig, MeasureVertCursors);
  SharePerTick(state, begin);
  rig.mode_ = MeasureAuto;
}
VELMORA_REPEATED(BM_TimeCursorReadouts);

void BM_LevelReadouts(benchmark::State& state) {
  Rig& rig = TheRig();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) CursorFields(rig, MeasureHorzCursors);
  SharePerTick(state, begin);
  rig.mode_ = MeasureAuto;
}
VELMORA_REPEATED(BM_LevelReadouts);

void BM_StatisticsUpdate(benchmark::State& state) {
  Rig& rig = TheRig();
  double v = 0.0;
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) StatisticsUpdate(rig, v += 1e-3);
  SharePerTick(state, begin);
}
VELMORA_REPEATED(BM_StatisticsUpdate);

// Everything the cursors and the statistics add, together: more than any one
// tick does (a tick reads one mode), so the figure bounds their cost.
void BM_CursorReadoutsAndStatistics(benchmark::State& state) {
  Rig& rig = TheRig();
  double v = 0.0;
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CursorFields(rig, MeasureVertCursors);
    CursorFields(rig, MeasureHorzCursors);
    StatisticsUpdate(rig, v += 1e-3);
  }
  SharePerTick(state, begin);
  rig.mode_ = MeasureAuto;
}
VELMORA_REPEATED(BM_CursorReadoutsAndStatistics);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
