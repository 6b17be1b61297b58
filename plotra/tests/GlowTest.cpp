#include "CChannelTrace.h"
#include "CGlowImage.h"
#include "ReferenceAnalogGlow.h"
#include "ReferenceDigitalGlow.h"
#include "ReferenceRgba8.h"
#include "ReferenceRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <random>
#include <set>
#include <vector>

namespace plotra {
namespace {

constexpr int kW = CGlowImage::kCanvasWidth;

std::vector<double> Constant(int n, double v) { return std::vector<double>(static_cast<size_t>(n), v); }

// Lit pixels of a canvas-sized image.
std::set<int> Lit(const std::vector<GlColor>& image) {
  std::set<int> lit;
  for (size_t p = 0; p < image.size(); ++p)
    if (!image[p].IsTransparentBlack()) lit.insert(static_cast<int>(p));
  return lit;
}
// Pixels of an 8-bit display image that show something.
std::set<int> Lit(const std::vector<uint32_t>& image) {
  std::set<int> lit;
  for (size_t p = 0; p < image.size(); ++p)
    if (image[p] != 0) lit.insert(static_cast<int>(p));
  return lit;
}

// Pixels that Rasterise sets for a frame of the given (x, y) points.
std::set<int> RasterOf(const std::vector<double>& xy, double zero = 0.0) {
  std::set<int> s;
  CGlowImage::Rasterise(xy.data(), static_cast<int>(xy.size() / 2), zero, [&s](int p) { s.insert(p); });
  return s;
}

TEST(GlowPalette, EntriesFollowTheColourRamp) {
  CGlowPalette p;
  p.Build();
  EXPECT_EQ(p.Entry(0), 0u);
  EXPECT_EQ(p.Entry(1), 80u << 16);
  EXPECT_EQ(p.Entry(2), 114u << 16);
  EXPECT_EQ(p.Entry(10), 255u << 16);
  EXPECT_EQ(p.Entry(20), (255u << 16) | (255u << 8));
  EXPECT_EQ(p.Entry(30), 255u << 8);
  EXPECT_EQ(p.Entry(40), 255u | (255u << 8));
  EXPECT_EQ(p.Entry(49), 255u | (80u << 8));
}

TEST(Rasterise, SegmentsAndEdges) {
  // A horizontal run from x 0.1 to 0.2 at y 0.5: columns 40..80 in row 150.
  std::set<int> s = RasterOf({0.1, 0.5, 0.2, 0.5});
  EXPECT_EQ(s.size(), 41u);
  EXPECT_TRUE(s.count(150 * kW + 40));
  EXPECT_TRUE(s.count(150 * kW + 80));
  // Right to left segments are skipped; only the end point is set.
  EXPECT_EQ(RasterOf({0.2, 0.5, 0.1, 0.5}).size(), 1u);
  // Steps of less than 2 pixels in both directions set only the end point.
  EXPECT_EQ(RasterOf({0.1, 0.5, 0.1025, 0.5}).size(), 1u);
  // A vertical segment at column 0 is skipped.
  EXPECT_EQ(RasterOf({0.0, 0.1, 0.0, 0.9}).size(), 1u);
  // A vertical segment elsewhere covers the rows from the lower end, the upper excluded, plus the end point.
  std::set<int> v = RasterOf({0.5, 0.1, 0.5, 0.2});
  EXPECT_EQ(v.size(), 31u);
  // A point at y >= 1 is not set but the segment towards it is drawn inside the canvas.
  std::set<int> up = RasterOf({0.5, 0.9, 0.5, 1.2});
  EXPECT_FALSE(up.count(300 * kW + 200));
  EXPECT_TRUE(up.count(299 * kW + 200));
  EXPECT_EQ(up.size(), 30u);
  // y + zeroLevel slightly below 0 truncates to row 0.
  std::set<int> low = RasterOf({0.1, 0.5, 0.5, -0.002});
  EXPECT_TRUE(low.count(0 * kW + 200));
  // Wild values are held outside the canvas without overflow.
  std::set<int> wild = RasterOf({0.5, 0.5, 0.6, 1e300, 0.7, std::nan(""), 0.8, -1e300});
  for (int p : wild) EXPECT_LT(p, CGlowImage::kCanvasPixels);
}

// A point that is no number breaks the line: nothing reaches it or leaves
// it, and the next point only starts a segment.
TEST(Rasterise, APointThatIsNoNumberIsAGap) {
  const double nan = std::nan("");
  // Horizontal runs at row 150: x 0.1..0.2 (columns 40..80) and 0.4..0.5
  // (160..200); the gap at x 0.3 and the segments to and from it draw nothing.
  std::set<int> expected;
  for (int x = 40; x <= 80; ++x) expected.insert(150 * kW + x);
  for (int x = 160; x <= 200; ++x) expected.insert(150 * kW + x);
  EXPECT_EQ(RasterOf({0.1, 0.5, 0.2, 0.5, 0.3, nan, 0.4, 0.5, 0.5, 0.5}), expected);
  // A gap first: point 1 starts; two gaps in a row; a gap last.
  EXPECT_EQ(RasterOf({0.05, nan, 0.1, 0.5, 0.2, 0.5, 0.3, nan, 0.35, nan, 0.4, 0.5, 0.5, 0.5, 0.6, nan}),
            expected);
  EXPECT_TRUE(RasterOf({0.1, nan, 0.2, nan}).empty());
}

// The control's rasteriser against the plain rules on seeded frames that
// wander in and out of the canvas, jump steeply, hold wild values and gaps.
TEST(Rasterise, LightsThePixelsOfThePlainRules) {
  std::mt19937 rng(20261224);
  std::uniform_real_distribution<double> step(-0.08, 0.08), wild(0.0, 1.0);
  for (int frame = 0; frame < 200; ++frame) {
    const int n = 50 + frame * 7;
    std::vector<double> xy(2 * static_cast<size_t>(n));
    double y = 0.5;
    for (int k = 0; k < n; ++k) {
      y += step(rng) * (frame % 3 == 0 ? 6.0 : 1.0);
      double v = y;
      const double r = wild(rng);
      if (r < 0.01) v = std::nan("");
      else if (r < 0.015) v = r < 0.0125 ? 1e300 : -1e12;
      xy[2 * static_cast<size_t>(k)] = -0.05 + 1.1 * k / (n - 1);
      xy[2 * static_cast<size_t>(k) + 1] = v;
    }
    const double zero = frame % 4 == 0 ? 0.0 : step(rng) * 5.0;
    const std::vector<int> plain = reference::RasterPixels(xy.data(), n, zero);
    const std::set<int> expected(plain.begin(), plain.end());
    ASSERT_EQ(RasterOf(xy, zero), expected) << "frame " << frame;
  }
}

// Dense frames (many points per canvas column, noisy, wandering out of the
// canvas and through column 0, with gaps) against the plain rules: the
// rasteriser gathers a column's segments into one run.
TEST(Rasterise, DenseFramesLightThePixelsOfThePlainRules) {
  std::mt19937 rng(424242);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> wild(0.0, 1.0);
  for (int frame = 0; frame < 60; ++frame) {
    const int n = 3000 + frame * 150;
    const double sigma = 0.002 * (frame % 6);  // 0 .. 3 rows
    std::vector<double> xy(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      double v = 0.5 + 0.7 * std::sin(k * 6.0 / n + frame) + sigma * noise(rng);
      const double r = wild(rng);
      if (frame % 2 == 1 && r < 0.002) v = std::nan("");
      else if (frame % 2 == 1 && r < 0.003) v = 1e300;
      xy[2 * static_cast<size_t>(k)] = (frame % 3 == 0 ? -0.01 : 0.0) + static_cast<double>(k) / (n - 1);
      xy[2 * static_cast<size_t>(k) + 1] = v;
    }
    const double zero = frame % 4 == 0 ? 0.0 : 0.1 * noise(rng);
    const std::vector<int> plain = reference::RasterPixels(xy.data(), n, zero);
    const std::set<int> expected(plain.begin(), plain.end());
    ASSERT_EQ(RasterOf(xy, zero), expected) << "frame " << frame;
  }
}

class TraceOnPlot : public ::testing::Test {
protected:
  void SetUpTrace(int style, int width = 480, int height = 280) {
    trace.SetPointCount(10000);
    trace.SetHistoryCount(1);
    trace.SetTraceColor(GlColor{1.f, 0.f, 0.f, 1.f});
    trace.SetGlowStyle(style);
    trace.SetPlotRect(40, 30, 40 + width, 30 + height);
  }
  CChannelTrace trace;
};

TEST_F(TraceOnPlot, AnalogCanvasAccumulatesUntilReset) {
  SetUpTrace(1);
  trace.StoreFrame(Constant(10000, 0.5).data());
  const CGlowImage& g = trace.Glow();
  std::set<int> lit = Lit(g.Canvas());
  ASSERT_EQ(lit.size(), 400u);
  for (int x = 0; x < 400; ++x) EXPECT_TRUE(lit.count(150 * kW + x)) << x;
  EXPECT_EQ(g.Canvas()[150 * kW + 7], g.PenColour());
  // The display shows the pen colour where the canvas is lit.
  EXPECT_EQ(g.DisplayWidth(), 480);
  size_t shown = 0;
  for (uint32_t c : g.DisplayImage()) shown += (c >> 24) != 0 ? 1 : 0;
  EXPECT_GT(shown, 0u);
  trace.StoreFrame(Constant(10000, 0.25).data());
  EXPECT_EQ(Lit(g.Canvas()).size(), 800u);
  EXPECT_EQ(g.Canvas()[75 * kW + 399], g.PenColour());
  trace.ResetGlow();
  EXPECT_TRUE(Lit(g.Canvas()).empty());
  EXPECT_TRUE(Lit(g.DisplayImage()).empty());
}

// NaN and ±inf samples leave a gap in both raster styles: nothing is lit
// off the trace's row, and the columns of the gap stay dark.
TEST_F(TraceOnPlot, NonFiniteSamplesAreGapsInBothRasterStyles) {
  for (int style : {1, 2}) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
      SCOPED_TRACE(std::to_string(style) + " " + std::to_string(bad));
      SetUpTrace(style);
      std::vector<double> y = Constant(10000, 0.5);
      for (int k = 4000; k < 5000; ++k) y[static_cast<size_t>(k)] = bad;
      trace.StoreFrame(y.data());
      const std::set<int> lit = Lit(style == 1 ? trace.Glow().Canvas() : trace.Glow().FrameImage());
      ASSERT_FALSE(lit.empty());
      for (int p : lit) {
        EXPECT_EQ(p / kW, 150) << "pixel off the trace's row at column " << p % kW;
        const int column = p % kW;
        EXPECT_FALSE(column > 160 && column < 200) << column;  // x 0.4 .. 0.5
      }
      EXPECT_TRUE(lit.count(150 * kW + 100));
      EXPECT_TRUE(lit.count(150 * kW + 300));
    }
  }
}

// Raster memory exists only while a raster style is chosen, each style only
// its own; the frames counted in the current slot outlive the digital
// statistics, as a reset keeps them.
TEST_F(TraceOnPlot, RasterMemoryFollowsTheStyle) {
  SetUpTrace(0);
  EXPECT_FALSE(trace.Glow().HasCanvases());
  EXPECT_EQ(trace.Glow().AllocatedBytes(), 0u);
  trace.SetGlowStyle(2);
  ASSERT_TRUE(trace.Glow().HasCanvases());
  const size_t digital = trace.Glow().AllocatedBytes();
  EXPECT_GE(digital, 12000000u);  // the 100 slots of byte counters alone
  for (int i = 0; i < 4; ++i) trace.StoreFrame(Constant(10000, 0.5).data());
  trace.SetGlowStyle(1);
  const size_t analog = trace.Glow().AllocatedBytes();
  EXPECT_GT(analog, 0u);
  EXPECT_LT(analog, digital / 2);
  EXPECT_FALSE(trace.Glow().Statistics().IsAllocated());
  trace.SetGlowStyle(0);
  EXPECT_FALSE(trace.Glow().HasCanvases());
  EXPECT_EQ(trace.Glow().AllocatedBytes(), 0u);
  trace.SetGlowStyle(2);
  EXPECT_EQ(trace.Glow().Statistics().FramesInSlot(), 4);
  EXPECT_EQ(trace.Glow().Statistics().SumOfSlots(150 * kW + 10), 0u);
  trace.StoreFrame(Constant(10000, 0.5).data());
  EXPECT_EQ(trace.Glow().Statistics().Counter(0, 150 * kW + 10), 1);
}

TEST_F(TraceOnPlot, NothingIsRasterisedBeforeThePlotRectangle) {
  trace.SetPointCount(400);
  trace.SetGlowStyle(1);
  trace.StoreFrame(Constant(10000, 0.5).data());
  EXPECT_FALSE(trace.Glow().HasCanvases());
  EXPECT_TRUE(trace.Glow().Palette().IsBuilt());
}

TEST_F(TraceOnPlot, DigitalCountersAndPaletteAfterFifteenFrames) {
  SetUpTrace(2);
  const auto y = Constant(10000, 0.5);
  for (int i = 0; i < 15; ++i) trace.StoreFrame(y.data());
  const CGlowImage& g = trace.Glow();
  const CHitStatistics& st = g.Statistics();
  EXPECT_EQ(st.CurrentSlot(), 1);
  EXPECT_EQ(st.FramesInSlot(), 0);
  EXPECT_EQ(st.Counter(0, 150 * kW + 123), 15);
  EXPECT_EQ(st.Counter(1, 150 * kW + 123), 0);
  EXPECT_EQ(st.SumOfSlots(150 * kW + 123), 15u);
  EXPECT_EQ(st.Counter(0, 151 * kW + 123), 0);
  EXPECT_EQ(g.PackedColours()[150 * kW + 123], 114u << 16);
  EXPECT_EQ(g.PackedColours()[151 * kW + 123], 0u);
  // The display is enlarged by nearest neighbour: the row shows blue 114.
  const uint32_t expected = (114u << 16) | (255u << 24);
  size_t blue = 0;
  for (uint32_t c : g.DisplayImage()) blue += c == expected ? 1 : 0;
  EXPECT_GE(blue, 480u);
  // Resetting clears every counter; the colours go at the next frame.
  trace.ResetGlow();
  EXPECT_EQ(st.SumOfSlots(150 * kW + 123), 0u);
  EXPECT_EQ(st.CurrentSlot(), 0);
  trace.StoreFrame(Constant(10000, 0.25).data());
  EXPECT_EQ(g.PackedColours()[150 * kW + 123], 0u);
}

TEST_F(TraceOnPlot, PlotRectangleChangeClearsTheRasterUntilTheNextFrame) {
  for (int style : {1, 2}) {
    SetUpTrace(style);
    // A digital pixel shows from 2 % of the counted frames on.
    for (int i = 0; i < (style == 2 ? 40 : 1); ++i) trace.StoreFrame(Constant(10000, 0.5).data());
    ASSERT_FALSE(Lit(trace.Glow().DisplayImage()).empty());
    // Reduced for analog (bilinear), enlarged for digital: nearest-neighbour
    // reduction may skip the one lit canvas row.
    const int w = style == 1 ? 200 : 600, h = style == 1 ? 100 : 400;
    trace.SetPlotRect(0, 0, w, h);
    EXPECT_EQ(trace.Glow().DisplayImage().size(), static_cast<size_t>(w * h));
    EXPECT_TRUE(Lit(trace.Glow().DisplayImage()).empty()) << style;
    trace.StoreFrame(Constant(10000, 0.5).data());
    EXPECT_FALSE(Lit(trace.Glow().DisplayImage()).empty()) << style;
    trace.SetPlotRect(10, 10, 5, 5);  // inverted: an empty display
    EXPECT_EQ(trace.Glow().DisplayWidth(), 0);
    trace.StoreFrame(Constant(10000, 0.5).data());
  }
}

// The incremental digital path must leave exactly the pictures of the plain
// full pass, through slot changes, resets, size changes and style changes.
TEST(DigitalGlow, MatchesTheStraightforwardPassPixelForPixel) {
  CChannelTrace trace;
  reference::ReferenceDigitalGlow ref;
  const int n = 2000;
  trace.SetPointCount(n);
  trace.SetTraceColor(GlColor{0.2f, 0.9f, 0.4f, 1.f});
  trace.SetGlowStyle(2);
  trace.SetPlotRect(0, 0, 520, 330);
  ref.SetPenColour(trace.Glow().PenColour());
  ref.SetDisplaySize(520, 330);
  std::mt19937 rng(1234);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<double> y(static_cast<size_t>(n));
  for (int frame = 0; frame < 140; ++frame) {
    const double phase = frame % 7 * 0.3;
    for (int k = 0; k < n; ++k)
      y[static_cast<size_t>(k)] = 0.5 + 0.35 * std::sin(k * 0.01 + phase) + noise(rng);
    if (frame == 50) {
      trace.SetPlotRect(0, 0, 300, 200);  // smaller than the canvas
      ref.SetDisplaySize(300, 200);
    }
    if (frame == 70) {
      trace.ResetGlow();
      ref.Reset();
    }
    if (frame == 90) {
      trace.SetZeroLevel(-0.1);
      ref.SetZeroLevel(-0.1);
    }
    if (frame == 100) {  // through the analog style and back
      trace.SetGlowStyle(1);
      trace.StoreFrame(y.data());
      trace.SetGlowStyle(2);
      ref.Reset();
    }
    trace.StoreFrame(y.data());
    ref.Update(trace.NewestFrame().data(), n);
    const CGlowImage& g = trace.Glow();
    ASSERT_EQ(g.FrameImage(), ref.frameImage) << frame;
    ASSERT_EQ(g.Statistics().CurrentSlot(), ref.current) << frame;
    ASSERT_EQ(g.Statistics().FramesInSlot(), ref.framesInSlot) << frame;
    ASSERT_EQ(g.PackedColours(), ref.packedColours) << frame;
    ASSERT_EQ(g.PackedFloats(), ref.packedFloats) << frame;
    ASSERT_EQ(g.Resampled(), ref.resampled) << frame;
    ASSERT_EQ(g.DisplayImage(), reference::ToRgba8(ref.displayImage)) << frame;
  }
  for (int p = 0; p < CGlowImage::kCanvasPixels; p += 97)
    ASSERT_EQ(trace.Glow().Statistics().Total(p), trace.Glow().Statistics().SumOfSlots(p));
}

// The analog path packs only the pixels a frame drew; the pictures must be
// those of packing the whole canvas every time, through colour changes,
// resets, size changes (bilinear and nearest) and a detour through digital.
TEST(AnalogGlow, MatchesTheStraightforwardPassPixelForPixel) {
  CChannelTrace trace;
  reference::ReferenceAnalogGlow ref;
  const int n = 3000;
  trace.SetPointCount(n);
  trace.SetTraceColor(ColorFromOle(0x3080F0));
  trace.SetGlowStyle(1);
  trace.SetPlotRect(0, 0, 450, 310);
  ref.SetPenColour(trace.Glow().PenColour());
  ref.SetDisplaySize(450, 310);
  std::mt19937 rng(99);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<double> y(static_cast<size_t>(n));
  for (int frame = 0; frame < 60; ++frame) {
    for (int k = 0; k < n; ++k) y[static_cast<size_t>(k)] = 0.5 + 0.4 * std::sin(k * 0.004 + frame * 0.2) + noise(rng);
    if (frame == 10) {
      trace.SetTraceColor(ColorFromOle(0x00FF80));
      ref.SetPenColour(trace.Glow().PenColour());
    }
    if (frame == 20) {
      trace.SetPlotRect(0, 0, 250, 120);  // reduced: bilinear
      ref.SetDisplaySize(250, 120);
    }
    if (frame == 30) {
      trace.ResetGlow();
      ref.Reset();
    }
    if (frame == 40) {  // through the digital style and back: each change resets
      trace.SetGlowStyle(2);
      trace.StoreFrame(y.data());
      trace.SetGlowStyle(1);
      ref.Reset();
    }
    trace.StoreFrame(y.data());
    ref.Update(trace.NewestFrame().data(), n);
    const CGlowImage& g = trace.Glow();
    ASSERT_EQ(g.Canvas(), ref.canvas) << frame;
    ASSERT_EQ(g.PackedFloats(), ref.packedFloats) << frame;
    ASSERT_EQ(g.Resampled(), ref.resampled) << frame;
    ASSERT_EQ(g.DisplayImage(), reference::ToRgba8(ref.displayImage)) << frame;
  }
}

// Coloured pixels in canvas rows first..last.
int LitRows(const std::vector<uint32_t>& packed, int first, int last) {
  int lit = 0;
  for (int p = first * kW; p < (last + 1) * kW; ++p) lit += packed[static_cast<size_t>(p)] != 0 ? 1 : 0;
  return lit;
}

// Past 1500 frames the oldest slots are cleared again: pixels hit only back
// then lose their counts and their colour.
TEST(DigitalGlow, MatchesThePlainPassWhenOldSlotsAreCleared) {
  CChannelTrace trace;
  reference::ReferenceDigitalGlow ref;
  const int n = 200;
  trace.SetPointCount(n);
  trace.SetTraceColor(GlColor{1.f, 1.f, 1.f, 1.f});
  trace.SetGlowStyle(2);
  trace.SetPlotRect(0, 0, 401, 299);
  ref.SetPenColour(trace.Glow().PenColour());
  ref.SetDisplaySize(401, 299);
  std::vector<double> y(static_cast<size_t>(n));
  for (int frame = 0; frame < 1700; ++frame) {
    // The level wanders, so early rows stop being hit.
    const double level = 0.1 + 0.8 * frame / 1700.0;
    for (int k = 0; k < n; ++k) y[static_cast<size_t>(k)] = level + 0.02 * std::sin(k * 0.3 + frame);
    trace.StoreFrame(y.data());
    const bool compare = frame % 50 == 0 || (frame > 1480 && frame % 4 == 0);
    ref.Update(trace.NewestFrame().data(), n, compare);
    if (!compare) continue;
    const CGlowImage& g = trace.Glow();
    if (frame == 50) {
      EXPECT_GT(LitRows(g.PackedColours(), 0, 40), 0);
    }
    ASSERT_EQ(g.PackedColours(), ref.packedColours) << frame;
    ASSERT_EQ(g.DisplayImage(), reference::ToRgba8(ref.displayImage)) << frame;
  }
  // Rows hit only in the first slots are empty again.
  EXPECT_EQ(LitRows(trace.Glow().PackedColours(), 0, 40), 0);
}

}  // namespace
}  // namespace plotra
