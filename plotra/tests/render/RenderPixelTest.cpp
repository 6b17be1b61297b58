// The picture as pixels: geometry of the plot area, graticule, frame, texts,
// traces and the edge markers, on the off-screen host.
#include "RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace plotra::testing {
namespace {

const Rgba kBlack{0, 0, 0, 255};

class RenderPixelTest : public RenderFixture {
protected:
  Rgba Grid() const { return Bytes(6908265); }
  bool IsBackground(int x, int y) const { return Near(At(x, y), kBlack, 0); }
  // The column a vertical line at world x lands on: the formula's column,
  // or the one left of it when the line lies exactly on a pixel boundary.
  bool VerticalLineAt(double x, int row, Rgba colour) {
    const int c = ctrl_->WorldToColumn(x);
    return Near(At(c, row), colour) || Near(At(c - 1, row), colour);
  }
};

TEST_F(RenderPixelTest, ScalesGlyphSizeAndPlotEdgesAtDefaultBorders) {
  ASSERT_TRUE(host_->Paint());
  EXPECT_DOUBLE_EQ(ctrl_->PixelScaleX(), 400.0);
  EXPECT_NEAR(ctrl_->PixelScaleY(), 285.714, 0.001);
  EXPECT_EQ(ctrl_->Font().glyphHeight, 14);
  EXPECT_EQ(ctrl_->Font().glyphWidth, 10);
  EXPECT_EQ(ctrl_->WorldToColumn(0.0), 40);
  EXPECT_EQ(ctrl_->WorldToRow(1.0), 28);

  // Left edge: grid in column 40, background beside it.
  EXPECT_TRUE(Near(At(40, 200), Grid())) << int(At(40, 200).r);
  EXPECT_TRUE(IsBackground(36, 200));
  // Top edge: grid in row 28, background above and below.
  EXPECT_TRUE(Near(At(300, 28), Grid()));
  EXPECT_TRUE(IsBackground(300, 24));
  EXPECT_TRUE(IsBackground(300, 33));
  // The traces' plot rectangle is the plot area in window pixels.
  const PlotRect& r = ctrl_->ChannelMarker(0).Trace().GetPlotRect();
  EXPECT_EQ(r.x0, 40);
  EXPECT_EQ(r.x1, 440);
  EXPECT_EQ(r.y0, 85);  // world 0 is 0.3 / 1.4 of the height up: 85.7
  EXPECT_EQ(r.y1, 371);
}

TEST_F(RenderPixelTest, CentreCrossIsSolidAndGridLinesDotted) {
  ASSERT_TRUE(host_->Paint());
  // Centre cross at x = 0.5 and y = 0.5.
  const int row = ctrl_->WorldToRow(0.35);
  EXPECT_TRUE(VerticalLineAt(0.5, row, Grid()));
  EXPECT_TRUE(IsBackground(ctrl_->WorldToColumn(0.5) + 3, row));
  EXPECT_TRUE(IsBackground(ctrl_->WorldToColumn(0.5) - 4, row));
  const int rowHalf = ctrl_->WorldToRow(0.5);
  const int col = ctrl_->WorldToColumn(0.65);
  EXPECT_TRUE(Near(At(col, rowHalf), Grid()) || Near(At(col, rowHalf - 1), Grid()));

  // The dotted line x = 0.1: about one pixel in four is lit, against the
  // solid centre line over the same rows.
  auto litFraction = [&](double x) {
    const int c = ctrl_->WorldToColumn(x);
    const int first = ctrl_->WorldToRow(0.9) + 2, last = ctrl_->WorldToRow(0.6) - 2;
    int lit = 0;
    for (int y = first; y <= last; ++y)
      if (Near(At(c, y), Grid()) || Near(At(c - 1, y), Grid())) ++lit;
    return static_cast<double>(lit) / (last - first + 1);
  };
  EXPECT_GT(litFraction(0.1), 0.15);
  EXPECT_LT(litFraction(0.1), 0.40);
  EXPECT_GT(litFraction(0.5), 0.95);
}

TEST_F(RenderPixelTest, FlatRemovesTheSunkenFrameAndNothingElse) {
  ASSERT_TRUE(host_->Paint());
  const std::vector<uint8_t> sunken = host_->Pixels();
  ctrl_->put_Flat(1);
  ASSERT_TRUE(host_->Paint());
  const std::vector<uint8_t> flat = host_->Pixels();
  ASSERT_EQ(sunken.size(), flat.size());
  int differing = 0;
  const int w = host_->Width(), h = host_->Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = (static_cast<size_t>(y) * w + x) * 4;
      if (std::equal(&sunken[i], &sunken[i] + 3, &flat[i])) continue;
      ++differing;
      const bool nearEdge = x <= 2 || y <= 2 || x >= w - 3 || y >= h - 3;
      EXPECT_TRUE(nearEdge) << "changed at " << x << "," << y;
    }
  EXPECT_GT(differing, 2 * (w + h));
  EXPECT_TRUE(IsBackground(300, 1));
}

struct AlignCase {
  int32_t align;
  const char* name;
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class TextAlignTest : public RenderPixelTest, public ::testing::WithParamInterface<AlignCase> {};

// The lit columns of the text drawn in white between two rows.
std::pair<int, int> LitColumns(const OffscreenHost& host, int top, int bottom, int fromColumn) {
  int lo = -1, hi = -1;
  for (int y = top; y <= bottom; ++y)
    for (int x = fromColumn; x < host.Width() - 3; ++x) {  // not the frame
      const Rgba p = host.Pixel(x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) {
        lo = lo < 0 ? x : std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  return {lo, hi};
}

TEST_P(TextAlignTest, TextSitsOnItsAnchorAsAligned) {
  ctrl_->put_VisibleSynchLevel(0);
  ASSERT_EQ(ctrl_->SetTextFieldText(0, L"Размах 12"), 1);
  ctrl_->SetTextFieldX(0, 1.2);
  ctrl_->SetTextFieldY(0, 0.5);
  ctrl_->SetTextFieldAlign(0, GetParam().align);
  ctrl_->SetTextFieldTxtColor(0, 0xFFFFFF);
  ctrl_->SetTextFieldVisible(0, 1);
  ASSERT_TRUE(host_->Paint());
  const int anchor = ctrl_->WorldToColumn(1.2);
  // Between the separators at 0.4 and 0.6, right of the plot.
  const auto [lo, hi] = LitColumns(*host_, ctrl_->WorldToRow(0.58), ctrl_->WorldToRow(0.42), 445);
  ASSERT_GE(lo, 0) << "no text drawn";
  EXPECT_GT(hi - lo, 40);  // nine bold glyphs of about 10 pixels
  if (GetParam().align == ALIGN_RIGHT) EXPECT_NEAR(hi, anchor, 3);
  else if (GetParam().align == ALIGN_CENTER) EXPECT_NEAR((lo + hi) / 2.0, anchor, 3);
  else EXPECT_NEAR(lo, anchor, 3);  // left, and any unknown value
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignTest,
                         ::testing::Values(AlignCase{ALIGN_RIGHT, "right"}, AlignCase{ALIGN_LEFT, "left"},
                                           AlignCase{ALIGN_CENTER, "centre"}, AlignCase{17, "other_starts"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderPixelTest, RightAlignedTextEndsAtAnchorAtX135) {
  ctrl_->SetTextFieldText(0, L"1.000 кГц");
  ctrl_->SetTextFieldX(0, 1.35);
  ctrl_->SetTextFieldY(0, 0.5);
  ctrl_->SetTextFieldAlign(0, ALIGN_RIGHT);
  ctrl_->SetTextFieldTxtColor(0, 0xFFFFFF);
  ctrl_->SetTextFieldVisible(0, 1);
  ASSERT_TRUE(host_->Paint());
  const auto [lo, hi] = LitColumns(*host_, ctrl_->WorldToRow(0.58), ctrl_->WorldToRow(0.42), 445);
  EXPECT_NEAR(hi, ctrl_->WorldToColumn(1.35), 3);
  EXPECT_LT(lo, ctrl_->WorldToColumn(1.25));
}

TEST_F(RenderPixelTest, ConstantTraceLandsOnItsRowInItsColour) {
  ctrl_->put_NumPoints(100);
  ctrl_->put_IndFirstVisible(0);
  ctrl_->put_NumPointsVisible(100);
  ctrl_->SetChannelColor(0, 0x00FF00);
  ctrl_->SetChannelPos(0, 0.35);
  std::vector<double> y(100, 0.27);
  ctrl_->PutPointsChannel(0, y.data());
  ASSERT_TRUE(host_->Paint());
  const Rgba green = Bytes(0x00FF00);
  const int row = ctrl_->WorldToRow(0.62);
  for (double x : {0.05, 0.3, 0.62, 0.9}) {
    const int c = ctrl_->WorldToColumn(x);
    EXPECT_TRUE(Near(At(c, row), green)) << "x " << x;
    EXPECT_FALSE(Near(At(c, row - 3), green));
    EXPECT_FALSE(Near(At(c, row + 3), green));
  }
  // Clipped to the plot area: nothing right of it.
  EXPECT_FALSE(Near(At(ctrl_->WorldToColumn(1.05), row), green));
}

// NaN and ±inf samples are a gap in lines and dots alike, dense frames
// (drawn as envelopes) included: the gap's columns stay dark top to bottom.
TEST_F(RenderPixelTest, NonFiniteSamplesAreGapsInLinesAndDots) {
  const double inf = std::numeric_limits<double>::infinity();
  const Rgba green = Bytes(0x00FF00);
  for (int32_t points : {400, 1000}) {
    for (int32_t style : {CChannelTrace::kStyleVects, CChannelTrace::kStyleDots}) {
      for (double bad : {std::nan(""), inf, -inf}) {
        SCOPED_TRACE(std::to_string(points) + " points, style " + std::to_string(style) + ", " +
                     std::to_string(bad));
        Host(600, 400);
        ctrl_->put_NumPoints(points);
        ctrl_->put_IndFirstVisible(0);
        ctrl_->put_NumPointsVisible(points);
        ctrl_->SetChannelVisible(0, 1);
        ctrl_->SetChannelColor(0, 0x00FF00);
        ctrl_->SetChannelPos(0, 0.35);
        ctrl_->SetChannelStyle(0, style);
        std::vector<double> y(static_cast<size_t>(points), 0.27);
        for (int32_t k = points * 2 / 5; k < points * 3 / 5; ++k) y[static_cast<size_t>(k)] = bad;
        ctrl_->PutPointsChannel(0, y.data());
        ASSERT_TRUE(host_->Paint());
        const int row = ctrl_->WorldToRow(0.62);
        EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.2), row), green));
        EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.8), row), green));
        int lit = 0;
        for (int c = ctrl_->WorldToColumn(0.42); c <= ctrl_->WorldToColumn(0.58); ++c)
          for (int r = ctrl_->WorldToRow(1.0); r <= ctrl_->WorldToRow(0.0); ++r) lit += Near(At(c, r), green);
        EXPECT_EQ(lit, 0);
      }
    }
  }
}

// A step to a huge value is a vertical edge to the plot's border in the
// vector drawing and in the raster, however far the value lies.
TEST_F(RenderPixelTest, HugeSamplesAreClippedAlikeInLinesAndRasters) {
  const Rgba green = Bytes(0x00FF00);
  for (double huge : {1e8, 1e12, 1e300, -1e8, -1e300}) {
    SCOPED_TRACE(huge);
    Host(600, 400);
    ctrl_->put_NumPoints(400);
    ctrl_->put_IndFirstVisible(0);
    ctrl_->put_NumPointsVisible(400);
    ctrl_->put_AfterGlowStyle(1);
    ctrl_->put_VisibleDelay(0);  // its label would cover the edge's top
    ctrl_->SetChannelVisible(0, 1);
    ctrl_->SetChannelColor(0, 0x00FF00);
    ctrl_->SetChannelPos(0, 0.35);
    std::vector<double> y(400, 0.2);
    for (size_t k = 200; k < 400; ++k) y[k] = huge;
    ASSERT_TRUE(host_->Paint());  // the plot rectangle reaches the raster
    ctrl_->PutPointsChannel(0, y.data());
    ctrl_->put_AfterGlowStyle(0);  // the lines alone
    ctrl_->PutPointsChannel(0, y.data());
    ASSERT_TRUE(host_->Paint());
    // The edge lies between x 199/399 and 200/399; rows between the level
    // (0.55) and the plot's border on the huge value's side.
    const int c0 = ctrl_->WorldToColumn(199.0 / 399) - 1, c1 = ctrl_->WorldToColumn(200.0 / 399) + 1;
    for (double wy : huge > 0 ? std::vector<double>{0.6, 0.8, 0.98} : std::vector<double>{0.5, 0.3, 0.02}) {
      bool edge = false;
      for (int c = c0; c <= c1; ++c) edge = edge || Near(At(c, ctrl_->WorldToRow(wy)), green);
      EXPECT_TRUE(edge) << "lines at y " << wy;
    }
  }
  // The raster of the same frame: canvas column 200 lit from the level to the edge.
  for (double huge : {1e8, 1e300, -1e8, -1e300}) {
    SCOPED_TRACE(huge);
    CChannelTrace trace;
    trace.SetPointCount(400);
    trace.SetTraceColor(GlColor{0.f, 1.f, 0.f, 1.f});
    trace.SetGlowStyle(1);
    trace.SetZeroLevel(0.35);
    ASSERT_TRUE(trace.SetPlotRect(40, 85, 440, 371));
    std::vector<double> y(400, 0.2);
    for (size_t k = 200; k < 400; ++k) y[k] = huge;
    trace.StoreFrame(y.data());
    const std::vector<GlColor>& canvas = trace.Glow().Canvas();
    const int level = static_cast<int>(300 * 0.55);
    for (int row = huge > 0 ? level + 1 : 0; row < (huge > 0 ? 300 : level); ++row) {
      bool edge = false;
      for (int c = 199; c <= 201; ++c) edge = edge || !canvas[static_cast<size_t>(row * 400 + c)].IsTransparentBlack();
      EXPECT_TRUE(edge) << "raster row " << row;
    }
  }
}

TEST_F(RenderPixelTest, LevelMarkerTriangleAtTheRightEdge) {
  ASSERT_TRUE(host_->Paint());
  const Rgba level = Bytes(9234160);
  const int row = ctrl_->WorldToRow(0.8);
  EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.982), row), level));
  EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.975), row), level));
  // Outside the triangle's slanted edges.
  EXPECT_TRUE(IsBackground(ctrl_->WorldToColumn(0.967), ctrl_->WorldToRow(0.812)));
  EXPECT_TRUE(IsBackground(ctrl_->WorldToColumn(0.967), ctrl_->WorldToRow(0.788)));
}

TEST_F(RenderPixelTest, DelayMarkerBeyondTheRightEdgeShowsTheArrowWithoutLabel) {
  ctrl_->put_DelayPos(1.2);
  ASSERT_TRUE(host_->Paint());
  const Rgba delay = Bytes(9234160);
  const int row = ctrl_->WorldToRow(0.955);
  EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.96), row), delay));
  EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.99), row), delay));
  // The pointing tip: narrower near x = 1 than at its base.
  EXPECT_TRUE(IsBackground(ctrl_->WorldToColumn(0.995), ctrl_->WorldToRow(0.968)));
  // No flag at the middle any more.
  EXPECT_FALSE(Near(At(ctrl_->WorldToColumn(0.5), row), delay));
  EXPECT_FALSE(Near(At(ctrl_->WorldToColumn(0.5), ctrl_->WorldToRow(0.93)), delay));

  ctrl_->put_DelayPos(-0.5);
  ASSERT_TRUE(host_->Paint());
  EXPECT_TRUE(Near(At(ctrl_->WorldToColumn(0.04), row), delay));
  EXPECT_FALSE(Near(At(ctrl_->WorldToColumn(0.96), row), delay));
}

TEST_F(RenderPixelTest, ZeroLeftBorderPutsThePlotAtTheWindowEdge) {
  ASSERT_TRUE(host_->Paint());
  ctrl_->put_LeftBorder(0.0);
  ASSERT_TRUE(host_->Paint());
  // The scales wait for a size change, the projection does not.
  EXPECT_DOUBLE_EQ(ctrl_->PixelScaleX(), 400.0);
  EXPECT_EQ(ctrl_->ChannelMarker(0).Trace().GetPlotRect().x0, 0);
  ASSERT_TRUE(host_->Resize(700, 400));
  ASSERT_TRUE(host_->Paint());
  EXPECT_DOUBLE_EQ(ctrl_->PixelScaleX(), 500.0);
  EXPECT_EQ(ctrl_->ChannelMarker(0).Trace().GetPlotRect().x1, 500);
}

TEST_F(RenderPixelTest, NewFaceShowsOnlyAfterTheNextSizeChange) {
  ctrl_->SetTextFieldText(0, L"Частота 1 kHz");
  ctrl_->SetTextFieldX(0, 1.2);
  ctrl_->SetTextFieldY(0, 0.5);
  ctrl_->SetTextFieldTxtColor(0, 0xFFFFFF);
  ctrl_->SetTextFieldVisible(0, 1);
  ASSERT_TRUE(host_->Paint());
  const std::vector<uint8_t> arial = host_->Pixels();
  ctrl_->put_FontName(L"DejaVu Serif");
  ASSERT_TRUE(host_->Paint());
  EXPECT_EQ(host_->Pixels(), arial);  // same size: the old lists stay
  ASSERT_TRUE(host_->Resize(900, 600));
  ASSERT_TRUE(host_->Paint());
  EXPECT_EQ(ctrl_->Font().glyphHeight, 21);
  EXPECT_EQ(ctrl_->Font().glyphWidth, 15);
  ASSERT_TRUE(host_->Resize(600, 400));
  ASSERT_TRUE(host_->Paint());
  EXPECT_EQ(ctrl_->Font().glyphHeight, 14);
  EXPECT_NE(host_->Pixels(), arial);  // rebuilt with the new face
}

// A host whose context cannot be used.
class DeadContext : public wgl::GlHostContext {
public:
  bool makeCurrent() override {
    ++attempts;
    return false;
  }
  void doneCurrent() override {}
  void swapBuffers() override {}
  int attempts = 0;
};

TEST_F(RenderPixelTest, ContextThatCannotBeMadeCurrentIsReportedOnceAndStaysBlank) {
  DeadContext dead;
  EXPECT_EQ(ctrl_->OnPaint(&dead, 600, 400), com::S_OK);
  ASSERT_EQ(host_->messages.size(), 1u);
  EXPECT_EQ(host_->messages[0].text, L"Error! InitOpenOGL:Can't create context");
  EXPECT_EQ(host_->messages[0].style, kMessageOk);
  EXPECT_TRUE(ctrl_->GlInitialised());
  // The fonts are handed out even so; no retry and no further message.
  EXPECT_EQ(ctrl_->DelayMarker().Font(), &ctrl_->Font());
  EXPECT_EQ(ctrl_->OnPaint(&dead, 600, 400), com::S_OK);
  EXPECT_EQ(host_->messages.size(), 1u);
  EXPECT_EQ(dead.attempts, 1);
}

// Borders from a damaged bag that would put the window inside the plot area
// (the plot then spans far beyond the window in pixels) are read as the
// setters take them: negative means none.
TEST_F(RenderPixelTest, DamagedBagBordersKeepThePlotInsideTheWindow) {
  com::PropertyBag bag;
  bag.Write(L"LeftBorder", com::Variant(-0.4999999));
  bag.Write(L"RightBorder", com::Variant(-0.5));
  bag.Write(L"TopBorder", com::Variant(-1.02));
  bag.Write(L"BottomBorder", com::Variant(0.02));
  ASSERT_EQ(ctrl_->Load(bag), com::S_OK);
  EXPECT_EQ(ctrl_->get_LeftBorder(), 0.0);
  EXPECT_EQ(ctrl_->get_RightBorder(), 0.0);
  EXPECT_EQ(ctrl_->get_TopBorder(), 0.0);
  EXPECT_EQ(ctrl_->get_BottomBorder(), 0.02);
  ASSERT_EQ(ctrl_->OnCreate(), com::S_OK);
  ctrl_->SetChannelVisible(0, 1);
  ASSERT_TRUE(host_->Paint());
  const PlotRect& r = ctrl_->ChannelMarker(0).Trace().GetPlotRect();
  EXPECT_GE(r.x0, 0);
  EXPECT_LE(r.x1, 600);
  EXPECT_GE(r.y0, 0);
  EXPECT_LE(r.y1, 400);
  EXPECT_GT(ctrl_->Font().glyphHeight, 0);
  EXPECT_LT(ctrl_->Font().glyphHeight, 400);
}

// A border that is no number, or one wide enough to squeeze the plot to
// nothing, through a setter or a bag: the plot stays in the window with its
// graticule. Setters ignore what is no number; bags give it the default.
TEST_F(RenderPixelTest, NonFiniteAndHugeBordersLeaveAPlot) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  using Put = void (CPlotraCtrl::*)(double);
  using Get = double (CPlotraCtrl::*)();
  struct Border {
    const wchar_t* name;
    Put put;
    Get get;
    double fallback;
  };
  const Border borders[] = {{L"LeftBorder", &CPlotraCtrl::put_LeftBorder, &CPlotraCtrl::get_LeftBorder, 0.1},
                            {L"RightBorder", &CPlotraCtrl::put_RightBorder, &CPlotraCtrl::get_RightBorder, 0.4},
                            {L"TopBorder", &CPlotraCtrl::put_TopBorder, &CPlotraCtrl::get_TopBorder, 0.1},
                            {L"BottomBorder", &CPlotraCtrl::put_BottomBorder, &CPlotraCtrl::get_BottomBorder, 0.3}};
  auto plotShows = [this] {
    if (!host_->Paint()) return false;
    const PlotRect& r = ctrl_->ChannelMarker(0).Trace().GetPlotRect();
    if (!(r.x0 >= 0 && r.x1 <= 600 && r.y0 >= 0 && r.y1 <= 400 && r.x1 - r.x0 >= 20 && r.y1 - r.y0 >= 15))
      return false;
    // The graticule's frame on the plot's left edge (rows counted top-down).
    const int row = 400 - (r.y0 + r.y1) / 2;
    return Near(At(r.x0, row), Grid(), 3) || Near(At(r.x0 - 1, row), Grid(), 3) ||
           Near(At(r.x0 + 1, row), Grid(), 3);
  };
  for (double value : {nan, inf, -inf, 1e300, 1e9}) {
    SCOPED_TRACE(value);
    const bool finite = std::isfinite(value);
    Host(600, 400);
    for (const Border& b : borders) {
      (ctrl_->*b.put)(value);
      EXPECT_EQ((ctrl_->*b.get)(), finite ? (value > 0 ? 10.0 : 0.0) : b.fallback) << com::ToUtf8(b.name);
    }
    EXPECT_TRUE(plotShows()) << "through the setters";

    Host(600, 400);
    com::PropertyBag bag;
    for (const Border& b : borders) bag.Write(b.name, com::Variant(value));
    ASSERT_EQ(ctrl_->Load(bag), com::S_OK);
    for (const Border& b : borders)
      EXPECT_EQ((ctrl_->*b.get)(), finite ? (value > 0 ? 10.0 : 0.0) : b.fallback) << com::ToUtf8(b.name);
    ASSERT_EQ(ctrl_->OnCreate(), com::S_OK);
    EXPECT_TRUE(plotShows()) << "from a bag";
  }
}

// A window created anew comes with a new context, whose matrices know nothing
// of the world projection: the first paint there sets it up again.
TEST_F(RenderPixelTest, ANewWindowAndContextGetTheWorldProjectionAgain) {
  ASSERT_TRUE(host_->Paint());
  host_->Detach();
  std::unique_ptr<OffscreenHost> second;
  ASSERT_EQ(OffscreenHost::Create(600, 400, &second), wgl::ContextStatus::Ok);
  ASSERT_TRUE(second->Attach(static_cast<IPlotraView*>(ctrl_)));
  ASSERT_TRUE(second->Paint());
  host_ = std::move(second);
  EXPECT_TRUE(Near(At(40, 200), Grid())) << int(At(40, 200).r);
  EXPECT_TRUE(IsBackground(36, 200));
  EXPECT_TRUE(Near(At(300, 28), Grid()));
  const PlotRect& r = ctrl_->ChannelMarker(0).Trace().GetPlotRect();
  EXPECT_EQ(r.x0, 40);
  EXPECT_EQ(r.x1, 440);
  EXPECT_EQ(r.y0, 85);
  EXPECT_EQ(r.y1, 371);
}

}  // namespace
}  // namespace plotra::testing
