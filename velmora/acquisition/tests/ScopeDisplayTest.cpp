// The display set up at start, and its reactions to the panel: channel
// visibility, positions and persistence.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "acquisition/AfterglowTable.h"
#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/DisplayTextFields.h"

namespace velmora {
namespace {

using ScopeDisplayTest = DisplayFixture;

// Start-up must lay out borders, channels and text fields by fixed index, since later code
// addresses the fields by number.
TEST_F(ScopeDisplayTest, SetUpGivesBordersChannelsAndTheTwentyOneFields) {
  StartUp();
  // The borders are compared as floats widened to double: 0.1f differs from 0.1 by about 1.5e-9,
  // more than EXPECT_DOUBLE_EQ tolerates.
  EXPECT_DOUBLE_EQ(display_.get_TopBorder(), 0.1f);
  EXPECT_DOUBLE_EQ(display_.get_LeftBorder(), 0.1f);
  EXPECT_DOUBLE_EQ(display_.get_RightBorder(), 0.3f);
  EXPECT_DOUBLE_EQ(display_.get_BottomBorder(), 0.2f);
  ASSERT_EQ(display_.get_ChannelCount(), 3);
  const wchar_t* labels[] = {L"M", L"1", L"2"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(display_.GetChannelColor(k), colours_.ChannelColour(k));
    EXPECT_EQ(display_.channels[k].textColor, 0u);
    EXPECT_EQ(display_.GetChannelLabel(k), labels[k]);
  }
  ASSERT_EQ(display_.get_NumFields(), 22);

  const double right = 0.3f, top = 0.1f, bottom = 0.2f;
  const plotra::OLE_COLOR ch1 = plotra::MakeOleColor(240, 230, 140);
  const plotra::OLE_COLOR white = plotra::MakeOleColor(255, 255, 255);
  // Fifteen rows in one column at x = 1.15, the middle of the right border. Each row is 1/15 high
  // with its text at the row's centre, from 29/30 for the first down to 1/30 for the last.
  for (int i = 0; i < 15; ++i) {
    EXPECT_DOUBLE_EQ(display_.GetTextFieldX(i), right * 0.5 + 1) << i;
    EXPECT_DOUBLE_EQ(display_.GetTextFieldY(i), 29.0 / 30.0 - i / 15.0) << i;
    EXPECT_EQ(display_.GetTextFieldAlign(i), 3) << i;
    EXPECT_EQ(display_.GetTextFieldVisible(i), 1) << i;
    EXPECT_EQ(display_.GetTextFieldTextColor(i), ch1) << i;
  }
  // Captions stand outside the 0..1 plot area: y = -0.05 and -0.12 fall in the bottom border, 1.05
  // in the top one. The trigger text joins two settings, 3 divisions × 200 мВ = 600 мВ.
  const struct {
    int field;
    double x, y;
    plotra::OLE_COLOR colour;
    const char* text;
  } captions[] = {
      {15, 0.0, bottom * -0.25, ch1, "К1  200 мВ"},
      {16, 0.4, bottom * -0.25, plotra::MakeOleColor(135, 206, 250), "К2  200 мВ"},
      {17, 0.9, bottom * -0.25, white, "Гор: 250 мкс"},
      {18, 0.6, top * 0.5 + 1, ch1, "Триг: К1 600 мВ (3.00дел)"},
      {19, 0.0, top * 0.5 + 1, white, "Поз: 0.00 мкс (0.00 дел)"},
      {20, 0.0, bottom * -3 / 5, white, " "},  // no position message before a user's turn
  };
  for (const auto& c : captions) {
    EXPECT_DOUBLE_EQ(display_.GetTextFieldX(c.field), c.x) << c.field;
    EXPECT_DOUBLE_EQ(display_.GetTextFieldY(c.field), c.y) << c.field;
    EXPECT_EQ(display_.GetTextFieldAlign(c.field), 2) << c.field;
    EXPECT_EQ(display_.GetTextFieldVisible(c.field), 1) << c.field;
    EXPECT_EQ(Text(c.field), c.text) << c.field;
  }
  // The waiting indication: in the middle, centred, hidden until a sweep waits.
  EXPECT_EQ(Text(21), "Ожидание запуска");
  EXPECT_DOUBLE_EQ(display_.GetTextFieldX(21), 0.5);
  EXPECT_DOUBLE_EQ(display_.GetTextFieldY(21), 0.5);
  EXPECT_EQ(display_.GetTextFieldAlign(21), 3);
  EXPECT_EQ(display_.GetTextFieldVisible(21), 0);
  EXPECT_EQ(display_.GetTextFieldTextColor(17), white);
  EXPECT_EQ(display_.GetTextFieldTextColor(16), plotra::MakeOleColor(135, 206, 250));
  EXPECT_EQ(measure_.labels, 1);
  EXPECT_EQ(measure_.refreshes, 1);
  // The saved cursors are put back on the display.
  EXPECT_DOUBLE_EQ(display_.get_MarkerX1Pos(), 0.3f / 10.0 + 0.5);
  // Cursors are kept in divisions from the screen centre, ten to the screen: -0.1 lands at 0.49.
  EXPECT_DOUBLE_EQ(display_.get_MarkerY2Pos(), -0.1f / 10.0 + 0.5);
}

// Field 20 gets a single space while the measurement rows stay empty, and it already has its
// caption colour.
TEST_F(ScopeDisplayTest, SetUpBeforeAnyPositionLeavesTheMessageBlank) {
  scope_.SetUp(1, nullptr);
  EXPECT_EQ(Text(20), " ");
  EXPECT_EQ(Text(0), "");
  EXPECT_EQ(display_.GetTextFieldTextColor(20), colours_.CaptionColour());
}

// Only mode 2 shows the X markers and only mode 3 the Y markers. All cases run on one display, so
// each step also proves that the markers of the mode before are switched off again.
TEST_F(ScopeDisplayTest, CursorMarkersFollowTheMeasurementMode) {
  const struct {
    int mode, x, y;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 1}, {7, 0, 0}};
  for (const auto& c : cases) {
    scope_.SetUp(c.mode, nullptr);
    EXPECT_EQ(display_.get_VisibleMarkerX(), c.x) << c.mode;
    EXPECT_EQ(display_.get_VisibleMarkerY(), c.y) << c.mode;
  }
}

TEST_F(ScopeDisplayTest, HidingAChannelHidesTraceAndCaptionWhileMathGoesOn) {
  StartUp();
  CDeviceInfo device;
  ITickHooks hooks;
  CAcquisitionCycle cycle(settings_, geometry_, buffers_, flags_, device, seconds_, display_, hooks);
  // Four points in the frame and on the screen, with the window at 0, let the whole buffers be
  // handed over unshifted.
  geometry_.interpFrameLength = geometry_.screenPoints = 4;
  geometry_.windowStart = 0;
  display_.put_NumPoints(4);
  buffers_.display[kChannel1] = {0.1, 0.2, 0.3, 0.4};
  buffers_.display[kChannel2] = {0.01, 0.02, 0.03, 0.04};
  buffers_.display[kMathChannel].assign(4, 0.0);
  scope_.ShowChannel(kMathChannel, true);

  const int refreshes = display_.refreshes;
  scope_.ShowChannel(kChannel2, false);
  EXPECT_EQ(display_.GetChannelVisible(kChannel2), 0);
  EXPECT_EQ(display_.GetTextFieldVisible(16), 0);
  EXPECT_EQ(display_.GetTextFieldVisible(15), 1);
  EXPECT_EQ(display_.refreshes, refreshes + 1);

  // ComputeMath must come before FeedDisplay, which hands over what the buffers hold at that
  // moment.
  cycle.ComputeMath();
  cycle.FeedDisplay();
  // The hidden channel gets no frame, yet its samples still enter the sum: 0.1 + 0.01 = 0.11 at
  // the first point.
  EXPECT_EQ(display_.channels[kChannel2].frames, 0);
  EXPECT_EQ(display_.channels[kChannel1].frames, 1);
  const auto& math = display_.channels[kMathChannel].lastFrame;
  ASSERT_EQ(math.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(math[i], 0.11 * (i + 1)) << i;

  scope_.ShowChannel(kChannel2, true);
  EXPECT_EQ(display_.GetChannelVisible(kChannel2), 1);
  EXPECT_EQ(display_.GetTextFieldVisible(16), 1);
  // The math channel has no scale caption of its own; hidden, it is still
  // computed, only no longer handed over.
  scope_.ShowChannel(kMathChannel, false);
  EXPECT_EQ(display_.GetTextFieldVisible(15), 1);
  EXPECT_EQ(display_.GetTextFieldVisible(16), 1);
  EXPECT_EQ(display_.GetChannelVisible(kMathChannel), 0);
  settings_.mathOperation = MathDiff21;
  cycle.ComputeMath();
  cycle.FeedDisplay();
  // Channel 2 minus channel 1 gives -0.36 in the buffer, while the frame count below stays at 1
  // because the trace is hidden.
  EXPECT_DOUBLE_EQ(buffers_.display[kMathChannel][3], 0.04 - 0.4);
  EXPECT_EQ(display_.channels[kMathChannel].frames, 1);
}

TEST_F(ScopeDisplayTest, PositionMovesTheTraceAndTheLevelMarkerOfItsSource) {
  StartUp();
  const int resets = display_.afterGlowResets;
  settings_.position[kChannel1] = 1.5f;
  scope_.ApplyChannelPosition(kChannel1);
  EXPECT_DOUBLE_EQ(display_.GetChannelPos(kChannel1), 0.65);
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), (1.5 + 3.0) / 10 + 0.5);
  EXPECT_EQ(Text(20), "1 верт.поз.1.50 дел");
  // Old traces were drawn at the old position, so the afterglow is cleared once per move.
  EXPECT_EQ(display_.afterGlowResets, resets + 1);

  settings_.position[kChannel2] = 0.0f;
  scope_.ApplyChannelPosition(kChannel2);
  EXPECT_DOUBLE_EQ(display_.GetChannelPos(kChannel2), 0.5);
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), 0.95);  // not the source
}

// Choices 0 to 3 vary only the number of graphs. 4 and 5 keep ten graphs and change the style.
// Anything outside falls back to a single graph with style 0.
TEST(AfterglowTable, GraphsAndStyleByChoice) {
  const struct {
    int choice, graphs, style;
  } cases[] = {{0, 1, 0}, {1, 10, 0}, {2, 20, 0}, {3, 50, 0},
               {4, 10, 1}, {5, 10, 2}, {6, 1, 0}, {-1, 1, 0}};
  for (const auto& c : cases) {
    const Afterglow g = AfterglowFor(c.choice);
    EXPECT_EQ(g.graphs, c.graphs) << c.choice;
    EXPECT_EQ(g.style, c.style) << c.choice;
  }
}

// The chosen count is kept in the geometry apart from what the display shows, which lets roll mode
// override it for a while.
TEST_F(ScopeDisplayTest, PersistenceSetsTheDisplayExceptGraphsInRollMode) {
  scope_.ApplyPersistence(Persistence5s);
  EXPECT_EQ(geometry_.glowGraphs, 50);
  EXPECT_EQ(display_.get_AfterGlowGraphs(), 50);
  EXPECT_EQ(display_.get_AfterGlowStyle(), 0);
  scope_.ApplyPersistence(PersistenceDigital);
  EXPECT_EQ(display_.get_AfterGlowStyle(), 2);
  // Roll mode shows one graph; leaving it brings the chosen count back.
  settings_.secondsPerDiv = 1.0f;
  // Roll mode must be evaluated before the persistence choice, since the flag it sets decides
  // whether the new count reaches the display.
  sweep_.EvaluateRollMode();
  scope_.ApplyPersistence(Persistence2s);
  EXPECT_EQ(display_.get_AfterGlowGraphs(), 1);
  settings_.secondsPerDiv = 0.05f;
  sweep_.EvaluateRollMode();
  // The 20 was chosen while rolling and shows only now.
  EXPECT_EQ(display_.get_AfterGlowGraphs(), 20);
}

}  // namespace
}  // namespace velmora
