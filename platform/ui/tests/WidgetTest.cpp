/*
 * Pins down the behaviour of the button, regulator, knob and text display controls without putting
 * them on a screen. Most tests install a handler that records into a local variable, act on the
 * control, then compare both the record and the control's own state. The recurring distinction is
 * between user actions, which a disabled control refuses, and program calls, which still work on
 * it. The last test repeats parts of this through numbered properties and methods, expecting the
 * same state and events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxindicatorctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"

using namespace ui;

TEST(Button, ClickTogglesStateBeforeTheEvent) {
  CKxbuttonctrl1 b;
  std::vector<int> seen;
  // The handler reads the state while the event is running, so the recorded 1, 0, 1 proves that
  // the toggle comes before the call and not after it.
  b.SetOnClick([&] { seen.push_back(b.GetState()); });
  EXPECT_TRUE(b.Click());
  EXPECT_TRUE(b.Click());
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
}

TEST(Button, ProgramStateRaisesNothingAndNormalises) {
  CKxbuttonctrl1 b;
  int clicks = 0;
  b.SetOnClick([&] { ++clicks; });
  // Any non-zero value is meant to be held as 1, so 5 reads back as 1; later comparisons can rely
  // on just 0 and 1.
  b.SetState(5);
  EXPECT_EQ(b.GetState(), 1);
  b.SetState(0);
  EXPECT_EQ(b.GetState(), 0);
  EXPECT_EQ(clicks, 0);
}

TEST(Button, DisabledOrHiddenIgnoresClicksAndKeepsState) {
  CKxbuttonctrl1 b;
  int clicks = 0;
  b.SetOnClick([&] { ++clicks; });
  b.SetState(1);
  b.EnableWindow(false);
  EXPECT_FALSE(b.Click());
  EXPECT_EQ(b.GetState(), 1);
  b.EnableWindow(true);
  b.ShowWindow(false);
  EXPECT_FALSE(b.Click());
  EXPECT_EQ(clicks, 0);
  b.ShowWindow(true);
  // With both conditions lifted, the click turns the preserved 1 into 0. It is the only one of the
  // three clicks to be counted.
  EXPECT_TRUE(b.Click());
  EXPECT_EQ(b.GetState(), 0);
  EXPECT_EQ(clicks, 1);
}

TEST(Regulator, SettingTheIndexSelectsAndRaisesTheEventEveryTime) {
  CKxregulatorctrl1 r;
  for (const char* t : {"НЕТ", "ЛИНЕЙНАЯ", "SIN(X / X"})
    r.AddItem(t);
  // Each entry pairs the index read back during the event with the text passed to it, which shows
  // that the selection is already in place when the handler runs.
  std::vector<std::pair<int, std::string>> seen;
  r.SetOnValueChanged(
      [&](const std::string& text) { seen.emplace_back(r.GetSelectedIndex(), text); });
  EXPECT_TRUE(r.SetSelectedIndex(1));
  EXPECT_TRUE(r.SetSelectedIndex(1)); // same index again still runs the handler
  EXPECT_TRUE(r.UserSelect(2));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(1, std::string("ЛИНЕЙНАЯ")));
  EXPECT_EQ(seen[2], std::make_pair(2, std::string("SIN(X / X")));
  EXPECT_EQ(r.GetCurrentText(), "SIN(X / X");
}

TEST(Regulator, OutOfRangeAndClearedLists) {
  CKxregulatorctrl1 r;
  int events = 0;
  r.SetOnValueChanged([&](const std::string&) { ++events; });
  EXPECT_FALSE(r.SetSelectedIndex(0)); // empty list
  r.AddItem("4");
  r.AddItem("8");
  // Adding items selects nothing: the index stays at -1 and the text stays empty until a selection
  // succeeds.
  EXPECT_EQ(r.GetSelectedIndex(), -1);
  EXPECT_EQ(r.GetCurrentText(), "");
  EXPECT_FALSE(r.SetSelectedIndex(2));
  // -1 is reported for no selection but is not accepted as an index, so it cannot be used to
  // deselect. Clear does that.
  EXPECT_FALSE(r.SetSelectedIndex(-1));
  EXPECT_TRUE(r.SetSelectedIndex(1));
  // The three refused calls raised nothing; only the selection of index 1 counts.
  EXPECT_EQ(events, 1);
  r.Clear();
  EXPECT_EQ(r.GetItemCount(), 0);
  EXPECT_EQ(r.GetSelectedIndex(), -1);
  EXPECT_EQ(r.GetCurrentText(), "");
}

TEST(Regulator, DisabledIgnoresUserButNotProgram) {
  CKxregulatorctrl1 r;
  r.AddItem("a");
  r.AddItem("b");
  int events = 0;
  r.SetOnValueChanged([&](const std::string&) { ++events; });
  r.EnableWindow(false);
  EXPECT_FALSE(r.UserSelect(1));
  EXPECT_EQ(r.GetSelectedIndex(), -1);
  EXPECT_TRUE(r.SetSelectedIndex(1)); // the program still puts values back
  EXPECT_EQ(events, 1);
}

// One row of the table: the limits and decimals to set up, the value given and the value the knob
// should hold afterwards.
struct KnobCase {
  float minimum, maximum;
  int16_t decimals;
  float given, held;
};

// GoogleTest finds this operator and uses it to print the parameter, so a failing row shows its
// numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const KnobCase& c) {
  return os << "[" << c.minimum << ", " << c.maximum << "] d" << c.decimals << " " << c.given
            << " -> " << c.held;
}

class KnobHolds : public ::testing::TestWithParam<KnobCase> {};

TEST_P(KnobHolds, ClampsAndRounds) {
  const KnobCase& c = GetParam();
  CKxindicatorctrl1 k;
  // Limits and decimals go in before the value, so that SetValue itself has to clamp and round
  // under the row's settings.
  k.SetMinimum(c.minimum);
  k.SetMaximum(c.maximum);
  k.SetDecimals(c.decimals);
  k.SetValue(c.given);
  EXPECT_FLOAT_EQ(k.GetValue(), c.held);
}

// Halves round away from zero: with no decimals 2.5 becomes 3, where rounding to even would give
// 2. 1.235001 lies just above the half, so the float representation of 1.235 does not decide the
// outcome. 4.96 rounds up onto the limit 5.0, while -0.0004 falls below the minimum and ends at 0.
INSTANTIATE_TEST_SUITE_P(Table, KnobHolds,
                         ::testing::Values(KnobCase{-99.99f, 99.99f, 2, 1.234f, 1.23f},
                                           KnobCase{-99.99f, 99.99f, 2, 1.235001f, 1.24f},
                                           KnobCase{-99.99f, 99.99f, 2, -2.346f, -2.35f},
                                           KnobCase{-99.99f, 99.99f, 2, 150.0f, 99.99f},
                                           KnobCase{-99.99f, 99.99f, 2, -1e9f, -99.99f},
                                           KnobCase{-5.0f, 5.0f, 1, 4.96f, 5.0f},
                                           KnobCase{-5.0f, 5.0f, 1, 5.04f, 5.0f},
                                           KnobCase{-5.0f, 5.0f, 0, 2.5f, 3.0f},
                                           KnobCase{0.0f, 10.0f, 3, -0.0004f, 0.0f}));

TEST(Knob, ProgramSetRaisesNothingUserTurnReportsTheHeldValue) {
  CKxindicatorctrl1 k;
  std::vector<float> seen;
  k.SetOnValueChanged([&](float v) { seen.push_back(v); });
  k.SetValue(3.0f);
  EXPECT_TRUE(seen.empty());
  // No limits are set in this test, so the 99.99 comes from the knob's defaults. The handler gets
  // the held value, not the 123.456 the user asked for.
  EXPECT_TRUE(k.UserSetValue(123.456f));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FLOAT_EQ(seen[0], 99.99f);
  k.EnableWindow(false);
  EXPECT_FALSE(k.UserSetValue(1.0f));
  EXPECT_FLOAT_EQ(k.GetValue(), 99.99f);
}

TEST(Knob, NarrowingTheRangeOrDecimalsBringsTheValueIntoLine) {
  CKxindicatorctrl1 k;
  k.SetValue(12.34f);
  k.SetDecimals(1);
  EXPECT_FLOAT_EQ(k.GetValue(), 12.3f);
  k.SetMaximum(10.0f);
  EXPECT_FLOAT_EQ(k.GetValue(), 10.0f);
  // NaN compares false with both limits, so a plain clamp could let it through; the knob is
  // expected to keep its previous 10.0.
  k.SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(k.GetValue(), 10.0f);
  // The step follows the decimals: one decimal gives 0.1.
  EXPECT_DOUBLE_EQ(k.Step(), 0.1);
}

TEST(TextDisplay, ShowsTheTextWithItsSpaces) {
  CTextdispctrl1 t;
  EXPECT_EQ(t.SetText("  Позиция  "), 1);
  EXPECT_EQ(t.GetText(), "  Позиция  ");
}

TEST(Colours, OnlyTheWidgetsOwnNumbersAreTaken) {
  CKxbuttonctrl1 b;
  CKxregulatorctrl1 r;
  CKxindicatorctrl1 k;
  CTextdispctrl1 t;
  // 64 is 0x40 and green occupies the middle byte, hence 0x004000.
  EXPECT_TRUE(b.SetColour(3, MakeRgb(0, 64, 0)));
  EXPECT_EQ(b.GetColour(3), 0x004000u);
  EXPECT_FALSE(b.SetColour(5, 1));
  EXPECT_TRUE(r.SetColour(7, 1));
  EXPECT_TRUE(r.SetColour(8, 2));
  // Colour numbers need not start at 1: the regulator takes 7 and 8 but refuses 1.
  EXPECT_FALSE(r.SetColour(1, 3));
  EXPECT_TRUE(k.SetColour(5, 1));
  EXPECT_TRUE(k.SetColour(6, 1));
  EXPECT_FALSE(k.SetColour(7, 1));
  EXPECT_TRUE(t.SetColour(1, 1));
  EXPECT_TRUE(t.SetColour(2, 1));
  EXPECT_FALSE(t.SetColour(3, 1));
}

TEST(Observer, ViewsHearOfChanges) {
  CKxbuttonctrl1 b;
  int changes = 0;
  b.SetChangeObserver([&](CWnd&) { ++changes; });
  b.SetCaption("ПУСК");
  b.SetCaption("ПУСК");
  b.EnableWindow(false);
  b.SetColour(1, 5);
  // The second SetCaption changes nothing and is not reported, which leaves the caption, the
  // enabling and the colour.
  EXPECT_EQ(changes, 3);
}

// The generic access reaches the same state as the typed calls.
TEST(Dispatch, ByNumber) {
  CKxbuttonctrl1 b;
  EXPECT_EQ(b.SetProperty(CKxbuttonctrl1::kDispState, int64_t{1}), DispStatus::Ok);
  EXPECT_EQ(b.GetState(), 1);
  EXPECT_EQ(b.SetProperty(CKxbuttonctrl1::kDispCaption, std::string("ВИД")), DispStatus::Ok);
  EXPECT_EQ(b.GetCaption(), "ВИД");
  // A colour number serves directly as a property number: property 2 is read back with
  // GetColour(2).
  EXPECT_EQ(b.SetProperty(2, int64_t{0x123456}), DispStatus::Ok);
  EXPECT_EQ(b.GetColour(2), 0x123456u);
  // A known member with a value of the wrong type gives BadArgument, whereas an unknown number
  // gives UnknownMember.
  EXPECT_EQ(b.SetProperty(CKxbuttonctrl1::kDispState, std::string("x")), DispStatus::BadArgument);
  EXPECT_EQ(b.SetProperty(99, int64_t{1}), DispStatus::UnknownMember);

  CKxregulatorctrl1 r;
  int events = 0;
  r.SetOnValueChanged([&](const std::string&) { ++events; });
  EXPECT_EQ(r.Invoke(CKxregulatorctrl1::kMethodAddItem, {std::string("АВТО")}, nullptr),
            DispStatus::Ok);
  EXPECT_EQ(r.Invoke(CKxregulatorctrl1::kMethodAddItem, {std::string("ОБЫЧНЫЙ")}, nullptr),
            DispStatus::Ok);
  EXPECT_EQ(r.SetProperty(CKxregulatorctrl1::kDispSelectedIndex, int64_t{1}), DispStatus::Ok);
  DispValue v;
  EXPECT_EQ(r.GetProperty(CKxregulatorctrl1::kDispCurrentText, v), DispStatus::Ok);
  EXPECT_EQ(std::get<std::string>(v), "ОБЫЧНЫЙ");
  EXPECT_EQ(r.GetProperty(CKxregulatorctrl1::kDispItemCount, v), DispStatus::Ok);
  EXPECT_EQ(std::get<int64_t>(v), 2);
  // Selecting through the property raises the same event as SetSelectedIndex; adding the two items
  // raised none.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(r.Invoke(CKxregulatorctrl1::kMethodClear, {}, nullptr), DispStatus::Ok);
  EXPECT_EQ(r.GetItemCount(), 0);

  CKxindicatorctrl1 k;
  EXPECT_EQ(k.Invoke(CKxindicatorctrl1::kMethodSetValue, {2.345}, nullptr), DispStatus::Ok);
  EXPECT_EQ(k.GetProperty(CKxindicatorctrl1::kDispValue, v), DispStatus::Ok);
  // The value travels as a double but is compared as a float, the type GetValue is checked in.
  // 2.345 is held as 2.35 with the default decimals.
  EXPECT_FLOAT_EQ(static_cast<float>(std::get<double>(v)), 2.35f);
  EXPECT_EQ(k.SetProperty(CKxindicatorctrl1::kDispDecimals, int64_t{0}), DispStatus::Ok);
  // Dropping to no decimals rounds the held 2.35 again, giving 2.
  EXPECT_FLOAT_EQ(k.GetValue(), 2.0f);
  EXPECT_EQ(k.Invoke(CKxindicatorctrl1::kMethodSetValue, {}, nullptr), DispStatus::BadArgument);

  CTextdispctrl1 t;
  EXPECT_EQ(t.Invoke(CTextdispctrl1::kMethodSetText, {std::string(" Сек/дел ")}, &v),
            DispStatus::Ok);
  // The result slot receives what SetText returns, here 1.
  EXPECT_EQ(std::get<int64_t>(v), 1);
  EXPECT_EQ(t.GetText(), " Сек/дел ");
}
