// All sixteen automatic readings through ReadMeasureField on synthetic buffers
// with known answers, and the texts they become.
#include <gtest/gtest.h>

#include "MeasureFixture.h"
#include "analysis/MeasureFormat.h"
#include "analysis/MeasureType.h"

namespace velmora {
namespace {

// Four whole periods of 250 points, starting at the minimum: rising crossings
// 250 points apart, three periods between the first and the last.
double Sine(int i) { return -0.25 * std::cos(2.0 * kPi * i / 250.0); }
// The same with a mean of 0.05.
double OffsetSine(int i) { return 0.05 + Sine(i); }
// Square 0.3 / 0.1, period 200, starting high (the first pulse is cut).
double Square(int i) { return i % 200 < 100 ? 0.3 : 0.1; }
// Trapezoid 0.1 / 0.3, period 400: low 150, 50-point ramp up, high 150, ramp down.
double Trapezoid(int i) {
  const int t = i % 400;
  if (t < 150) return 0.1;
  if (t < 200) return 0.1 + 0.2 * (t - 150) / 50.0;
  if (t < 350) return 0.3;
  return 0.3 - 0.2 * (t - 350) / 50.0;
}
// Phase: channel 1 leads channel 2 by 45 degrees, period 200 points.
double Leading(int i) { return 0.2 * std::sin(2.0 * kPi * i / 200.0 + kPi / 4.0); }
double Lagging(int i) { return 0.2 * std::sin(2.0 * kPi * i / 200.0); }

constexpr double kK = 2.0;  // volts per screen height at 0.2 V/div
constexpr double kBin = 1.0 / 256.0;

struct Case {
  const char* name;
  int type;
  double (*signal)(int);
  double expected;  // in base units; dt-based values are multiples of dt (set below)
  bool timesDt;     // expected is a count of points
  const char* text;
};

const Case kCases[] = {
    {"frequency of four whole periods", MeasureFrequency, Sine, 1.0 / 250.0, false, "4.00 кГц"},
    {"period", MeasurePeriod, Sine, 250.0, true, "250 мкс"},
    {"mean", MeasureMean, OffsetSine, 0.05 * kK, false, "100 мВ"},
    {"peak-to-peak", MeasurePeakToPeak, Sine, 0.5 * kK, false, "1.00 В"},
    {"rms about the mean", MeasureRms, OffsetSine, 0.25 / std::sqrt(2.0) * kK, false, "354 мВ"},
    {"minimum", MeasureMinimum, Sine, -0.25 * kK, false, "-500 мВ"},
    {"maximum", MeasureMaximum, Sine, 0.25 * kK, false, "500 мВ"},
    // Levels at bins 25 and 76: L10 = 30.1/256 is passed 5 points into the
    // ramp (counted from the point before), L90 = 70.9/256 at point 45: 41.
    {"rise time of a ramp edge", MeasureRiseTime, Trapezoid, 41.0, true, "41.0 мкс"},
    {"fall time of a ramp edge", MeasureFallTime, Trapezoid, 41.0, true, "41.0 мкс"},
    // The first (cut) pulse is skipped: from point 199 to point 300.
    {"positive width", MeasurePositiveWidth, Square, 101.0, true, "101 мкс"},
    {"negative width", MeasureNegativeWidth, Square, 101.0, true, "101 мкс"},
    // Levels are the lower edges of their bins: 0.3 in bin 76, 0.1 in bin 25.
    {"positive overshoot", MeasurePositiveOvershoot, Square, (0.3 - 76 * kBin) * kK, false, "6.25 мВ"},
    {"negative overshoot (estimate above the minimum)", MeasureNegativeOvershoot, Square,
     (25 * kBin - 0.1) * kK, false, "-4.69 мВ"},
    {"top of a square", MeasureTop, Square, 76 * kBin * kK, false, "594 мВ"},
    {"base of a square", MeasureBase, Square, 25 * kBin * kK, false, "195 мВ"},
};

class AutomaticMeasurementsTest : public MeasureFixture,
                                  public ::testing::WithParamInterface<Case> {};

TEST_P(AutomaticMeasurementsTest, KnownAnswer) {
  const Case& c = GetParam();
  Fill(kChannel1, c.signal);
  fields_[0].autoSource = 0;
  fields_[0].autoType = c.type;
  const double expected = c.type == MeasureFrequency ? c.expected / Dt()
                          : c.timesDt                ? c.expected * Dt()
                                                     : c.expected;
  const MeasureReading r = reader_.ReadMeasureField(0);
  EXPECT_NEAR(r.value, expected, std::fabs(expected) * 1e-6 + 1e-12) << c.name;
  EXPECT_EQ(r.text, c.text) << c.name;
  // The tick writes the same text into the field's value text field.
  EXPECT_FLOAT_EQ(reader_.MeasureField(0), r.value);
  EXPECT_EQ(ValueText(0), c.text);
}

INSTANTIATE_TEST_SUITE_P(SixteenTypes, AutomaticMeasurementsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "Type" + std::to_string(info.param.type);
                         });

TEST_F(MeasureFixture, PhaseOfTwoSinesHasOppositeSignsWhenTheSourceSwaps) {
  Fill(kChannel1, Leading);
  Fill(kChannel2, Lagging);
  fields_[0].autoType = fields_[1].autoType = MeasurePhaseType;
  fields_[0].autoSource = 0;
  fields_[1].autoSource = 1;
  const MeasureReading a = reader_.ReadMeasureField(0);
  const MeasureReading b = reader_.ReadMeasureField(1);
  EXPECT_NEAR(a.value, 45.0, 1e-6);
  EXPECT_EQ(a.text, "45.0 °");
  EXPECT_NEAR(b.value, -45.0, 1e-6);
  EXPECT_EQ(b.text, "-45.0 °");
}

TEST_F(MeasureFixture, SingleRisingCrossingShowsQuestionMarks) {
  // Two thirds of a period: one crossing, no whole period.
  Fill(kChannel1, [](int i) { return -0.25 * std::cos(2.0 * kPi * i / 1500.0); });
  Fill(kChannel2, Lagging);
  for (int type : {MeasureFrequency, MeasurePeriod, MeasurePhaseType}) {
    fields_[0].autoType = type;
    const MeasureReading r = reader_.ReadMeasureField(0);
    EXPECT_EQ(r.text, "?") << type;
    EXPECT_EQ(r.value, 0.0f) << type;
  }
}

TEST_F(MeasureFixture, TimeReadingsUseTheRealPointSpacingOfShortInterpolatedFrames) {
  // The fastest time base: 11 raw points over 115 ns, interpolated 200 times,
  // so the display holds 2001 points 115 ns / 2200 apart. A 40 MHz sine has
  // 4.6 periods in the window.
  geometry_.frameLength = 11;
  geometry_.interpFactor = 200;
  geometry_.interpFrameLength = 2001;
  geometry_.windowSeconds = 115e-9f;
  geometry_.screenPoints = 1740;
  geometry_.windowStart = 130;
  for (auto& d : buffers_.display) d.assign(2001, 0.0);
  const double spacing = 115e-9 / 2200;
  for (int i = 0; i < 2001; ++i)
    buffers_.display[kChannel1][i] = 0.25 * std::sin(2.0 * kPi * 40e6 * i * spacing);
  fields_[0].autoType = MeasureFrequency;
  EXPECT_NEAR(reader_.ReadMeasureField(0).value, 40e6, 0.4e6);
  fields_[0].autoType = MeasurePeriod;
  EXPECT_NEAR(reader_.ReadMeasureField(0).value, 25e-9, 0.25e-9);
}

TEST_F(MeasureFixture, ConstantSignal) {
  Fill(kChannel1, [](int) { return 0.2; });
  auto read = [&](int type) {
    fields_[0].autoType = type;
    return reader_.ReadMeasureField(0);
  };
  EXPECT_EQ(read(MeasureFrequency).text, "?");
  EXPECT_EQ(read(MeasurePeriod).text, "?");
  EXPECT_EQ(read(MeasureRiseTime).text, "?");
  EXPECT_EQ(read(MeasureFallTime).text, "?");
  EXPECT_EQ(read(MeasurePositiveWidth).text, "?");
  // Zero takes the unit of the channel's 0.2 V/div.
  EXPECT_EQ(read(MeasurePeakToPeak).text, "0.00 мВ");
  EXPECT_EQ(read(MeasureRms).text, "0.00 мВ");
  EXPECT_EQ(read(MeasureTop).value, read(MeasureBase).value);
}

TEST_F(MeasureFixture, ZeroReadingsTakeTheUnitOfTheCurrentStep) {
  Fill(kChannel1, [](int) { return 0.0; });
  fields_[0].autoType = MeasureMean;
  EXPECT_EQ(reader_.ReadMeasureField(0).text, "0.00 мВ");
  settings_.voltsPerDivIndex[kChannel1] = 0;  // 5 V/div
  EXPECT_EQ(reader_.ReadMeasureField(0).text, "0.00 В");
  // A zero time at 1 ms/div, and at 10 ns/div.
  EXPECT_EQ(FormatTime(seconds_, 0.0, 1e-3), "0.00 мс");
  EXPECT_EQ(FormatTime(seconds_, 0.0, 1e-8), "0.00 нс");
  EXPECT_EQ(FormatFrequency(MakeFrequencyTable(), 0.0), "?");
  EXPECT_EQ(FormatPhase(MakeDegreesTable(), 0.0), "?");
}

TEST_F(MeasureFixture, FieldWithoutSourceShowsBlankAndTheOthersStillRead) {
  Fill(kChannel1, Sine);
  fields_[1].autoSource = 5;  // saved as 5: no channel
  reader_.RefreshMeasureFields();
  EXPECT_EQ(ValueText(1), " ");
  EXPECT_EQ(ValueText(0), "4.00 кГц");
  EXPECT_EQ(ValueText(2), "0.00 мВ");  // mean of whole periods
  EXPECT_EQ(ValueText(3), "1.00 В");
  // Type "Нет" and types beyond it show nothing at all.
  fields_[4].autoType = MeasureNone;
  EXPECT_EQ(reader_.ReadMeasureField(4).text, "");
  fields_[4].autoType = 23;
  EXPECT_EQ(reader_.ReadMeasureField(4).text, "");
  EXPECT_EQ(reader_.ReadMeasureField(4).value, 0.0f);
}

TEST_F(MeasureFixture, ModeOffAndUnknownModesShowBlank) {
  Fill(kChannel1, Sine);
  for (int32_t mode : {0, 9, -1}) {
    mode_ = mode;
    const MeasureReading r = reader_.ReadMeasureField(0);
    EXPECT_EQ(r.text, " ") << mode;
    EXPECT_EQ(r.value, 0.0f) << mode;
  }
}

TEST_F(MeasureFixture, WindowOutsideTheBufferFailsInsteadOfReadingPastIt) {
  Fill(kChannel1, Sine);
  geometry_.windowStart = 600;  // 600 + 1000 > 1000 points
  for (int type = 0; type < MeasureNone; ++type) {
    fields_[0].autoType = type;
    EXPECT_EQ(reader_.ReadMeasureField(0).text, "?") << type;
  }
  buffers_.display[kChannel1].clear();
  geometry_.windowStart = 0;
  fields_[0].autoType = MeasureMean;
  EXPECT_EQ(reader_.ReadMeasureField(0).text, "?");
}

TEST_F(MeasureFixture, LabelsFollowTheModeInTheSourceColour) {
  fields_[2].autoSource = 1;
  reader_.LabelMeasureFields();
  auto text = [&](int f) { return FromOleString(display_.GetTextFieldText(f)); };
  EXPECT_EQ(text(0), "Канал 1");
  EXPECT_EQ(text(1), "Частота");
  EXPECT_EQ(text(6), "Канал 2");
  EXPECT_EQ(text(7), "Среднее");
  EXPECT_EQ(display_.GetTextFieldTextColor(8), colours_.ChannelColour(kChannel2));
  EXPECT_EQ(display_.GetTextFieldTextColor(2), colours_.ChannelColour(kChannel1));
  mode_ = MeasureOff;
  reader_.LabelMeasureFields();
  EXPECT_EQ(text(0), " ");
  EXPECT_EQ(text(1), " ");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Against a channel that is flat there is no phase: a constant, zeros and a
// level with a code of noise all read "?", while a sine of a few codes still
// reads its phase.
TEST_F(MeasureFixture, PhaseAgainstAFlatChannelIsUnknown) {
  Fill(kChannel1, Leading);
  fields_[0].autoType = MeasurePhaseType;
  const struct {
    const char* name;
    std::function<double(int)> other;
  } flat[] = {
      {"constant", [](int) { return 0.15; }},
      {"zeros", [](int) { return 0.0; }},
      {"a code of alternating noise", [](int i) { return (i % 3 == 0 ? 1.0 : -1.0) / 65536.0; }},
  };
  for (const auto& c : flat) {
    Fill(kChannel2, c.other);
    const MeasureReading r = reader_.ReadMeasureField(0);
    EXPECT_EQ(r.text, "?") << c.name;
    EXPECT_EQ(r.value, 0.0f) << c.name;
  }
  Fill(kChannel2, [](int i) { return 8.0 / 65536.0 * std::sin(2.0 * kPi * i / 200.0); });
  EXPECT_NEAR(reader_.ReadMeasureField(0).value, 45.0, 1.0);
}

// Cleared buffers hold no signal: every reading with a source is "?" until a
// block arrives, not the 0 V of the zeros.
TEST_F(MeasureFixture, ClearedBuffersReadAsUnknown) {
  Fill(kChannel1, OffsetSine);
  buffers_.ClearDisplay();
  for (int type = 0; type < MeasureNone; ++type) {
    fields_[0].autoType = type;
    EXPECT_EQ(reader_.ReadMeasureField(0).text, "?") << type;
  }
  fields_[0].autoSource = 5;
  EXPECT_EQ(reader_.ReadMeasureField(0).text, " ");
}

// Roll mode: the screen shows the newest points of the ring, ending at its
// write position; the readings measure that stretch in time order, and only
// the points written since the last clear.
TEST_F(MeasureFixture, RollModeMeasuresTheStretchOnScreen) {
  buffers_.rolling = true;
  geometry_.screenPoints = 500;
  buffers_.rollEnd = 200;
  buffers_.rollFilled = kPoints;
  // The stretch on screen is ring points 700..999 then 0..199: two whole
  // periods of 250 points starting at the minimum. The rest is old, larger.
  for (int i = 0; i < kPoints; ++i) buffers_.display[kChannel1][i] = 0.4;
  for (int j = 0; j < 500; ++j) buffers_.display[kChannel1][(700 + j) % kPoints] = Sine(j);
  auto read = [&](int type) {
    fields_[0].autoType = type;
    return reader_.ReadMeasureField(0).value;
  };
  EXPECT_NEAR(read(MeasureFrequency), 1.0 / (250 * Dt()), 1.0);
  EXPECT_NEAR(read(MeasureMaximum), 0.25 * kK, 1e-6);
  EXPECT_NEAR(read(MeasureMean), 0.0, 1e-6);
  EXPECT_NEAR(read(MeasureRms), 0.25 / std::sqrt(2.0) * kK, 1e-4);

  // Only 100 points written since the restart: those, not the zeros before.
  buffers_.rollFilled = 100;
  for (int j = 0; j < 100; ++j) buffers_.display[kChannel1][(100 + j) % kPoints] = 0.1;
  EXPECT_NEAR(read(MeasureMinimum), 0.1 * kK, 1e-6);
  EXPECT_NEAR(read(MeasureMean), 0.1 * kK, 1e-6);
  buffers_.rollFilled = 0;
  fields_[0].autoType = MeasureMean;
  EXPECT_EQ(reader_.ReadMeasureField(0).text, "?");
}

}  // namespace
}  // namespace velmora
