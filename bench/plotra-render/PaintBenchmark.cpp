// Full paints of the display control off screen (OSMesa, software rendering),
// timed in wall time: the renderer's threads do part of the work, so the
// main thread's CPU time would overstate the rate.
//
// Cases: the everyday picture at 800 x 600; a dense picture drawn as column
// envelopes against every vertex drawn; and full HD (1920 x 1080) with two
// channels of 10 000 points in finite, analog and digital afterglow, each
// with ten history frames as the program keeps them.
//
// The control keeps the picture of its last full paint and shows it again
// when nothing shown changed, so three kinds of paint are told apart:
// "Draw" (and the 800 x 600 cases) draws everything on every paint, the
// picture cache switched off: the drawing path the ratios compare (each
// trace's history picture and afterglow image are kept between paints and
// only drawn; frames stored since are lit first);
// "Repaint" paints again with nothing changed (an expose, a pointer moving
// over the plot): the kept picture is shown; "StoreAndPaint" stores one new
// frame per channel before each paint, as an acquisition tick does: the
// paint draws everything and keeps the new picture.
//
// After the runs main() prints every target with its ratio or rate, taken
// from the medians of the repetitions of this run, and says FAIL for a
// missed one (exit status 2). Unless told otherwise it then runs the dense
// pair again in a child process whose renderer has one thread
// (LP_NUM_THREADS=0), since the renderer reads its thread count once per
// process.
#include "CPlotraCtrl.h"

#include <plotra/OffscreenHost.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using plotra::CPlotraCtrl;
using plotra::OffscreenHost;

struct Scene {
  int width;
  int height;
  int channels;
  int points;
  int history;
  int16_t glowStyle;
};

class Fixture {
public:
  Fixture(const Scene& s, bool envelope) : scene_(s) {
    if (OffscreenHost::Create(s.width, s.height, &host_) != wgl::ContextStatus::Ok) return;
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
    y_.resize(static_cast<size_t>(s.points));
    for (int ch = 0; ch < s.channels; ++ch) {
      ctrl_->SetChannelVisible(ch, 1);
      ctrl_->SetChannelColor(ch, colours[ch % 3]);
      ctrl_->SetChannelPos(ch, 0.2 + 0.3 * ch);
      // Enough frames for the digital statistics to show colour.
      const int frames = s.glowStyle == 2 ? std::max(s.history, 60) : s.history;
      for (int f = 0; f < frames; ++f) StoreFrame(ch);
    }
    ok_ = true;
  }
  ~Fixture() {
    host_.reset();
    if (ctrl_) ctrl_->Release();
  }
  CPlotraCtrl& Ctrl() { return *ctrl_; }
  bool Ok() const { return ok_; }
  bool Paint() { return host_->Paint(false); }
  void StoreFrame(int ch) {
    const int f = frame_++;
    for (int k = 0; k < scene_.points; ++k)
      y_[static_cast<size_t>(k)] =
          0.1 * std::sin(6.283185307 * (3.0 * k / scene_.points + 0.01 * f)) + 0.02 * noise_(rng_);
    ctrl_->PutPointsChannel(ch, y_.data());
  }
  void StoreFrames() {
    for (int ch = 0; ch < scene_.channels; ++ch) StoreFrame(ch);
  }

private:
  Scene scene_;
  std::unique_ptr<OffscreenHost> host_;
  CPlotraCtrl* ctrl_ = nullptr;
  bool ok_ = false;
  std::vector<double> y_;
  int frame_ = 0;
  std::mt19937 rng_{5};
  std::normal_distribution<double> noise_{0.0, 1.0};
};

enum class Kind {
  Draw,          // the picture cache off: every paint draws everything
  Repaint,       // nothing changed between paints: the kept picture is shown
  StoreAndPaint  // a new frame per channel, then a paint that draws and keeps it
};

void Run(benchmark::State& state, const Scene& scene, bool envelope, Kind kind) {
  Fixture f(scene, envelope);
  if (!f.Ok()) {
    state.SkipWithError("no off-screen context");
    return;
  }
  f.Ctrl().SetPictureCaching(kind != Kind::Draw);
  f.Paint();  // warm up: glyph lists, first raster
  const uint64_t cached = f.Ctrl().CachedPaints();
  for (auto _ : state) {
    if (kind == Kind::StoreAndPaint) f.StoreFrames();
    if (!f.Paint()) state.SkipWithError("paint failed");
  }
  // Each case must measure the paint it names.
  const uint64_t shown = f.Ctrl().CachedPaints() - cached;
  const uint64_t expected = kind == Kind::Repaint ? static_cast<uint64_t>(state.iterations()) : 0;
  if (shown != expected) state.SkipWithError("the picture cache did not do what the case measures");
  state.counters["paints_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const Scene kEveryday{800, 600, 2, 2000, 10, 0};
const Scene kDense{800, 600, 3, 10000, 50, 0};
const Scene kFullHdFinite{1920, 1080, 2, 10000, 10, 0};
const Scene kFullHdAnalog{1920, 1080, 2, 10000, 10, 1};
const Scene kFullHdDigital{1920, 1080, 2, 10000, 10, 2};

constexpr int kRepetitions = 5;

void BM_Paint_A_Everyday(benchmark::State& s) { Run(s, kEveryday, true, Kind::Draw); }
void BM_Paint_B_Dense_Envelope(benchmark::State& s) { Run(s, kDense, true, Kind::Draw); }
void BM_Paint_B_Dense_EveryVertex(benchmark::State& s) { Run(s, kDense, false, Kind::Draw); }
void BM_Draw_HD_Finite(benchmark::State& s) { Run(s, kFullHdFinite, true, Kind::Draw); }
void BM_Draw_HD_Analog(benchmark::State& s) { Run(s, kFullHdAnalog, true, Kind::Draw); }
void BM_Draw_HD_Digital(benchmark::State& s) { Run(s, kFullHdDigital, true, Kind::Draw); }
void BM_Repaint_HD_Finite(benchmark::State& s) { Run(s, kFullHdFinite, true, Kind::Repaint); }
void BM_Repaint_HD_Analog(benchmark::State& s) { Run(s, kFullHdAnalog, true, Kind::Repaint); }
void BM_Repaint_HD_Digital(benchmark::State& s) { Run(s, kFullHdDigital, true, Kind::Repaint); }
void BM_StoreAndPaint_HD_Finite(benchmark::State& s) { Run(s, kFullHdFinite, true, Kind::StoreAndPaint); }
void BM_StoreAndPaint_HD_Analog(benchmark::State& s) { Run(s, kFullHdAnalog, true, Kind::StoreAndPaint); }
void BM_StoreAndPaint_HD_Digital(benchmark::State& s) { Run(s, kFullHdDigital, true, Kind::StoreAndPaint); }

#define PAINT_BENCHMARK(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions)
PAINT_BENCHMARK(BM_Paint_A_Everyday);
PAINT_BENCHMARK(BM_Paint_B_Dense_Envelope);
PAINT_BENCHMARK(BM_Paint_B_Dense_EveryVertex)->MinTime(1.0);
PAINT_BENCHMARK(BM_Draw_HD_Finite);
PAINT_BENCHMARK(BM_Draw_HD_Analog);
PAINT_BENCHMARK(BM_Draw_HD_Digital);
PAINT_BENCHMARK(BM_Repaint_HD_Finite);
PAINT_BENCHMARK(BM_Repaint_HD_Analog);
PAINT_BENCHMARK(BM_Repaint_HD_Digital);
PAINT_BENCHMARK(BM_StoreAndPaint_HD_Finite);
PAINT_BENCHMARK(BM_StoreAndPaint_HD_Analog);
PAINT_BENCHMARK(BM_StoreAndPaint_HD_Digital);

// Keeps every repetition's wall time per iteration, by benchmark name.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
        times_[r.run_name.function_name].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
    ConsoleReporter::ReportRuns(runs);
  }
  // min, median, max in seconds; empty when the benchmark did not run.
  std::vector<double> Stats(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return {};
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    const double median = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    return {t.front(), median, t.back()};
  }

private:
  std::map<std::string, std::vector<double>> times_;
};

bool CheckRatio(const CollectingReporter& r, const char* label, const std::string& slow, const std::string& fast,
                double target) {
  const std::vector<double> s = r.Stats(slow), f = r.Stats(fast);
  if (s.empty() || f.empty()) return true;  // filtered out
  // Spread of the ratio: slowest baseline over fastest candidate and back.
  const double ratio = s[1] / f[1];
  const bool ok = ratio >= target;
  std::printf("%-58s %6.2f x  (min %.2f, max %.2f)  target >= %.0f x  %s\n", label, ratio, s[0] / f[2], s[2] / f[0],
              target, ok ? "ok" : "FAIL");
  return ok;
}

bool CheckRate(const CollectingReporter& r, const char* label, const std::string& name, double target) {
  const std::vector<double> t = r.Stats(name);
  if (t.empty()) return true;
  const double rate = 1.0 / t[1];
  const bool ok = target <= 0 || rate >= target;
  if (target > 0)
    std::printf("%-58s %6.1f /s (min %.1f, max %.1f)  target >= %.0f /s  %s\n", label, rate, 1.0 / t[2], 1.0 / t[0],
                target, ok ? "ok" : "FAIL");
  else
    std::printf("%-58s %6.1f /s (min %.1f, max %.1f)\n", label, rate, 1.0 / t[2], 1.0 / t[0]);
  return ok;
}

// Runs the dense pair again with a one-thread renderer; its output follows ours.
int RunOneThreadChild(const char* self) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0 && std::strncmp(*e, "PLOTRA_BENCH_CHILD=", 19) != 0)
      env.emplace_back(*e);
  env.emplace_back("LP_NUM_THREADS=0");
  env.emplace_back("PLOTRA_BENCH_CHILD=1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--benchmark_filter=BM_Paint_B_Dense";
  std::vector<char*> argv{const_cast<char*>(self), filter.data(), nullptr};
  std::fflush(stdout);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) {
    std::printf("one-thread run could not be started\n");
    return 1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const char* threads = std::getenv("LP_NUM_THREADS");
  const std::string renderer = threads ? std::string("LP_NUM_THREADS=") + threads : "default renderer threads";
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = load[1] = load[2] = -1;
  std::printf("\ntargets (%s, medians of %d repetitions, wall time; load average %.2f %.2f %.2f)\n",
              renderer.c_str(), kRepetitions, load[0], load[1], load[2]);
  bool ok = true;
  ok &= CheckRatio(reporter, "dense 3 x 10 000 x 50: envelope vs every vertex", "BM_Paint_B_Dense_EveryVertex",
                   "BM_Paint_B_Dense_Envelope", 6.0);
  ok &= CheckRate(reporter, "everyday 800x600, 2 x 2 000 x 10: paint", "BM_Paint_A_Everyday", 0);
  ok &= CheckRate(reporter, "full HD, 2 x 10 000, finite, 10 fr.: repaint, nothing changed", "BM_Repaint_HD_Finite", 60);
  ok &= CheckRate(reporter, "full HD, analog: repaint, nothing changed", "BM_Repaint_HD_Analog", 60);
  ok &= CheckRate(reporter, "full HD, digital: repaint, nothing changed", "BM_Repaint_HD_Digital", 60);
  ok &= CheckRate(reporter, "full HD, finite: full redraw (cache off)", "BM_Draw_HD_Finite", 60);
  ok &= CheckRate(reporter, "full HD, analog: full redraw (cache off)", "BM_Draw_HD_Analog", 60);
  ok &= CheckRate(reporter, "full HD, digital: full redraw (cache off)", "BM_Draw_HD_Digital", 60);
  ok &= CheckRate(reporter, "full HD, finite: new frame per channel + paint", "BM_StoreAndPaint_HD_Finite", 0);
  ok &= CheckRate(reporter, "full HD, analog: new frame per channel + paint", "BM_StoreAndPaint_HD_Analog", 0);
  ok &= CheckRate(reporter, "full HD, digital: new frame per channel + paint", "BM_StoreAndPaint_HD_Digital", 0);
  std::fflush(stdout);
  int status = ok ? 0 : 2;
  if (!std::getenv("PLOTRA_BENCH_CHILD") && !std::getenv("PLOTRA_BENCH_NO_CHILD")) {
    std::printf("\n--- the dense pair again with a one-thread renderer ---\n");
    const int child = RunOneThreadChild(argv[0]);
    if (child != 0 && status == 0) status = child;
  }
  return status;
}
