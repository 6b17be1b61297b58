// Caption texts with the knobs' decimals, zero values in the resolution's unit,
// the position message's three seconds, and the texts' conversion.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "acquisition/DisplayTextFields.h"
#include "acquisition/FormatScaledRes.h"

namespace velmora {
namespace {

class CaptionsTest : public DisplayFixture {
 protected:
  CaptionsTest() { display_.put_NumFields(kDisplayTextFieldCount); }
  void SecondsPerDiv(int index) {
    settings_.secondsPerDivIndex = index;
    settings_.secondsPerDiv = seconds_.ValueAtIndex(index);
  }
};

TEST_F(CaptionsTest, ScaleAndTimebaseShowTheCurrentLabels) {
  captions_.ScaleCaption(kChannel1);
  settings_.voltsPerDivIndex[kChannel2] = 0;
  captions_.ScaleCaption(kChannel2);
  captions_.TimebaseCaption();
  EXPECT_EQ(Text(15), "К1  200 мВ");
  EXPECT_EQ(Text(16), "К2  5.00 В");
  EXPECT_EQ(display_.GetTextFieldTextColor(16), colours_.ChannelColour(kChannel2));
  EXPECT_EQ(Text(17), "Гор: 250 мкс");
}

TEST_F(CaptionsTest, TriggerCaptionInTheSourcesUnitsAndColour) {
  captions_.TriggerCaption();
  EXPECT_EQ(Text(18), "Триг: К1 600 мВ (3.00дел)");
  EXPECT_EQ(display_.GetTextFieldTextColor(18), colours_.ChannelColour(kChannel1));

  settings_.triggerSource = 1;
  settings_.voltsPerDivIndex[kChannel2] = 0;  // 5 V/div
  settings_.triggerLevel = 0.0f;
  levelKnob_.SetDecimals(1);
  captions_.TriggerCaption();
  // Zero in the unit of the knob's resolution: 0.1 × 5 V, then 1 × 5 V.
  EXPECT_EQ(Text(18), "Триг: К2 0.00 мВ (0.0дел)");
  levelKnob_.SetDecimals(0);
  captions_.TriggerCaption();
  EXPECT_EQ(Text(18), "Триг: К2 0.00 В (0дел)");
  EXPECT_EQ(display_.GetTextFieldTextColor(18), colours_.ChannelColour(kChannel2));
}

TEST_F(CaptionsTest, DelayCaption) {
  SecondsPerDiv(15);  // 1 ms/div
  settings_.horizontalPosition = 0.0f;
  captions_.DelayCaption();
  EXPECT_EQ(Text(19), "Поз: 0.00 мкс (0.00 дел)");
  SecondsPerDiv(13);  // 250 µs/div
  settings_.horizontalPosition = 2.0f;
  captions_.DelayCaption();
  EXPECT_EQ(Text(19), "Поз: 500 мкс (2.00 дел)");
  settings_.horizontalPosition = -0.4f;
  captions_.DelayCaption();
  EXPECT_EQ(Text(19), "Поз: -100 мкс (-0.40 дел)");
}

TEST_F(CaptionsTest, PositionMessageShowsThreeSecondsAndASecondChangeRestartsIt) {
  settings_.position[kChannel1] = 2.5f;
  captions_.PositionMessage(kChannel1);
  EXPECT_EQ(Text(20), "1 верт.поз.2.50 дел");
  EXPECT_EQ(display_.GetTextFieldTextColor(20), colours_.ChannelColour(kChannel1));
  EXPECT_EQ(display_.GetTextFieldVisible(20), 1);
  EXPECT_EQ(ui_.TimerPeriod(window_, 3), 3000u);

  ui_.Advance(2000);
  settings_.position[kMathChannel] = -1.25f;
  captions_.PositionMessage(kMathChannel);
  EXPECT_EQ(Text(20), "Мат. верт.поз.-1.25 дел");
  ui_.Advance(2999);  // 4999 ms: the first message would have gone at 3000
  EXPECT_EQ(display_.GetTextFieldVisible(20), 1);
  const int refreshes = display_.refreshes;
  ui_.Advance(1);
  EXPECT_EQ(display_.GetTextFieldVisible(20), 0);
  EXPECT_EQ(display_.refreshes, refreshes + 1);
  // One shot: the timer is gone.
  EXPECT_FALSE(ui_.TimerActive(window_, 3));
  ui_.Advance(10000);
  EXPECT_EQ(display_.refreshes, refreshes + 1);
}

TEST(FormatScaledRes, ZeroTakesTheResolutionsUnit) {
  const CScaleTable s = MakeSecondsPerDivTable();
  const CScaleTable v = MakeVoltsPerDivTable(0);
  const struct {
    const CScaleTable& table;
    double x, resolution;
    const char* text;
  } cases[] = {
      {s, 0.0, 1e-5, "0.00 мкс"},
      {s, 0.0, 2.5e-9, "0.00 нс"},
      {s, 5e-4, 1e-5, "500 мкс"},      // not zero: its own unit
      {s, 1e-15, 1e-3, "0.00 мс"},     // prints as zero in пс
      {s, -1e-15, 1e-3, "0.00 мс"},    // and without a sign
      {v, 0.0, 0.002, "0.00 мВ"},
      {v, 0.99996, 0.002, "1.00 В"},   // rounding still steps the unit up
      {v, -0.6, 0.002, "-600 мВ"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatScaledRes(c.table, c.x, c.resolution), c.text) << c.x;
  EXPECT_EQ(FormatScaledRes(CScaleTable(), 0.0, 1.0), "");
}

TEST(OleText, RussianRoundTripAndBrokenBytes) {
  const std::string text = "Поз: 0.00 мкс °";
  const plotra::OleString wide = ToOleString(text);
  EXPECT_EQ(wide.size(), 15u);
  EXPECT_EQ(wide[0], L'П');
  EXPECT_EQ(FromOleString(wide), text);
  // A cut sequence and a stray continuation byte each show as one U+FFFD.
  const plotra::OleString broken = ToOleString(std::string("a\xD0") + "b\x80");
  EXPECT_EQ(broken, (plotra::OleString{L'a', 0xFFFD, L'b', 0xFFFD}));
}

}  // namespace
}  // namespace velmora
