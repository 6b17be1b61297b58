// Marker placement, roll mode and the fast-sweep latch as the time base moves.
#include "acquisition/SweepControl.h"

#include <gtest/gtest.h>

#include "acquisition/ScopeConstants.h"
#include "support/RecordingPlotra.h"

namespace velmora {
namespace {

// One placement of the trigger level marker: the inputs in divisions and the expected height as a
// fraction of the screen.
struct LevelCase {
  int source;
  float position1, position2, level;
  int inverted1, inverted2;
  double expected;
};

// The marker sits at (position ± level) / 10 + 0.5, with minus for an inverted source. The first
// case gives 5.5 / 10 + 0.5 = 1.05, above the screen and not clamped.
TEST(LevelMarker, FollowsSourcePositionLevelAndInversion) {
  const LevelCase cases[] = {
      {0, 2.5f, -2.5f, 3.0f, 0, 0, 1.05},   // defaults: 2.5 + 3 divisions
      {1, 2.5f, -2.5f, 3.0f, 0, 0, 0.55},   // channel 2 at −2.5
      {0, 2.5f, -2.5f, 3.0f, 1, 0, 0.45},   // inverted source: position − level
      {1, 0.0f, 1.0f, -2.0f, 0, 1, 0.80},   // inverted channel 2: 1 + 2
  };
  for (const auto& c : cases) {
    ScopeSettings s;
    s.triggerSource = c.source;
    s.position[1] = c.position1;
    s.position[2] = c.position2;
    s.triggerLevel = c.level;
    s.inverted[1] = c.inverted1;
    s.inverted[2] = c.inverted2;
    ASSERT_TRUE(LevelMarkerFraction(s).has_value());
    EXPECT_NEAR(*LevelMarkerFraction(s), c.expected, 1e-6) << c.source << " " << c.level;
  }
  ScopeSettings none;
  // A source that is neither channel has no trace to follow, so the result is empty.
  none.triggerSource = 2;
  EXPECT_FALSE(LevelMarkerFraction(none).has_value());
}

// Holds a sweep control with its panel windows and a recording display. The windows are reached
// through pointers in controls_, so they live as members beside it.
class SweepControlTest : public ::testing::Test {
 protected:
  // With an empty colouring function the windows are enabled and disabled directly.
  SweepControlTest() : sweep_(settings_, geometry_, flags_, display_, {}) {
    for (auto& c : roll_) controls_.rollDisabled.push_back(&c);
    controls_.acquisitionModeList = &modeList_;
    controls_.acquisitionModeCaption = &modeCaption_;
    controls_.averagesList = &averagesList_;
    controls_.averagesCaption = &averagesCaption_;
    sweep_.SetControls(controls_);
    geometry_.glowGraphs = 20;
    display_.put_NumFields(22);
  }

  // The time-base handler's part: new value, roll mode, fast sweep.
  void Timebase(float secondsPerDiv) {
    // The new value must be stored first, as both evaluations read it from the settings.
    settings_.secondsPerDiv = secondsPerDiv;
    sweep_.EvaluateRollMode();
    sweep_.EvaluateFastSweep();
  }
  // Not the mere opposite of RollControlsDisabled: if only some windows had switched, both would
  // return false.
  bool RollControlsEnabled() const {
    for (const auto& c : roll_)
      if (!c.IsWindowEnabled()) return false;
    return true;
  }
  bool RollControlsDisabled() const {
    for (const auto& c : roll_)
      if (c.IsWindowEnabled()) return false;
    return true;
  }

  ScopeSettings settings_;
  SweepGeometry geometry_;
  RunFlags flags_;
  testing::RecordingPlotra display_;
  ui::CWnd roll_[12];
  ui::CWnd modeList_, modeCaption_, averagesList_, averagesCaption_;
  CSweepControl::Controls controls_;
  CSweepControl sweep_;
};

// Walks the time base into roll mode and out again. Entering disables the twelve controls, limits
// the display to one graph and hides the delay and trigger markers with their captions. Leaving
// must undo all of it.
TEST_F(SweepControlTest, OneSecondPerDivEntersRollModeAndFiftyMillisecondsLeavesIt) {
  PresetTimebaseLatches(flags_, 0.00025f);  // start-up at 250 µs: roll preset on
  Timebase(0.00025f);
  EXPECT_FALSE(flags_.rollMode);
  EXPECT_TRUE(RollControlsEnabled());
  EXPECT_EQ(display_.get_AfterGlowGraphs(), 20);

  Timebase(1.0f);
  EXPECT_TRUE(flags_.rollMode);
  EXPECT_TRUE(RollControlsDisabled());
  EXPECT_EQ(display_.get_AfterGlowGraphs(), 1);
  EXPECT_EQ(display_.get_VisibleDelay(), 0);
  EXPECT_EQ(display_.get_VisibleSynchLevel(), 0);
  EXPECT_EQ(display_.GetTextFieldVisible(kDelayCaptionField), 0);
  EXPECT_EQ(display_.GetTextFieldVisible(kTriggerCaptionField), 0);

  Timebase(0.1f);  // exactly one second per screen: still rolling
  EXPECT_TRUE(flags_.rollMode);
  EXPECT_TRUE(RollControlsDisabled());

  // Counted from here, the whole return to normal sweep may cost just one refresh.
  const int refreshes = display_.refreshes;
  Timebase(0.05f);
  EXPECT_FALSE(flags_.rollMode);
  EXPECT_TRUE(RollControlsEnabled());
  EXPECT_EQ(display_.get_AfterGlowGraphs(), 20);
  EXPECT_EQ(display_.get_VisibleDelay(), 1);
  EXPECT_EQ(display_.get_VisibleSynchLevel(), 1);
  EXPECT_EQ(display_.GetTextFieldVisible(kDelayCaptionField), 1);
  EXPECT_EQ(display_.refreshes, refreshes + 1);
}

// The averages list depends on two conditions, a sweep that is not fast and the Average mode,
// while the mode list depends on the first alone.
TEST_F(SweepControlTest, FastSweepTakesAcquisitionModeAndAveragesAway) {
  PresetTimebaseLatches(flags_, 0.00025f);  // latch preset on, so 250 µs enables
  settings_.acquisitionMode = AcquirePeakDetect;
  Timebase(0.00025f);
  EXPECT_TRUE(modeList_.IsWindowEnabled());
  EXPECT_FALSE(flags_.fastSweep);

  Timebase(1e-5f);
  EXPECT_TRUE(flags_.fastSweep);
  EXPECT_FALSE(modeList_.IsWindowEnabled());
  EXPECT_FALSE(modeCaption_.IsWindowEnabled());
  EXPECT_FALSE(averagesList_.IsWindowEnabled());
  EXPECT_FALSE(averagesCaption_.IsWindowEnabled());

  // 25 µs/div: acquisition mode back, averages only for Average.
  averagesList_.EnableWindow(false);
  Timebase(2.5e-5f);
  EXPECT_TRUE(modeList_.IsWindowEnabled());
  EXPECT_FALSE(averagesList_.IsWindowEnabled());

  settings_.acquisitionMode = AcquireAverage;
  // A mode change does not pass through the time-base code, so the averages rule is applied by its
  // own call.
  sweep_.ApplyAveragesEnabling();
  EXPECT_TRUE(averagesList_.IsWindowEnabled());
  EXPECT_TRUE(averagesCaption_.IsWindowEnabled());

  settings_.acquisitionMode = AcquirePeakDetect;
  sweep_.ApplyAveragesEnabling();
  EXPECT_FALSE(averagesList_.IsWindowEnabled());

  // At 10 µs even Average keeps the averages list off.
  settings_.acquisitionMode = AcquireAverage;
  Timebase(1e-5f);
  // The call runs after the latch is set, so the fast sweep outweighs the mode.
  sweep_.ApplyAveragesEnabling();
  EXPECT_FALSE(averagesList_.IsWindowEnabled());
}

// When a colouring function is given, each enable or disable goes through it, with the window and
// its new state.
TEST_F(SweepControlTest, EnablingGoesThroughTheWindowsColouringFunction) {
  std::vector<std::pair<ui::CWnd*, bool>> calls;
  CSweepControl sweep(settings_, geometry_, flags_, display_,
                      [&](ui::CWnd& w, bool on) { calls.emplace_back(&w, on); });
  sweep.SetControls(controls_);
  settings_.secondsPerDiv = 2.0f;
  sweep.EvaluateRollMode();
  // One call for each roll control. The mode and averages windows belong to the fast-sweep
  // evaluation, which is not run here.
  ASSERT_EQ(calls.size(), 12u);
  EXPECT_EQ(calls.front().first, &roll_[0]);
  EXPECT_FALSE(calls.front().second);
}

TEST_F(SweepControlTest, MarkersArePlacedAndRemembered) {
  settings_.horizontalPosition = 2.0f;
  // Two divisions right of centre: 2 / 10 + 0.5. The fraction goes to the display and is also
  // remembered by the control.
  EXPECT_DOUBLE_EQ(sweep_.PlaceDelayMarker(), 0.7);
  EXPECT_DOUBLE_EQ(display_.get_DelayPos(), 0.7);
  EXPECT_DOUBLE_EQ(sweep_.StoredDelayFraction(), 0.7);

  settings_.inverted[1] = 1;
  ASSERT_TRUE(sweep_.PlaceLevelMarker().has_value());
  // With channel 1 inverted the level counts downward: (2.5 - 3) / 10 + 0.5.
  EXPECT_NEAR(display_.get_SynchLevelPos(), 0.45, 1e-6);
  EXPECT_NEAR(sweep_.StoredLevelFraction(), 0.45, 1e-6);

  settings_.triggerSource = 5;
  // An arbitrary height that must survive, since a source without a channel leaves the marker
  // where it was.
  display_.put_SynchLevelPos(0.3);
  EXPECT_FALSE(sweep_.PlaceLevelMarker().has_value());
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), 0.3);
}

}  // namespace
}  // namespace velmora
