// One full paint of the display control at 800 x 600 off screen (OSMesa,
// software rendering), for the everyday case, a dense case drawn as column
// envelopes against every vertex drawn, and digital afterglow.
#include "CPlotraCtrl.h"

#include <plotra/OffscreenHost.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using plotra::CPlotraCtrl;
using plotra::OffscreenHost;

struct Scene {
  int channels;
  int points;
  int history;
  int16_t glowStyle;
};

class Fixture {
public:
  Fixture(const Scene& s, bool envelope) {
    if (OffscreenHost::Create(800, 600, &host_) != wgl::ContextStatus::Ok) return;
    ctrl_ = new CPlotraCtrl;
    host_->Attach(static_cast<plotra::IPlotraView*>(ctrl_));
    ctrl_->put_ChannelCount(static_cast<int16_t>(s.channels));
    ctrl_->put_NumPoints(s.points);
    ctrl_->put_IndFirstVisible(0);
    ctrl_->put_NumPointsVisible(s.points);
    ctrl_->put_AfterGlowGraphs(static_cast<int16_t>(s.history));
    ctrl_->put_AfterGlowStyle(s.glowStyle);
    ctrl_->SetEnvelopeDrawing(envelope);
    // The first paint gives every trace its plot rectangle (and the raster
    // its canvases) before frames arrive, as in a shown window.
    host_->Paint(false);
    const plotra::OLE_COLOR colours[] = {0x00FFFF, 0xFFFF00, 0xFF60FF};
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> y(static_cast<size_t>(s.points));
    for (int ch = 0; ch < s.channels; ++ch) {
      ctrl_->SetChannelVisible(ch, 1);
      ctrl_->SetChannelColor(ch, colours[ch % 3]);
      ctrl_->SetChannelPos(ch, 0.2 + 0.3 * ch);
      for (int f = 0; f < s.history; ++f) {
        for (int k = 0; k < s.points; ++k)
          y[static_cast<size_t>(k)] =
              0.1 * std::sin(6.283185307 * (3.0 * k / s.points + 0.01 * f)) + 0.02 * noise(rng);
        ctrl_->PutPointsChannel(ch, y.data());
      }
    }
    ok_ = true;
  }
  ~Fixture() {
    host_.reset();
    if (ctrl_) ctrl_->Release();
  }
  bool Ok() const { return ok_; }
  bool Paint() { return host_->Paint(false); }

private:
  std::unique_ptr<OffscreenHost> host_;
  CPlotraCtrl* ctrl_ = nullptr;
  bool ok_ = false;
};

void Run(benchmark::State& state, const Scene& scene, bool envelope) {
  Fixture f(scene, envelope);
  if (!f.Ok()) {
    state.SkipWithError("no off-screen context");
    return;
  }
  f.Paint();  // warm up: glyph lists, first raster
  for (auto _ : state)
    if (!f.Paint()) state.SkipWithError("paint failed");
  const double segments = static_cast<double>(scene.channels) * scene.history * (scene.points - 1);
  state.counters["paints_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["segments"] = segments;
}

const Scene kEveryday{2, 2000, 10, 0};
const Scene kDense{3, 10000, 50, 0};
const Scene kDigital{2, 2000, 10, 2};

void BM_Paint_A_Everyday(benchmark::State& s) { Run(s, kEveryday, true); }
void BM_Paint_A_Everyday_EveryVertex(benchmark::State& s) { Run(s, kEveryday, false); }
void BM_Paint_B_Dense_Envelope(benchmark::State& s) { Run(s, kDense, true); }
void BM_Paint_B_Dense_EveryVertex(benchmark::State& s) { Run(s, kDense, false); }
void BM_Paint_C_DigitalAfterglow(benchmark::State& s) { Run(s, kDigital, true); }

BENCHMARK(BM_Paint_A_Everyday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_A_Everyday_EveryVertex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_B_Dense_Envelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_B_Dense_EveryVertex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Paint_C_DigitalAfterglow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
