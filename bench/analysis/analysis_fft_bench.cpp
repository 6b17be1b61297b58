// The spectrum window's work per 100 ms tick at the largest record the
// simulated module gives (interpFrameLength 8064, transforms of d = 16384):
// both spectra alone, and the whole tick as the program runs it with both
// graphs shown (both spectra, the graphs fed, and a paint of each graph's Qt
// view into an image of the size the window gives it). share_of_tick_pct is
// the wall time of one tick over 100 ms; allocations_per_tick counts operator
// new calls beyond the transform's work arrays (which the computation makes
// per call through nsp's allocator, as designed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

#include "AllocationCounter.h"
#include "analysis/FrequencyWindowDlg.h"
#include "analysis/FftWindows.h"
#include "ui/HeadlessUi.h"
#include "ui_qt/QtGridView.h"

namespace velmora {
namespace {

constexpr int kPoints = 8064;

SampleBuffers NoisySignals() {
  SampleBuffers b;
  std::mt19937 gen(3);
  std::normal_distribution<double> noise(0.0, 40.0 / 65536.0);
  for (auto& d : b.display) d.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double phase = 2.0 * 3.14159265358979323846 * i / 700.0;
    b.display[kChannel1][static_cast<size_t>(i)] = 0.4 * std::sin(phase) + noise(gen);
    b.display[kChannel2][static_cast<size_t>(i)] = (std::sin(phase) >= 0 ? 0.1 : -0.1) + noise(gen);
  }
  return b;
}

void ReportShare(benchmark::State& state, std::chrono::steady_clock::time_point begin, long allocations) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
  const double perTick = elapsed.count() / static_cast<double>(state.iterations());
  state.counters["share_of_tick_pct"] = perTick / 0.1 * 100.0;
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / state.iterations();
}

// Both spectra, with the window index as the argument.
void BM_BothSpectra(benchmark::State& state) {
  const SampleBuffers b = NoisySignals();
  CSpectrumCalc calc;
  calc.ResizeOutputs(kPoints);
  const int window = static_cast<int>(state.range(0));
  calc.ComputeSpectra(b, {0.2f, 0.2f, 0.2f}, window); // plans
  const long before = AllocationCount();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    calc.ComputeSpectra(b, {0.2f, 0.2f, 0.2f}, window);
    benchmark::DoNotOptimize(calc.Output(kChannel1).data());
  }
  ReportShare(state, begin, AllocationCount() - before);
}
BENCHMARK(BM_BothSpectra)->Arg(WindowRectangular)->Arg(WindowHann)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One tick with the window open on both graphs: spectra, graphs, paints.
void BM_TickWithPaint(benchmark::State& state) {
  ui::HeadlessUi headless;
  ui::CDialog owner;
  CSpectrDlg dlg;
  SweepGeometry g;
  g.frameLength = g.interpFrameLength = kPoints;
  g.windowSeconds = 0.115f;
  const SampleBuffers b = NoisySignals();
  dlg.ResizeSpectrumBuffers(kPoints);
  dlg.Show(&owner);
  dlg.UpdateFrequencyAxis(g);
  dlg.ClickChannelButton(kChannel2);
  const bool averaging = state.range(0) != 0;
  if (averaging)
    for (int ch : {kChannel1, kChannel2}) dlg.Graph(ch)->SetAveragedFrames(16);
  const ui::Rect r = dlg.Graph(kChannel1)->GetWindowRect();
  QImage image(r.Width(), r.Height(), QImage::Format_RGB32);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSize(8);
  auto tick = [&] {
    dlg.UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
    for (int ch : {kChannel1, kChannel2}) {
      QPainter p(&image);
      ui::PaintGrid(p, *dlg.Graph(ch), image.rect(), font);
    }
  };
  tick();
  const long before = AllocationCount();
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    tick();
    benchmark::DoNotOptimize(image.constBits());
  }
  ReportShare(state, begin, AllocationCount() - before);
  state.counters["graph_width"] = r.Width();
  state.counters["graph_height"] = r.Height();
}
BENCHMARK(BM_TickWithPaint)->Arg(0)->Arg(1)->ArgName("averaging")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The paint of one graph on its own.
void BM_PaintOneGraph(benchmark::State& state) {
  ui::CGridgl grid;
  const int a = SpectrumOutputLength(kPoints);
  grid.SetPointCount(a);
  grid.SetVisiblePointCount(a);
  grid.SetAxisRange(0.0, 17500.0);
  grid.SetVisibleRange(0.0, 17500.0);
  grid.SetFrequencyFormat("Частота %8.1fГц");
  grid.SetLevelFormat("Канал1 уровень(СКЗ) %5.1fмВ");
  grid.SetPointer(200, 100);
  std::vector<float> v(static_cast<size_t>(a));
  for (int j = 0; j < a; ++j) v[static_cast<size_t>(j)] = static_cast<float>(1.0 + 400.0 / (1.0 + std::abs(j - 47)));
  grid.PutPoints(v.data());
  QImage image(729, 233, QImage::Format_RGB32);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSize(8);
  for (auto _ : state) {
    QPainter p(&image);
    ui::PaintGrid(p, grid, image.rect(), font);
  }
}
BENCHMARK(BM_PaintOneGraph)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
  // Fonts and painting need the application; no display is needed.
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
