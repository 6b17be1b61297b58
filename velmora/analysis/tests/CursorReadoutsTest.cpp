// The time- and level-cursor readouts on a synthetic display buffer with
// known marker places, against values worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "MeasureFixture.h"
#include "analysis/CursorReadout.h"

namespace velmora {
namespace {

// 1000 points in the buffer, 800 of them on screen from point 100: a marker
// at fraction x reads point floor(800x + 100), clamped to 0..999.
class CursorReadoutsTest : public MeasureFixture {
 protected:
  CursorReadoutsTest() {
    geometry_.screenPoints = 800;
    geometry_.centreStart = 100;
    geometry_.windowStart = 100;
    // Channel 1 rises 1 mV a point (k = 2 V per screen height at 0.2 V/div),
    // channel 2 falls 5 mV a point at 1 V/div (k = 10).
    Fill(kChannel1, [](int i) { return i / 2000.0; });
    Fill(kChannel2, [](int i) { return -i / 2000.0; });
    settings_.voltsPerDivIndex = {4, 4, 2};
    settings_.secondsPerDivIndex = 13;
    settings_.cursorX1 = 0.3f;
    settings_.cursorX2 = -0.1f;
    settings_.horizontalPosition = 1.0f;
    settings_.position = {0.0f, 2.5f, -2.5f};
    settings_.cursorY1 = 3.5f;
    settings_.cursorY2 = 1.0f;
    display_.put_MarkerX1Pos(0.25);  // point 300
    display_.put_MarkerX2Pos(0.8);   // point 740
  }
  void SetUp() override {
    // The hand-worked values rest on these steps.
    ASSERT_FLOAT_EQ(seconds_.ValueAtIndex(13), 250e-6f);
    ASSERT_FLOAT_EQ(volts_[kChannel1].ValueAtIndex(4), 0.2f);
    ASSERT_FLOAT_EQ(volts_[kChannel2].ValueAtIndex(2), 1.0f);
  }
};

struct Readout {
  const char* name;
  int source;
  int type;
  double x1, x2;  // marker fractions on the display
  const char* text;
};

// Time cursors 0.3 and −0.1 div, horizontal position 1 div, 250 µs/div.
const Readout kTimeCursorReadouts[] = {
    {"volts difference, points 740 and 300", 0, CursorVoltsDifference, 0.25, 0.8, "440 мВ"},
    {"volts difference on channel 2 (5 mV a point)", 1, CursorVoltsDifference, 0.25, 0.8, "2.20 В"},
    {"time difference |0.3 − (−0.1)| × 250 µs", 0, CursorTimeDifference, 0.25, 0.8, "100 мкс"},
    {"cursor 1 time (0.3 − 1) × 250 µs", 0, Cursor1Time, 0.25, 0.8, "-175 мкс"},
    {"cursor 1 volts, point 300", 0, Cursor1Volts, 0.25, 0.8, "300 мВ"},
    {"cursor 2 time (−0.1 − 1) × 250 µs", 0, Cursor2Time, 0.25, 0.8, "-275 мкс"},
    {"cursor 2 volts, point 740", 0, Cursor2Volts, 0.25, 0.8, "740 мВ"},
    {"cursor 2 volts on channel 2", 1, Cursor2Volts, 0.25, 0.8, "-3.70 В"},
    {"frequency 1 / 100 µs", 0, CursorFrequency, 0.25, 0.8, "10.0 кГц"},
    {"none", 0, CursorNone, 0.25, 0.8, " "},
    {"a type beyond the list", 0, 12, 0.25, 0.8, " "},
    {"no source", 5, Cursor1Volts, 0.25, 0.8, " "},
    {"no source, negative code", -1, CursorTimeDifference, 0.25, 0.8, " "},
    // 800 × −0.5 + 100 = −300 → point 0; 800 × 1.5 + 100 = 1300 → point 999.
    {"marker left of the buffer reads its first point", 0, Cursor1Volts, -0.5, 0.8, "0.00 мВ"},
    {"marker right of the buffer reads its last point", 0, Cursor2Volts, 0.25, 1.5, "999 мВ"},
    {"difference between both clamped ends", 0, CursorVoltsDifference, -0.5, 1.5, "999 мВ"},
    // 800 × 0.874 + 100 = 799.2 → point 799: the integer part, not rounding.
    {"index is the integer part", 0, Cursor1Volts, 0.874, 0.8, "799 мВ"},
};

TEST_F(CursorReadoutsTest, TimeCursorReadoutsMatchHandWorkedValues) {
  mode_ = MeasureVertCursors;
  for (const Readout& r : kTimeCursorReadouts) {
    display_.put_MarkerX1Pos(r.x1);
    display_.put_MarkerX2Pos(r.x2);
    fields_[1].vertSource = r.source;
    fields_[1].vertType = r.type;
    const MeasureReading reading = reader_.ReadMeasureField(1);
    EXPECT_EQ(reading.text, r.text) << r.name;
    EXPECT_EQ(reading.value, 0.0f) << r.name;
    EXPECT_FALSE(reading.numeric) << r.name;
  }
}

TEST_F(CursorReadoutsTest, CoincidingTimeCursorsReadZeroTimeAndNoFrequency) {
  settings_.cursorX1 = settings_.cursorX2 = 0.2f;
  fields_[0].vertType = CursorTimeDifference;
  EXPECT_EQ(reader_.ReadCursorField(0), "0.00 мкс");  // the unit of 250 µs/div
  fields_[0].vertType = CursorFrequency;
  EXPECT_EQ(reader_.ReadCursorField(0), "?");
}

TEST_F(CursorReadoutsTest, VoltagesFollowTheMarkerOnTheDisplayAtTheMomentOfTheCall) {
  fields_[0].vertType = Cursor1Volts;
  EXPECT_EQ(reader_.ReadCursorField(0), "300 мВ");
  // Dragged on the display; the settings' cursor places are not consulted.
  display_.put_MarkerX1Pos(0.5);  // point 500
  EXPECT_EQ(reader_.ReadCursorField(0), "500 мВ");
}

// No samples: an empty buffer, or buffers cleared by a restart (normal trigger
// mode waiting), whose zeros are no 0 V reading.
TEST_F(CursorReadoutsTest, WithoutSamplesVoltagesAreUnknownWhileTimesStillRead) {
  const std::pair<const char*, std::function<void(SampleBuffers&)>> cases[] = {
      {"empty buffer", [](SampleBuffers& b) { b.display[kChannel1].clear(); }},
      {"cleared buffers", [](SampleBuffers& b) { b.holdsSamples = false; }},
  };
  for (const auto& [name, empty] : cases) {
    const SampleBuffers kept = buffers_;
    empty(buffers_);
    for (int type : {CursorVoltsDifference, Cursor1Volts, Cursor2Volts}) {
      fields_[0].vertType = type;
      EXPECT_EQ(reader_.ReadCursorField(0), "?") << name << " " << type;
    }
    fields_[0].vertType = CursorTimeDifference;
    EXPECT_EQ(reader_.ReadCursorField(0), "100 мкс") << name;
    buffers_ = kept;
  }
}

TEST_F(CursorReadoutsTest, InRollModeTheMarkersReadTheStripOnScreen) {
  // A ring of 1000 points written up to 250: the screen's 800 points are ring
  // points 450..999 then 0..249, the newest at the right edge.
  buffers_.rolling = true;
  buffers_.rollEnd = 250;
  buffers_.rollFilled = 1000;
  fields_[0].vertType = Cursor1Volts;
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "450 мВ"},    // the left edge: ring point 250 − 800 + 1000
      {0.5, "850 мВ"},    // 400 points in: ring point 850
      {0.75, "50.0 мВ"},  // 600 points in: past the ring's end, point 50
      {1.0, "249 мВ"},    // the newest point
      {-0.5, "450 мВ"},   // held on screen
  };
  for (const Case& c : cases) {
    display_.put_MarkerX1Pos(c.x);
    EXPECT_EQ(reader_.ReadCursorField(0), c.text) << c.x;
  }
  // Only the newest 300 points hold samples yet: left of them, nothing to read.
  buffers_.rollFilled = 300;
  display_.put_MarkerX1Pos(0.5);   // 400 points in, before the filled part
  EXPECT_EQ(reader_.ReadCursorField(0), "?");
  display_.put_MarkerX1Pos(0.75);  // 600 points in, inside it
  EXPECT_EQ(reader_.ReadCursorField(0), "50.0 мВ");
}

// Level cursors 3.5 and 1 div; channel 1 at 2.5 div and 0.2 V/div, channel 2
// at −2.5 div and 1 V/div.
struct Level {
  const char* name;
  int source;
  int type;
  const char* text;
};

const Level kLevelReadouts[] = {
    {"difference |(3.5 − 2.5) − (1 − 2.5)| × 0.2 V", 0, LevelDifference, "500 мВ"},
    {"level 1 (3.5 − 2.5) × 0.2 V", 0, Level1, "200 мВ"},
    {"level 2 (1 − 2.5) × 0.2 V", 0, Level2, "-300 мВ"},
    {"difference on channel 2, × 1 V", 1, LevelDifference, "2.50 В"},
    {"level 1 on channel 2 (3.5 + 2.5) × 1 V", 1, Level1, "6.00 В"},
    {"level 2 on channel 2 (1 + 2.5) × 1 V", 1, Level2, "3.50 В"},
    {"none", 0, LevelNone, " "},
    {"a type beyond the list", 1, 4, " "},
    {"no source", 2, Level1, " "},
};

TEST_F(CursorReadoutsTest, LevelReadoutsMatchHandWorkedValues) {
  mode_ = MeasureHorzCursors;
  for (const Level& l : kLevelReadouts) {
    fields_[3].horzSource = l.source;
    fields_[3].horzType = l.type;
    const MeasureReading reading = reader_.ReadMeasureField(3);
    EXPECT_EQ(reading.text, l.text) << l.name;
    EXPECT_EQ(reading.value, 0.0f) << l.name;
  }
}

TEST_F(CursorReadoutsTest, LevelsAtTheChannelsZeroLineReadZeroInItsUnit) {
  settings_.cursorY1 = settings_.cursorY2 = 2.5f;
  fields_[0].horzType = LevelDifference;
  EXPECT_EQ(reader_.ReadLevelField(0), "0.00 мВ");
  fields_[0].horzType = Level1;
  EXPECT_EQ(reader_.ReadLevelField(0), "0.00 мВ");
}

TEST_F(CursorReadoutsTest, TheTickWritesTheReadoutOfEachModeIntoTheValueField) {
  fields_[2].vertType = Cursor2Volts;
  fields_[2].horzType = Level2;
  mode_ = MeasureVertCursors;
  EXPECT_EQ(reader_.MeasureField(2), 0.0f);
  EXPECT_EQ(ValueText(2), "740 мВ");
  mode_ = MeasureHorzCursors;
  reader_.MeasureField(2);
  EXPECT_EQ(ValueText(2), "-300 мВ");
}

}  // namespace
}  // namespace velmora
