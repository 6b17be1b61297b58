// The grid graph model: the axis mapping, zoom, readouts, the state block and
// the modeless-window service its dialog needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/CDialog.h"
#include "ui/CGridgl.h"
#include "ui/HeadlessUi.h"

using namespace ui;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A graph of n points over 0..n×step, with the spectrum window's formats.
std::unique_ptr<CGridgl> MakeGraph(int n, double step) {
  // Point k lies at k × step, and the axis ends one step past the last point. MakeGraph(100, 10.0)
  // puts point 37 at 370 on an axis of 0 to 1000.
  auto g = std::make_unique<CGridgl>();
  g->SetPointCount(n);
  g->SetVisiblePointCount(n);
  g->SetAxisRange(0.0, n * step);
  g->SetVisibleRange(0.0, n * step);
  g->SetFrequencyFormat("Частота %8.1fГц");
  g->SetLevelFormat("Канал1 уровень(СКЗ) %5.1fмВ");
  g->SetLevelUnit("мВ");
  g->SetFrequencyUnit("Гц");
  return g;
}

uint32_t WordAt(const CGridgl::StateBlock& b, size_t off) {
  uint32_t v = 0;
  // Joins the bytes lowest first, so the result does not depend on the byte order of the machine
  // running the test.
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(b[off + static_cast<size_t>(i)]) << (8 * i);
  return v;
}

} // namespace

TEST(Grid, PointsLieAtTheirBinsAndTheReadoutTakesTheNearest) {
  auto g = MakeGraph(100, 10.0);
  std::vector<float> v(100, 0.0f);
  v[37] = 707.1f;
  ASSERT_EQ(g->PutPoints(v.data()), 1);
  EXPECT_DOUBLE_EQ(g->PointX(37), 370.0);
  // The frequency shown is the asked position, while the level is that of the nearest point: 368
  // is closest to point 37 at 370. At 380 the nearest is point 38, which is zero.
  EXPECT_EQ(g->ReadoutAt(368.0), "Частота    368.0Гц   Канал1 уровень(СКЗ) 707.1мВ");
  EXPECT_EQ(g->ReadoutAt(380.0), "Частота    380.0Гц   Канал1 уровень(СКЗ)   0.0мВ");
  g->SetDecibelScale(true);
  g->SetDecibelUnit("дБ");
  // 20 × log10(707.1) is 56.99, shown as 57.0, so 0 dB stands for a level of 1.
  EXPECT_EQ(g->ReadoutAt(370.0), "Частота    370.0Гц   Канал1 уровень(СКЗ)  57.0дБ");
  // Zero is shown at the floor, not as minus infinity.
  EXPECT_DOUBLE_EQ(g->ShownLevel(0.0), CGridgl::kDecibelFloor);
}

TEST(Grid, AFormatWithAnythingButOneRealConversionIsShownAsText) {
  auto g = MakeGraph(10, 1.0);
  // None of these may be used as a format for one double: "%s" and "%n" would take the number for
  // a pointer, and "%d" for an integer. The text is shown as it stands with the value after it.
  for (const char* bad : {"%s Гц", "%n%8.1f", "%8.1f %8.1f", "%d", "%", "%999999.1f"}) {
    g->SetFrequencyFormat(bad);
    const std::string r = g->ReadoutAt(2.0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.rfind(std::string(bad) + "2.0", 0), 0u) << bad << " -> " << r;
  }
  // "%%" prints a percent sign and takes no argument, so it may stand beside the one real
  // conversion. The width of 5 pads "2.00" with a space.
  g->SetFrequencyFormat("%5.2f%%");
  EXPECT_EQ(g->ReadoutAt(2.0).substr(0, 6), " 2.00%");
}

TEST(Grid, LevelAxisFollowsTheVisibleCurveWithTheSmallestSpan) {
  auto g = MakeGraph(8, 1.0);
  std::vector<float> v = {0, 1, 2, 3, 40, 5, 6, 7};
  g->PutPoints(v.data());
  // The highest visible value of 40 gives a top of 50. With only 5, 6 and 7 in view the top falls
  // to 10.
  EXPECT_EQ(g->LevelRange(), std::make_pair(0.0, 50.0));
  g->SetVisibleRange(5.0, 8.0); // the 40 at x = 4 is out of view
  EXPECT_EQ(g->LevelRange(), std::make_pair(0.0, 10.0));
  std::vector<float> zeros(8, 0.0f);
  g->PutPoints(zeros.data());
  // An all-zero curve must still get a span above zero, or scaling a level by it would divide by
  // zero.
  EXPECT_GT(g->LevelRange().second, 0.0);
}

TEST(Grid, ZoomStaysInsideTheAxisAndDoubleClickRestores) {
  auto g = MakeGraph(1000, 1.0);
  // The factor multiplies the visible width: 1000 × 0.5 is 500, which around 500 gives 250 to 750.
  g->ZoomAround(500.0, 0.5);
  EXPECT_DOUBLE_EQ(g->VisibleMin(), 250.0);
  EXPECT_DOUBLE_EQ(g->VisibleMax(), 750.0);
  g->ZoomAround(740.0, 1e-9); // never narrower than four bins
  EXPECT_NEAR(g->VisibleMax() - g->VisibleMin(), 4.0, 1e-9);
  // A huge factor is limited to the whole axis instead of showing empty space beyond it.
  g->ZoomAround(0.0, 1e9);
  EXPECT_DOUBLE_EQ(g->VisibleMin(), 0.0);
  EXPECT_DOUBLE_EQ(g->VisibleMax(), 1000.0);
  // A tenth of 1000 is a window 100 wide, which this close to the right end must not run past the
  // axis.
  g->ZoomAround(990.0, 0.1);
  EXPECT_LE(g->VisibleMax(), 1000.0);
  g->RestoreFullRange();
  EXPECT_EQ(std::make_pair(g->VisibleMin(), g->VisibleMax()), std::make_pair(0.0, 1000.0));
  // A range of zero width is refused.
  EXPECT_FALSE(g->SetVisibleRange(5.0, 5.0));
}

TEST(Grid, PeakIsInterpolatedBetweenBins) {
  // A Hann-weighted sine between bins 20 and 21: the log-parabola lands within
  // a tenth of a bin of the true position.
  const int n = 512, d = 1024;
  // The sine makes this many cycles in n samples, while the transform has d = 2n bins, so its peak
  // lies at cycles × d / n. For 40.3 that is 80.6, well inside the 256 bins computed.
  for (double cycles : {40.3, 40.5, 40.75}) {
    std::vector<float> mag(static_cast<size_t>(n / 2), 0.0f);
    for (int k = 0; k < n / 2; ++k) {
      // A direct Fourier sum of length d over n samples. The other d - n samples count as zeros
      // and add nothing, so the loop stops at n.
      double re = 0, im = 0;
      for (int t = 0; t < n; ++t) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * t / (n - 1));
        const double x = w * std::sin(2 * kPi * cycles * t / n);
        re += x * std::cos(2 * kPi * k * t / d);
        im -= x * std::sin(2 * kPi * k * t / d);
      }
      mag[static_cast<size_t>(k)] = static_cast<float>(std::hypot(re, im));
    }
    auto g = MakeGraph(n / 2, 1.0); // x in bins of d
    g->PutPoints(mag.data());
    auto p = g->FindPeak();
    ASSERT_TRUE(p);
    // The nearest whole bin to 80.6 is 81, which is 0.4 off, so a tolerance of 0.1 passes only if
    // the peak is interpolated.
    EXPECT_NEAR(p->x, cycles * d / n, 0.1) << cycles;
  }
  auto flat = MakeGraph(16, 1.0);
  EXPECT_FALSE(flat->FindPeak()); // nothing above zero
}

TEST(Grid, APeakIsAComponentNotTheEdgeOfAZoomedSlope) {
  // A large line at bin 5 falling off to the right, and a small one at bin 40.
  std::vector<float> v(64);
  // Point 5 is 1000 and the values fall off on both sides. Point 40 would be 1000 / 36, about 28,
  // and is raised to 200 to stand out from its neighbours.
  for (int i = 0; i < 64; ++i)
    v[static_cast<size_t>(i)] = static_cast<float>(1000.0 / (1 + std::abs(i - 5)));
  v[40] = 200.0f;
  auto g = MakeGraph(64, 1.0);
  g->PutPoints(v.data());
  ASSERT_TRUE(g->FindPeak());
  EXPECT_NEAR(g->FindPeak()->x, 5.0, 0.5);
  // Zoomed onto the slope alone: its highest visible point is no component.
  ASSERT_TRUE(g->SetVisibleRange(10.0, 30.0));
  // The highest visible point is x = 10 with 1000 / 6, about 167, but its hidden neighbour at 9 is
  // 200, so the curve is still falling there.
  EXPECT_FALSE(g->FindPeak());
  // Zoomed onto the slope and the small line: the line, however high the
  // slope's start.
  ASSERT_TRUE(g->SetVisibleRange(8.0, 50.0));
  ASSERT_TRUE(g->FindPeak());
  // The slope enters the view at x = 8 with 1000 / 4 = 250, above the 200 of the line, so simply
  // taking the highest point would give 8.
  EXPECT_NEAR(g->FindPeak()->x, 40.0, 0.5);
}

TEST(Grid, StateBlockRoundTripsAndMarksNoPointer) {
  auto g = MakeGraph(513, 2.5);
  g->SetVisibleRange(100.0, 300.0);
  g->SetColour(CGridgl::kColourCurve, 0x0000FFFF);
  g->SetAveragedFrames(16);
  g->SetPeakReadout(true);
  g->SetPointer(40, 50);
  CGridgl::StateBlock block{};
  ASSERT_EQ(g->ReadState(block), 1);
  // The positions a settings file keeps hold what is worth keeping.
  EXPECT_EQ(WordAt(block, 0x0004), 513u);
  // The curve's colour is the 32-bit word at 0x0024 + 8 = 0x002C.
  EXPECT_EQ(WordAt(block, 0x0024 + 8), 0x0000FFFFu);
  EXPECT_EQ(WordAt(block, 0xCF30), 40u);
  // Built from a bare character pointer, so this also needs a NUL after the text in the block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 0x0FC8)), "Гц");
  EXPECT_EQ(WordAt(block, 0xD2F4), 16u);

  // A new graph with none of these settings, so the values checked below have to come from the
  // block.
  CGridgl other;
  ASSERT_EQ(other.RestoreState(block), 1);
  EXPECT_EQ(other.PointCount(), 513);
  EXPECT_DOUBLE_EQ(other.VisibleMin(), 100.0);
  EXPECT_DOUBLE_EQ(other.VisibleMax(), 300.0);
  EXPECT_DOUBLE_EQ(other.AxisMax(), 513 * 2.5);
  EXPECT_EQ(other.GetColour(CGridgl::kColourCurve), 0x0000FFFFu);
  EXPECT_EQ(other.LevelFormat(), "Канал1 уровень(СКЗ) %5.1fмВ");
  EXPECT_EQ(other.AveragedFrames(), 16);
  EXPECT_TRUE(other.PeakReadout());
  EXPECT_TRUE(other.HasPointer());
  // Writes the bytes FF FF 00 00, the word 65535, to both coordinates, which restores as no
  // pointer.
  for (size_t off : {size_t{0xCF30}, size_t{0xCF34}}) {
    block[off] = 0xFF, block[off + 1] = 0xFF, block[off + 2] = 0, block[off + 3] = 0;
  }
  ASSERT_EQ(other.RestoreState(block), 1);
  EXPECT_FALSE(other.HasPointer());
}

TEST(Grid, ABlockOfAnotherLayoutOrWithUnusableNumbersChangesNothing) {
  auto g = MakeGraph(100, 1.0);
  CGridgl::StateBlock good{};
  g->ReadState(good);
  CGridgl::StateBlock zero{}; // what a settings file holds for a graph never shown
  // Changes one field in a copy of a valid block, so a refusal can come only from that field. The
  // copy is not bounds-checked: the offset plus the number of bytes must stay inside the block.
  auto corrupt = [&](size_t off, std::vector<uint8_t> bytes) {
    CGridgl::StateBlock b = good;
    std::memcpy(b.data() + off, bytes.data(), bytes.size());
    return b;
  };
  const double nan = std::nan("");
  std::vector<uint8_t> nanBytes(8);
  std::memcpy(nanBytes.data(), &nan, 8);
  // The numbers are stored lowest byte first: FF FF FF 7F is 0x7FFFFFFF. A double ending in F0 7F
  // with zeros before it has a full exponent and no fraction, which is infinity.
  const std::vector<CGridgl::StateBlock> bad = {
      zero,
      corrupt(0x0004, {0xFF, 0xFF, 0xFF, 0x7F}), // 2^31 − 1 points
      corrupt(0x0F80, nanBytes),                 // axis maximum
      corrupt(0x0F88, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}), // visible minimum infinite
      corrupt(0xD2F4, {5, 0, 0, 0}),             // 5 averaged frames
  };
  CGridgl target;
  // Seven points mark the target's old state. The count of 100 in the good block would show up if
  // a refused block were applied in part.
  target.SetPointCount(7);
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(target.RestoreState(bad[i]), 0) << i;
    EXPECT_EQ(target.PointCount(), 7) << i;
  }
  // A text without its NUL is cut at its 200 bytes.
  CGridgl::StateBlock unterminated = good;
  // Fills the whole field of the frequency unit, so only its length can stop the read from running
  // on into the next field.
  std::memset(unterminated.data() + 0x0FC8, 'x', 200);
  ASSERT_EQ(target.RestoreState(unterminated), 1);
  EXPECT_EQ(target.FrequencyUnit(), std::string(200, 'x'));
}

TEST(Grid, DispatchNumbersReachTheModel) {
  CGridgl g;
  EXPECT_EQ(g.SetProperty(CGridgl::kPropPointCount, int64_t{4}), DispStatus::Ok);
  EXPECT_EQ(g.SetProperty(CGridgl::kPropAxisMax, 40.0), DispStatus::Ok);
  EXPECT_EQ(g.SetProperty(CGridgl::kPropFrequencyUnit, std::string("кГц")), DispStatus::Ok);
  EXPECT_EQ(g.SetProperty(CGridgl::kPropAutoLevel, int64_t{0}), DispStatus::Ok);
  EXPECT_EQ(g.Switch(CGridgl::kPropAutoLevel), 0);
  // Of the frame counts tried in these tests 4, 16 and 64 are taken, while 3, 5 and 63 are
  // refused.
  EXPECT_EQ(g.SetProperty(CGridgl::kPropAveragedFrames, int64_t{3}), DispStatus::BadArgument);
  const float pts[4] = {1, 2, 3, 4};
  DispValue r;
  // The array travels as its address in an integer, without a length. The point count set to 4
  // above has to match the four floats there.
  EXPECT_EQ(g.Invoke(CGridgl::kMethodPutPoints,
                     {static_cast<int64_t>(reinterpret_cast<intptr_t>(pts))}, &r),
            DispStatus::Ok);
  EXPECT_EQ(g.Points()[3], 4.0f);
  // A null address is refused instead of being read.
  EXPECT_EQ(g.Invoke(CGridgl::kMethodPutPoints, {int64_t{0}}, &r), DispStatus::BadArgument);
  EXPECT_EQ(g.Invoke(CGridgl::kMethodFrequencyFormat, {std::string("%8.1fкГц")}, nullptr),
            DispStatus::Ok);
  EXPECT_EQ(g.FrequencyFormat(), "%8.1fкГц");
  EXPECT_EQ(g.Invoke(99, {}, nullptr), DispStatus::UnknownMember);
  DispValue unit;
  ASSERT_EQ(g.GetProperty(CGridgl::kPropFrequencyUnit, unit), DispStatus::Ok);
  // std::get throws if the value holds another type, so this checks the type as well as the text.
  EXPECT_EQ(std::get<std::string>(unit), "кГц");
}

TEST(Grid, UserOptionsRaiseTheirHandlerProgramOnesDoNot) {
  CGridgl g;
  int raised = 0;
  g.SetOnOptionsChanged([&] { ++raised; });
  g.SetAveragedFrames(4);
  g.SetDecibelScale(true);
  EXPECT_EQ(raised, 0);
  g.UserSetAveragedFrames(64);
  g.UserSetAveragedFrames(63); // refused: nothing to restart
  g.UserSetPeakReadout(true);
  // The two are the accepted 64 and the peak readout. The refused 63 raises nothing.
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(g.AveragedFrames(), 64);
}

namespace {
struct Tool : CDialog {
  using CDialog::CDialog;
  // Destroying the window here, while the object is still a Tool, lets virtual calls reach its
  // overrides. In a base destructor they no longer would.
  ~Tool() override { DestroyWindow(); }
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  int inits = 0;
};
} // namespace

TEST(HeadlessModeless, CreatedOnceHiddenUntilShownAndForgottenWhenDestroyed) {
  // Declared first and so destroyed last, after the windows that are registered with it.
  HeadlessUi ui;
  CDialog owner;
  auto tool = std::make_unique<Tool>();
  ASSERT_TRUE(tool->CreateModeless(&owner));
  EXPECT_FALSE(tool->CreateModeless(&owner)); // created once
  EXPECT_EQ(tool->inits, 1);
  EXPECT_TRUE(tool->IsCreated());
  EXPECT_FALSE(tool->IsWindowVisible());
  ASSERT_EQ(ui.ModelessWindows().size(), 1u);
  EXPECT_EQ(ui.ModelessOwner(*tool), &owner);
  // The destructor removes the window from the back end's list, which would otherwise keep a
  // dangling pointer.
  tool.reset();
  EXPECT_TRUE(ui.ModelessWindows().empty());
}

TEST(HeadlessModeless, WithoutABackEndNothingIsCreated) {
  Tool tool;
  // Creation fails before OnInitDialog is called, so the dialog is not left half set up.
  EXPECT_FALSE(tool.CreateModeless(nullptr));
  EXPECT_FALSE(tool.IsCreated());
  EXPECT_EQ(tool.inits, 0);
}
