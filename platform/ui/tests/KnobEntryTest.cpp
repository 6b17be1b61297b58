// Typing into a knob: only what its digits and decimals can show is taken.
#include <gtest/gtest.h>

#include "ui/DialogUnits.h"
#include "ui/KnobEntry.h"

namespace ui {
namespace {

TEST(KnobEntry, TakesSignDigitsAndDecimalsWithinTheKnobsForm) {
  KnobEntry e(4, 2); // the panel's knobs: two digits before the point, two after
  for (char c : std::string("-12.345"))
    e.Type(c);
  EXPECT_EQ(e.Text(), "-12.34");
  EXPECT_FLOAT_EQ(*e.Value(), -12.34f);

  KnobEntry f(4, 2);
  EXPECT_TRUE(f.Type('9'));
  EXPECT_TRUE(f.Type('9'));
  EXPECT_FALSE(f.Type('9')); // a third integer digit does not fit
  EXPECT_FALSE(f.Type('-')); // a sign only comes first
  EXPECT_TRUE(f.Type(','));  // either decimal mark
  EXPECT_FALSE(f.Type('.'));
  EXPECT_FALSE(f.Type('x'));
  EXPECT_EQ(f.Text(), "99.");
  f.Backspace();
  f.Backspace();
  EXPECT_EQ(f.Text(), "9");
}

TEST(KnobEntry, NothingButASignOrPointIsNoValue) {
  KnobEntry e(4, 2);
  EXPECT_FALSE(e.Value().has_value());
  e.Type('-');
  e.Type('.');
  EXPECT_FALSE(e.Value().has_value());
  KnobEntry whole(3, 0);
  EXPECT_FALSE(whole.Type('.'));
}

TEST(KnobEntry, ValueTextShowsSignAndDecimals) {
  EXPECT_EQ(FormatKnobValue(2.5f, 2), "+2.50");
  EXPECT_EQ(FormatKnobValue(-0.1f, 2), "-0.10");
  EXPECT_EQ(FormatKnobValue(-0.0001f, 2), "+0.00");
  EXPECT_EQ(FormatKnobValue(7.0f, 0), "+7");
}

TEST(DialogUnits, QuarterAndEighthOfTheBaseUnits) {
  const DialogBaseUnits base{6, 13};
  EXPECT_EQ(DialogRectToPixels(258, 24, 54, 12, base), (Rect{387, 39, 468, 58}));
  EXPECT_EQ(DialogUnitsToPixelsX(556, base), 834);
  EXPECT_EQ(DialogUnitsToPixelsY(190, base), 308);
  // Without a back end the defaults serve.
  EXPECT_EQ(CurrentDialogBaseUnits().x, 6);
}

} // namespace
} // namespace ui
