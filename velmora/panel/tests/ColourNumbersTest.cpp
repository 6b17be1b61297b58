// Where each colour of the scheme goes: by widget kind and state to the
// widget's colour numbers, and to the display, with a scheme whose 33 colours
// all differ so that a colour in the wrong slot shows.
#include "PanelFixture.h"

#include <cmath>

#include "acquisition/DisplayTextFields.h"

namespace velmora::test {
namespace {

::testing::AssertionResult NearColour(ui::OleColor got, ui::OleColor want) {
  // Compares the three low bytes one by one and allows a difference of one in each, so 0x7F
  // matches 0x80 but not 0x81. Bits above the lowest 24 are ignored.
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 1)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  }
  return ::testing::AssertionSuccess();
}

// Builds the scheme from a counter that grows by 0x00030507 for each colour. The third byte rises
// by exactly 3 per step, as no carry reaches it over 33 steps, so any two colours differ by more
// than the tolerance of one in NearColour and a swapped slot can't pass.
COscColor DistinctScheme() {
  COscColor s;
  uint32_t next = 0x00102030;
  auto c = [&] { return next += 0x00030507; };
  // C++ leaves the order in which the c() arguments are evaluated open, so which field gets which
  // value may vary. Compare with the fields of the scheme, not with fixed numbers.
  for (CButtonColor* b : {&s.headButtons, &s.headButtonsDisabled, &s.buttons, &s.buttonsDisabled})
    *b = CButtonColor(c(), c(), c());
  for (CControlColor* k : {&s.knobs, &s.knobsDisabled, &s.lists, &s.listsDisabled, &s.labels, &s.labelsDisabled})
    *k = CControlColor(c(), c());
  for (auto& d : s.display.colours)
    d = c();
  return s;
}

class ColourNumbers : public PanelFixture {
 protected:
  // Run creates the window after SetUp, so the hook is in place by then. It returns false, as the
  // fixture does without a hook, so only the colours differ from a plain start.
  void SetUp() override {
    PanelFixture::SetUp();
    ext_.load = [this](CKxOscillographDlg& d) {
      d.Colours() = scheme_;
      return false;
    };
  }
  // Filled when the fixture is constructed, before SetUp hands it to the hook, and const so that
  // the tests compare with what was loaded.
  const COscColor scheme_ = DistinctScheme();
};

TEST_F(ColourNumbers, EachWidgetKindTakesItsGroupsColoursByNumber) {
  Run([&](CKxOscillographDlg& d) {
    // Channel 2 off: its invert button shows a disabled plain button.
    ASSERT_TRUE(d.Button(kIdChannel2)->Click());
    const COscColor& s = scheme_;
    struct Case {
      int id;
      bool enabled;
      int number;
      ui::OleColor want;
    } cases[] = {
        // Head buttons: text 1, background 2, pressed 3.
        {kIdChannel1, true, 1, s.headButtons.text},
        {kIdMath, true, 2, s.headButtons.background},
        {kIdTrigger, true, 3, s.headButtons.pressed},
        {kIdHorizontal, true, 1, s.headButtons.text},
        // Other buttons.
        {kIdRun, true, 1, s.buttons.text},
        {kIdRun, true, 2, s.buttons.background},
        {kIdRun, true, 3, s.buttons.pressed},
        {kIdInvert2, false, 1, s.buttonsDisabled.text},
        {kIdInvert2, false, 2, s.buttonsDisabled.background},
        {kIdInvert2, false, 3, s.buttonsDisabled.pressed},
        // Knobs: text 5, background 6.
        {kIdPosition1, true, 5, s.knobs.text},
        {kIdPosition1, true, 6, s.knobs.background},
        {kIdPositionMath, false, 5, s.knobsDisabled.text},
        {kIdPositionMath, false, 6, s.knobsDisabled.background},
        // Lists: text 8, background 7.
        {kIdTriggerSource, true, 8, s.lists.text},
        {kIdTriggerSource, true, 7, s.lists.background},
        {kIdMathOperation, false, 8, s.listsDisabled.text},
        {kIdMathOperation, false, 7, s.listsDisabled.background},
        // Text displays: text 2, background 1.
        {kIdCapTriggerSource, true, 2, s.labels.text},
        {kIdCapTriggerSource, true, 1, s.labels.background},
        {kIdCapPositionMath, false, 2, s.labelsDisabled.text},
        {kIdCapPositionMath, false, 1, s.labelsDisabled.background},
    };
    // The enabled state is checked along with the colour, because it decides whether the normal or
    // the disabled group applies.
    for (const Case& c : cases) {
      // The cast gives null for a control of another type. ASSERT then leaves only this lambda, so
      // the modal run still ends normally.
      auto* w = dynamic_cast<ui::CPanelControl*>(d.Control(c.id));
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_EQ(w->IsWindowEnabled(), c.enabled) << c.id;
      EXPECT_EQ(w->GetColour(c.number), c.want) << "widget " << c.id << " colour " << c.number;
    }
  });
}

TEST_F(ColourNumbers, TheDisplayTakesItsNineColours) {
  // Colours are read back through the display control and compared by NearColour, whereas the
  // widgets above must return theirs exactly.
  Run([&](CKxOscillographDlg& d) {
    plotra::_DPlotra& p = d.Display();
    const CDispColor& c = scheme_.display;
    EXPECT_TRUE(NearColour(p.GetChannelColor(0), c[0]));
    EXPECT_TRUE(NearColour(p.GetChannelColor(1), c[1]));
    EXPECT_TRUE(NearColour(p.GetChannelColor(2), c[2]));
    EXPECT_TRUE(NearColour(p.get_ClrMarkerX(), c[3]));
    EXPECT_TRUE(NearColour(p.get_ClrMarkerY(), c[4]));
    EXPECT_TRUE(NearColour(p.get_ClrDelay(), c[5]));
    EXPECT_TRUE(NearColour(p.get_ClrGrid(), c[6]));
    EXPECT_TRUE(NearColour(p.get_ClrBgr(), c[7]));
    // The two caption fields share the ninth colour, so ten reads cover nine colours.
    EXPECT_TRUE(NearColour(p.GetTextFieldTextColor(kTimebaseCaptionField), c[8]));
    EXPECT_TRUE(NearColour(p.GetTextFieldTextColor(kDelayCaptionFieldIndex), c[8]));
  });
}

} // namespace
} // namespace velmora::test
