// What the user dragged on the display comes back through the knobs: traces,
// the level and delay markers and the cursors; and the remote waveform export.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "acquisition/ParamEncoding.h"

namespace velmora {
namespace {

class DisplaySyncTest : public DisplayFixture {
 protected:
  void SetUp() override {
    StartUp();
    flags_.restartPending = false;
    refreshes_ = display_.refreshes;
    resets_ = display_.afterGlowResets;
  }
  int refreshes_ = 0, resets_ = 0;
};

TEST_F(DisplaySyncTest, DraggedTraceIsPlacedAtTheKnobsRoundedValue) {
  display_.SetChannelPos(kChannel1, 0.7234567);  // the drag: 2.234567 divisions
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(positionKnobs_[kChannel1].GetValue(), 2.23f);
  EXPECT_FLOAT_EQ(settings_.position[kChannel1], 2.23f);
  EXPECT_DOUBLE_EQ(display_.GetChannelPos(kChannel1), 2.23f / 10.0 + 0.5);
  // Channel 1 is the trigger source: its level marker moves with it.
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), (2.23f + 3.0) / 10.0 + 0.5);
  EXPECT_EQ(Text(20), "1 верт.поз.2.23 дел");
  EXPECT_EQ(display_.GetTextFieldVisible(20), 1);
  EXPECT_EQ(display_.afterGlowResets, resets_ + 1);
  EXPECT_GT(display_.refreshes, refreshes_);
  EXPECT_FALSE(flags_.restartPending);  // moving a trace needs no restart

  // Taken back once: the next event without a drag changes nothing.
  const int refreshes = display_.refreshes;
  sync_.SyncFromDisplay();
  EXPECT_EQ(display_.refreshes, refreshes);
  EXPECT_EQ(display_.afterGlowResets, resets_ + 1);
}

TEST_F(DisplaySyncTest, TraceDraggedOffTheKnobsRangeIsClamped) {
  display_.SetChannelPos(kMathChannel, 15.0);
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.position[kMathChannel], 99.99f);
  EXPECT_DOUBLE_EQ(display_.GetChannelPos(kMathChannel), 99.99f / 10.0 + 0.5);
  EXPECT_EQ(Text(20), "Мат. верт.поз.99.99 дел");
  // The math channel is no trigger source: the level marker stays.
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), (2.5 + 3.0) / 10.0 + 0.5);
}

TEST_F(DisplaySyncTest, LevelMarkerDragSetsTheLevelRelativeToTheSource) {
  display_.put_SynchLevelPos(0.9);  // 4 divisions; channel 1 sits at 2.5
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.triggerLevel, 1.5f);
  EXPECT_FLOAT_EQ(levelKnob_.GetValue(), 1.5f);
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), (2.5 + 1.5f) / 10.0 + 0.5);
  EXPECT_EQ(Text(18), "Триг: К1 300 мВ (1.50дел)");
  EXPECT_EQ(device_.Current().params.TriggerLevel(), EncodeTriggerLevel(1.5f));
  EXPECT_TRUE(flags_.restartPending);
}

TEST_F(DisplaySyncTest, LevelOnAnInvertedSourceIsNegated) {
  settings_.triggerSource = 1;  // channel 2 at −2.5
  settings_.inverted[kChannel2] = 1;
  sweep_.PlaceLevelMarker();
  display_.put_SynchLevelPos(0.2);  // −3 divisions: 0.5 below the channel
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.triggerLevel, 0.5f);
  EXPECT_DOUBLE_EQ(display_.get_SynchLevelPos(), (-2.5 - 0.5) / 10.0 + 0.5);
}

TEST_F(DisplaySyncTest, DelayDragMovesTheTriggerPointOfTheModule) {
  display_.put_DelayPos(0.70004);  // 2.0004 divisions
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.horizontalPosition, 2.0f);
  EXPECT_DOUBLE_EQ(display_.get_DelayPos(), 2.0f / 10.0 + 0.5);
  EXPECT_FLOAT_EQ(device_.Current().params.TriggerDelay(), 2.0f * 0.00025f);
  EXPECT_TRUE(flags_.restartPending);
  EXPECT_EQ(measure_.refreshes, 2);  // once at start-up, once for the drag
  EXPECT_EQ(Text(19), "Поз: 500 мкс (2.00 дел)");
}

TEST_F(DisplaySyncTest, CursorsAreTakenBackInDivisions) {
  settings_.running = 0;
  display_.put_MarkerX1Pos(0.6);
  display_.put_MarkerX2Pos(0.1);
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.cursorX1, 1.0f);
  EXPECT_FLOAT_EQ(settings_.cursorX2, -4.0f);
  EXPECT_TRUE(flags_.dataReady);  // stopped: the readouts follow the cursor
  EXPECT_FALSE(flags_.restartPending);

  flags_.dataReady = false;
  display_.put_MarkerY1Pos(0.45);
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.cursorY1, -0.5f);
  EXPECT_FLOAT_EQ(settings_.cursorY2, -0.1f);  // unchanged marker, same value
  EXPECT_FALSE(flags_.dataReady);  // level cursors set it only while running
  settings_.running = 1;
  display_.put_MarkerY2Pos(0.55);
  sync_.SyncFromDisplay();
  EXPECT_FLOAT_EQ(settings_.cursorY2, 0.5f);
  EXPECT_TRUE(flags_.dataReady);
}

TEST_F(DisplaySyncTest, WaveformExportInMillivoltsFromTheCentredWindow) {
  settings_.voltsPerDivIndex[kChannel2] = 3;  // 0.5 V/div: 5 V per screen height
  geometry_.screenPoints = 4;
  geometry_.centreStart = 3;
  geometry_.windowStart = 0;  // the soft trigger's window is not what is exported
  buffers_.display[kChannel1] = {9, 9, 9, 0.01, 0.02, 0.03, 0.04, 9};
  buffers_.display[kChannel2] = {9, 9, 9, -0.1, 0.0, 0.1, 0.2, 9};
  std::vector<float> sent;
  export_.SetSink([&](const std::vector<float>& v) { sent = v; });

  const auto& out = export_.ExportWaveform();
  const std::vector<float> expected = {20, 40, 60, 80, -500, 0, 500, 1000};
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-3) << i;
  EXPECT_EQ(sent.size(), expected.size());

  // A window reaching past the buffer exports zeros there, never beyond it.
  geometry_.centreStart = 6;
  export_.ExportWaveform();
  EXPECT_NEAR(out[0], 80, 1e-3);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[3], 0.0f);
}

}  // namespace
}  // namespace velmora
