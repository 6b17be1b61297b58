// The fading history drawn as one picture per trace looks like every frame
// drawn by GL, and the picture kept between paints is the one a control
// given the same frames draws afresh, whatever changed in between.
#include "CPlotraCtrl.h"

#include <plotra/OffscreenHost.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace plotra::testing {
namespace {

constexpr int kPoints = 300;

struct Settings {
  int width = 480, height = 320;
  int16_t history = 4;
  int32_t first = 0, visible = kPoints;
  OLE_COLOR colours[2] = {0x00FFFF, 0xFF60FF};
  double positions[2] = {0.3, 0.82};  // channel 1 near the top
  int frames = 5;  // stored per channel, frame 0 first
};

// Frame f of a channel, a smooth wave with about a pixel of noise: channel
// 0's moves from frame to frame, channel 1's stays, so that its frames
// overlap almost everywhere and each pixel blends several of them.
std::vector<double> FrameY(int ch, int f) {
  std::mt19937 rng(static_cast<uint32_t>(100 * f + ch));
  std::normal_distribution<double> noise(0.0, 0.003);
  std::vector<double> y(kPoints);
  const double phase = ch == 0 ? 0.8 * f : 2.0;
  for (int k = 0; k < kPoints; ++k) y[static_cast<size_t>(k)] = 0.12 * std::sin(0.04 * k + phase) + noise(rng);
  return y;
}

// A control with two channels of history in its own off-screen window.
struct Screen {
  std::unique_ptr<OffscreenHost> host;
  CPlotraCtrl* ctrl = nullptr;
  int stored = 0;

  ~Screen() {
    host.reset();
    if (ctrl) ctrl->Release();
  }
  void Open(const Settings& s) {
    ASSERT_EQ(OffscreenHost::Create(s.width, s.height, &host), wgl::ContextStatus::Ok);
    ctrl = new CPlotraCtrl;
    ASSERT_TRUE(host->Attach(static_cast<IPlotraView*>(ctrl)));
    ctrl->SetPictureCaching(false);  // every paint draws the traces
    ctrl->put_ChannelCount(2);
    ctrl->put_NumPoints(kPoints);
    ctrl->put_IndFirstVisible(s.first);
    ctrl->put_NumPointsVisible(s.visible);
    ctrl->put_AfterGlowGraphs(s.history);
    for (int ch = 0; ch < 2; ++ch) {
      ctrl->SetChannelVisible(ch, 1);
      ctrl->SetChannelColor(ch, s.colours[ch]);
      ctrl->SetChannelPos(ch, s.positions[ch]);
    }
    ASSERT_TRUE(host->Paint());  // as a shown window: plot rectangle before frames
    while (stored < s.frames) Store();
  }
  void Store() {
    for (int ch = 0; ch < 2; ++ch) ctrl->PutPointsChannel(ch, FrameY(ch, stored).data());
    ++stored;
  }
  // The history as one picture (raster) or every vertex drawn by GL.
  std::vector<uint8_t> Picture(bool raster = true) {
    ctrl->SetEnvelopeDrawing(raster);
    EXPECT_TRUE(host->Paint());
    ctrl->SetEnvelopeDrawing(true);
    return host->Pixels();
  }
  const CChannelTrace& Trace(int ch) const { return ctrl->ChannelMarker(static_cast<size_t>(ch)).Trace(); }
};

struct Comparison {
  size_t lit = 0;       // lit in either picture
  size_t coverage = 0;  // lit in one picture only
  size_t colour = 0;    // lit in both, a colour more than `levels` apart
  size_t differ = 0;    // any byte apart
};

Comparison Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int levels) {
  Comparison c;
  if (a.size() != b.size()) {  // another size: nothing is the same
    c.differ = std::max(a.size(), b.size()) / 4;
    return c;
  }
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    const bool la = a[i] || a[i + 1] || a[i + 2], lb = b[i] || b[i + 1] || b[i + 2];
    c.lit += la || lb;
    c.coverage += la != lb;
    const int d = std::max({std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1]), std::abs(a[i + 2] - b[i + 2])});
    c.colour += la && lb && d > levels;
    c.differ += d > 0;
  }
  return c;
}

// Lit pixels may differ at ties (LineRasterTest). Colours may differ where
// segments of one frame cross the same pixel: GL blends the frame there
// once for each, the picture once (measured: 0.03 % and 0.2 % of the lit
// pixels).
void ExpectLooksLikeGl(const std::vector<uint8_t>& raster, const std::vector<uint8_t>& gl, const char* what) {
  const Comparison c = Compare(raster, gl, 3);
  ASSERT_GT(c.lit, 4000u) << what;
  EXPECT_LE(static_cast<double>(c.coverage), 0.002 * static_cast<double>(c.lit))
      << what << ": " << c.coverage << " of " << c.lit << " lit pixels lit in one picture only";
  EXPECT_LE(static_cast<double>(c.colour), 0.01 * static_cast<double>(c.lit))
      << what << ": " << c.colour << " of " << c.lit << " lit pixels more than 3 levels apart";
}

TEST(HistoryScreen, LooksLikeEveryFrameDrawnByGl) {
  Screen s;
  ASSERT_NO_FATAL_FAILURE(s.Open(Settings{}));
  const std::vector<uint8_t> raster = s.Picture(true);
  ASSERT_NE(s.Trace(0).HistoryTexture(), 0u) << "drawn from the picture";
  const std::vector<uint8_t> gl = s.Picture(false);
  ExpectLooksLikeGl(raster, gl, "four frames of two channels");
  const Comparison c = Compare(raster, gl, 3);
  RecordProperty("lit", static_cast<int>(c.lit));
  RecordProperty("coverage_differs", static_cast<int>(c.coverage));
  RecordProperty("colour_differs", static_cast<int>(c.colour));
}

// What changes between the first paint and the next, and the settings a
// control drawing afresh is given for the same picture.
struct Change {
  const char* name;
  std::function<void(Screen&)> apply;
  std::function<void(Settings&)> settle;
  bool changesPicture;
};

TEST(HistoryScreen, KeptPictureIsTheOneDrawnAfresh) {
  const Change changes[] = {
      {"a new frame: the oldest goes", [](Screen& s) { s.Store(); }, [](Settings& t) { t.frames = 6; }, true},
      {"more new frames than the history holds",
       [](Screen& s) {
         for (int i = 0; i < 5; ++i) s.Store();
       },
       [](Settings& t) { t.frames = 10; }, true},
      {"a larger window", [](Screen& s) { ASSERT_TRUE(s.host->Resize(560, 360)); },
       [](Settings& t) {
         t.width = 560;
         t.height = 360;
       },
       true},
      {"a smaller window", [](Screen& s) { ASSERT_TRUE(s.host->Resize(300, 200)); },
       [](Settings& t) {
         t.width = 300;
         t.height = 200;
       },
       true},
      {"a taller window", [](Screen& s) { ASSERT_TRUE(s.host->Resize(480, 400)); },
       [](Settings& t) { t.height = 400; }, true},
      {"a narrower window", [](Screen& s) { ASSERT_TRUE(s.host->Resize(400, 320)); },
       [](Settings& t) { t.width = 400; }, true},
      {"another colour", [](Screen& s) { s.ctrl->SetChannelColor(0, 0x2080FF); },
       [](Settings& t) { t.colours[0] = 0x2080FF; }, true},
      {"another zero line", [](Screen& s) { s.ctrl->SetChannelPos(1, 0.45); },
       [](Settings& t) { t.positions[1] = 0.45; }, true},
      {"another visible window",
       [](Screen& s) {
         s.ctrl->put_IndFirstVisible(50);
         s.ctrl->put_NumPointsVisible(150);
       },
       [](Settings& t) {
         t.first = 50;
         t.visible = 150;
       },
       true},
      {"fewer history frames", [](Screen& s) { s.ctrl->put_AfterGlowGraphs(2); },
       [](Settings& t) { t.history = 2; }, true},
      {"dots in between",
       [](Screen& s) {
         s.ctrl->SetChannelStyle(0, CChannelTrace::kStyleDots);
         EXPECT_TRUE(s.host->Paint());
         s.ctrl->SetChannelStyle(0, CChannelTrace::kStyleVects);
       },
       [](Settings&) {}, false},
      {"every vertex drawn by GL in between",
       [](Screen& s) {
         s.ctrl->SetEnvelopeDrawing(false);
         EXPECT_TRUE(s.host->Paint());
         s.ctrl->SetEnvelopeDrawing(true);
       },
       [](Settings&) {}, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Screen kept;
    ASSERT_NO_FATAL_FAILURE(kept.Open(Settings{}));
    const std::vector<uint8_t> before = kept.Picture();
    ASSERT_NO_FATAL_FAILURE(change.apply(kept));
    const std::vector<uint8_t> after = kept.Picture();

    Settings settled;
    change.settle(settled);
    Screen fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.Open(settled));
    const Comparison c = Compare(after, fresh.Picture(), 0);
    EXPECT_EQ(c.differ, 0u) << c.differ << " pixels differ from the picture drawn afresh (" << c.coverage
                            << " lit in one only)";
    if (change.changesPicture) {
      EXPECT_GT(Compare(before, after, 0).differ, 100u) << "the change shows";
    } else {
      EXPECT_EQ(Compare(before, after, 0).differ, 0u);
    }
    ExpectLooksLikeGl(after, kept.Picture(false), change.name);
  }
}

TEST(HistoryScreen, DotsAreDrawnByGlAndReleaseThePicture) {
  Screen s;
  ASSERT_NO_FATAL_FAILURE(s.Open(Settings{}));
  const std::vector<uint8_t> lines = s.Picture();
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_GT(s.Trace(ch).HistoryRasterBytes(), 0u) << ch;
    EXPECT_NE(s.Trace(ch).HistoryTexture(), 0u) << ch;
  }
  s.ctrl->SetChannelStyle(0, CChannelTrace::kStyleDots);
  s.Picture();
  EXPECT_EQ(s.Trace(0).HistoryRasterBytes(), 0u);
  EXPECT_EQ(s.Trace(0).HistoryTexture(), 0u);
  EXPECT_GT(s.Trace(1).HistoryRasterBytes(), 0u) << "the other channel keeps its picture";
  // With both in dots nothing is drawn from a picture: the same as GL.
  s.ctrl->SetChannelStyle(1, CChannelTrace::kStyleDots);
  const std::vector<uint8_t> dots = s.Picture(true);
  EXPECT_EQ(s.Trace(1).HistoryRasterBytes(), 0u);
  EXPECT_EQ(Compare(dots, s.Picture(false), 0).differ, 0u);
  EXPECT_GT(Compare(dots, lines, 0).differ, 100u);
  // Back to lines: the picture is lit again from the frames.
  s.ctrl->SetChannelStyle(0, CChannelTrace::kStyleVects);
  s.ctrl->SetChannelStyle(1, CChannelTrace::kStyleVects);
  EXPECT_EQ(Compare(s.Picture(), lines, 0).differ, 0u);
  EXPECT_GT(s.Trace(0).HistoryRasterBytes(), 0u);
}

}  // namespace
}  // namespace plotra::testing
