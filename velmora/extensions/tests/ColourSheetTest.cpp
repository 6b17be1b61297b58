// "ВИД" in the whole program: the colour sheet on the scheme's copy, what OK
// applies to the display and the panel, and what Cancel leaves alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <com/PropertyBag.h>

#include "ProgramFixture.h"
#include "acquisition/DisplayTextFields.h"
#include "settings/CKxOscPropSheet.h"
#include "settings/ColourPresets.h"

namespace velmora::test {
namespace {

using ui::MakeRgb;
using ui::OleColor;

// The display keeps colours as floats: each part within one step.
::testing::AssertionResult NearColour(OleColor got, OleColor want) {
  // Only the three low bytes are compared, at bits 0, 8 and 16; anything above bit 23 is ignored.
  // A grid part of 105 read back as 104 passes, 103 fails.
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 1)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  }
  return ::testing::AssertionSuccess();
}

// Every colour the panel's widgets and the display show.
struct Screen {
  // Control id first, then the widget's own colour number. Widgets of different kinds may list
  // different numbers, so each keeps a map of its own.
  std::map<int, std::map<int, OleColor>> widgets;
  // The order is fixed by Capture: six single colours, three channels, then the text fields. Two
  // screens compare correctly only because both are filled in that order.
  std::vector<OleColor> display;
  // Exact comparison is right here, without NearColour: both sides come from the same getters, so
  // an untouched colour reads back the same each time.
  bool operator==(const Screen& o) const { return widgets == o.widgets && display == o.display; }
};

// Takes a snapshot by value, so a test can hold one from before the sheet and compare it with the
// state afterwards. Children that are not panel controls fail the dynamic_cast and are left out.
Screen Capture(CKxOscillographDlg& d) {
  Screen s;
  for (ui::CWnd* child : d.Children())
    if (auto* w = dynamic_cast<ui::CPanelControl*>(child))
      for (int n : w->ColourNumbers())
        s.widgets[w->GetDlgCtrlID()][n] = w->GetColour(n);
  plotra::_DPlotra& p = d.Display();
  s.display = {p.get_ClrBgr(), p.get_ClrGrid(), p.get_ClrDelay(), p.get_ClrMarkerX(),
               p.get_ClrMarkerY(), p.get_ClrSynchLevel()};
  // Display channels are numbered 0 for math, then 1 and 2, the same order as the sheet's channel
  // list.
  for (int k = 0; k < 3; ++k)
    s.display.push_back(p.GetChannelColor(k));
  for (int f = 0; f < kDisplayTextFieldCount; ++f)
    s.display.push_back(p.GetTextFieldTextColor(f));
  return s;
}

// Each test runs the program through Run and drives the sheet through View. The helpers return
// void because ASSERT and FAIL need that; a failure in a helper leaves only the helper, and the
// test body goes on.
class ColourSheet : public ProgramFixture {
 protected:
  // Presses "ВИД" with sheet playing the user inside the colour sheet.
  void View(CKxOscillographDlg& d, std::function<void(CKxOscPropSheet&)> sheet) {
    // The script has to be queued before the click, because the sheet runs inside Click and takes
    // its user from the queue. The sheet function is copied into the script, but what a test's
    // lambda captures by reference must live until View returns.
    ui_->PushPropertySheetScript([sheet](ui::CPropertySheet& s) { sheet(static_cast<CKxOscPropSheet&>(s)); });
    // The count is compared as a difference, so a test may call View more than once. It also
    // proves that the script really ran; otherwise the expectations inside it would be skipped
    // unnoticed.
    const size_t runs = ui_->PropertySheetRuns();
    ASSERT_TRUE(d.Button(kIdView)->Click());
    EXPECT_EQ(ui_->PropertySheetRuns(), runs + 1);
    EXPECT_EQ(d.Button(kIdView)->GetState(), 0) << "ВИД is released afterwards";
  }
  // Clicks a swatch while the chooser will answer with colour.
  void Pick(ui::CColourSwatch& swatch, OleColor colour) {
    // The answer goes in first, since the chooser opens during the swatch's click and needs its
    // reply ready.
    ui_->PushColourAnswer(ui::HeadlessUi::PickColour(colour));
    ASSERT_TRUE(swatch.Click());
  }
  // Finds the entry by its exact text and selects it as a user would, so the list's change
  // handling runs too. The math entry has a leading space that the caller must include.
  static void Select(ui::CComboBox& list, const std::string& text) {
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.Items()[static_cast<size_t>(i)] == text) {
        ASSERT_TRUE(list.UserSelect(i));
        return;
      }
    FAIL() << "no item " << text;
  }
  // The same search for a list on the front panel, which is a different widget class from the
  // combo boxes of the sheet.
  static void ChooseOnPanel(CKxOscillographDlg& d, int id, const std::string& text) {
    ui::CKxregulatorctrl1* l = d.List(id);
    for (int i = 0; i < l->GetItemCount(); ++i)
      if (l->Items()[static_cast<size_t>(i)] == text) {
        ASSERT_TRUE(l->UserSelect(i));
        return;
      }
    FAIL() << "no item " << text;
  }

};

// Fixes the starting point that later tests rely on. The display is checked with the tolerance,
// while the window's scheme holds whole colour values and must match exactly.
TEST_F(ColourSheet, WithoutASettingsFileTheDisplayHasTheDefaultColours) {
  Run([&](CKxOscillographDlg& d) {
    plotra::_DPlotra& p = d.Display();
    EXPECT_TRUE(NearColour(p.get_ClrBgr(), MakeRgb(0, 0, 0)));
    EXPECT_TRUE(NearColour(p.get_ClrGrid(), MakeRgb(105, 105, 105)));
    EXPECT_TRUE(NearColour(p.GetChannelColor(1), MakeRgb(240, 230, 140)));
    EXPECT_TRUE(NearColour(p.GetChannelColor(2), MakeRgb(135, 206, 250)));
    EXPECT_EQ(d.Colours(), DefaultColourScheme());
  });
}

TEST_F(ColourSheet, OpensOnTheDisplayPageShowingTheScheme) {
  Run([&](CKxOscillographDlg& d) {
    View(d, [&](CKxOscPropSheet& s) {
      EXPECT_EQ(s.GetWindowText(), "Свойства");
      ASSERT_EQ(s.PageCount(), 2);
      EXPECT_EQ(s.Page(0).Title(), "Цвета дисплея");
      EXPECT_EQ(s.Page(1).Title(), "Цвета оболочки");
      EXPECT_EQ(s.ActiveIndex(), 0);
      CPage1& p = s.DisplayPage();
      EXPECT_EQ(p.ChannelList().Items(), (std::vector<std::string>{" Матем", "1", "2"}));
      // Index 1 is channel 1, because the math entry stands at index 0. Tests that pick a channel
      // colour without calling Select therefore change channel 1.
      EXPECT_EQ(p.ChannelList().GetCurSel(), 1);
      EXPECT_EQ(p.MarkerList().Items(), (std::vector<std::string>{"Вертикальные", "Горизонтальные"}));
      EXPECT_EQ(p.MarkerList().GetCurSel(), 0);
      EXPECT_EQ(p.Swatch(CPage1::kIdChannelSwatch).Colour(), MakeRgb(240, 230, 140));
      // The tip is written red, green, blue in hex: 240 is F0, 230 is E6 and 140 is 8C.
      EXPECT_EQ(p.Swatch(CPage1::kIdChannelSwatch).ToolTip(), "#F0E68C");
      EXPECT_EQ(p.Swatch(CPage1::kIdMarkerSwatch).Colour(), MakeRgb(255, 0, 0));
      EXPECT_EQ(p.Swatch(CPage1::kIdGridSwatch).Colour(), MakeRgb(105, 105, 105));
      EXPECT_EQ(p.GetDlgItem(CPage1::kIdDelayLabel)->GetWindowText(), "Цвет маркера задержки");
      ASSERT_TRUE(s.SetActivePage(1));
      CPage2& p2 = s.ShellPage();
      EXPECT_EQ(p2.GetDlgItem(1217)->GetWindowText(), "Заголовочные кнопки");
      EXPECT_EQ(p2.Swatch(1199).Colour(), MakeRgb(128, 255, 0));
      EXPECT_EQ(p2.Swatch(1205).Colour(), MakeRgb(0, 0, 0));
      EXPECT_EQ(p2.Swatch(CPage2::kIdDisabledTextSwatch).Colour(), MakeRgb(200, 200, 200));
      s.PressCancel();
    });
  });
}

TEST_F(ColourSheet, ANewChannel2ColourAlsoRecoloursTheLevelMarkerWhenChannel2Triggers) {
  const OleColor violet = MakeRgb(180, 60, 220);
  Run([&](CKxOscillographDlg& d) {
    // The source is chosen before the sheet opens, so the level marker and the trigger caption
    // already belong to channel 2 when OK applies the new colour.
    ChooseOnPanel(d, kIdTriggerSource, "КАНАЛ 2");
    View(d, [&](CKxOscPropSheet& s) {
      Select(s.DisplayPage().ChannelList(), "2");
      // One swatch serves all channels. Seeing the old colour of channel 2 first shows that the
      // selection moved the swatch, so the pick below lands on channel 2 and not on channel 1.
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdChannelSwatch).Colour(), MakeRgb(135, 206, 250));
      Pick(s.DisplayPage().Swatch(CPage1::kIdChannelSwatch), violet);
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdChannelSwatch).Colour(), violet);
      s.PressOK();
    });
    plotra::_DPlotra& p = d.Display();
    // The scheme keeps the picked value itself and is compared exactly; the display lines after it
    // need the tolerance.
    EXPECT_EQ(d.Colours().display[kDispChannel2], violet);
    EXPECT_TRUE(NearColour(p.GetChannelColor(2), violet));
    EXPECT_TRUE(NearColour(p.get_ClrSynchLevel(), violet));
    EXPECT_TRUE(NearColour(p.GetTextFieldTextColor(kTriggerCaptionFieldIndex), violet));
    EXPECT_TRUE(NearColour(p.GetTextFieldTextColor(ScaleCaptionField(2)), violet));
    EXPECT_TRUE(NearColour(p.GetChannelColor(1), MakeRgb(240, 230, 140)));
  });
}

TEST_F(ColourSheet, ANewChannel1ColourLeavesTheLevelMarkerOfChannel2) {
  Run([&](CKxOscillographDlg& d) {
    ChooseOnPanel(d, kIdTriggerSource, "КАНАЛ 2");
    // Read after the source change, so it is the marker's colour under channel 2. Read earlier, it
    // could differ for a reason that has nothing to do with the sheet.
    const OleColor level = d.Display().get_ClrSynchLevel();
    View(d, [&](CKxOscPropSheet& s) {
      Pick(s.DisplayPage().Swatch(CPage1::kIdChannelSwatch), MakeRgb(10, 200, 10));
      s.PressOK();
    });
    EXPECT_TRUE(NearColour(d.Display().GetChannelColor(1), MakeRgb(10, 200, 10)));
    EXPECT_EQ(d.Display().get_ClrSynchLevel(), level);
    // The measurement fields follow their source, channel 1.
    EXPECT_TRUE(NearColour(d.Display().GetTextFieldTextColor(0), MakeRgb(10, 200, 10)));
  });
}

// Moving through the two lists only changes which colour a swatch shows. It must not count as a
// change, so OK afterwards has nothing to apply and the whole screen stays equal to the snapshot.
TEST_F(ColourSheet, ChoosingHorizontalCursorsOnlyShowsTheirColour) {
  Run([&](CKxOscillographDlg& d) {
    const Screen before = Capture(d);
    View(d, [&](CKxOscPropSheet& s) {
      Select(s.DisplayPage().MarkerList(), "Горизонтальные");
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdMarkerSwatch).Colour(), MakeRgb(0, 0, 255));
      Select(s.DisplayPage().ChannelList(), " Матем");
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdChannelSwatch).Colour(), MakeRgb(255, 0, 0));
      EXPECT_FALSE(s.Changes().Any());
      s.PressOK();
    });
    EXPECT_EQ(d.Colours(), DefaultColourScheme());
    EXPECT_TRUE(Capture(d) == before);
  });
}

// The marker swatch is shared by both cursors, so the pick must go to the listed one alone: the
// horizontal cursor turns cyan and the vertical one keeps its red. The background is changed in
// the same sheet to show that one OK applies several choices.
TEST_F(ColourSheet, TheChosenCursorColourGoesToTheListedCursor) {
  Run([&](CKxOscillographDlg& d) {
    View(d, [&](CKxOscPropSheet& s) {
      Select(s.DisplayPage().MarkerList(), "Горизонтальные");
      Pick(s.DisplayPage().Swatch(CPage1::kIdMarkerSwatch), MakeRgb(0, 255, 255));
      Pick(s.DisplayPage().Swatch(CPage1::kIdBackgroundSwatch), MakeRgb(20, 20, 60));
      s.PressOK();
    });
    EXPECT_TRUE(NearColour(d.Display().get_ClrMarkerY(), MakeRgb(0, 255, 255)));
    EXPECT_TRUE(NearColour(d.Display().get_ClrMarkerX(), MakeRgb(255, 0, 0)));
    EXPECT_TRUE(NearColour(d.Display().get_ClrBgr(), MakeRgb(20, 20, 60)));
    EXPECT_EQ(d.Colours().display[kDispMarkerY], MakeRgb(0, 255, 255));
  });
}

TEST_F(ColourSheet, ADisabledColourReachesOnlyDisabledWidgets) {
  const OleColor text = MakeRgb(90, 10, 10), back = MakeRgb(250, 220, 220);
  Run([&](CKxOscillographDlg& d) {
    // The test needs a widget in each state before the sheet opens: the math knob disabled and the
    // channel 1 knob enabled. Without them the checks below would prove nothing.
    ASSERT_FALSE(d.Knob(kIdPositionMath)->IsWindowEnabled()); // the math channel starts off
    ASSERT_TRUE(d.Knob(kIdPosition1)->IsWindowEnabled());
    const Screen before = Capture(d);
    View(d, [&](CKxOscPropSheet& s) {
      ASSERT_TRUE(s.SetActivePage(1));
      Pick(s.ShellPage().Swatch(CPage2::kIdDisabledTextSwatch), text);
      Pick(s.ShellPage().Swatch(CPage2::kIdDisabledBackgroundSwatch), back);
      s.PressOK();
    });
    EXPECT_EQ(d.Knob(kIdPositionMath)->GetColour(ui::CKxindicatorctrl1::kColourText), text);
    EXPECT_EQ(d.Knob(kIdPositionMath)->GetColour(ui::CKxindicatorctrl1::kColourBackground), back);
    EXPECT_EQ(d.List(kIdMathOperation)->GetColour(ui::CKxregulatorctrl1::kColourText), text);
    EXPECT_EQ(d.Label(kIdCapPositionMath)->GetColour(ui::CTextdispctrl1::kColourBackground), back);
    // Every enabled widget kept its colours.
    const Screen after = Capture(d);
    // The sheet's choice does not depend on which widgets are disabled, so the loop filters by the
    // present state and compares all colour numbers of an enabled widget with its snapshot.
    for (const auto& [id, colours] : after.widgets)
      if (d.Control(id)->IsWindowEnabled()) {
        EXPECT_EQ(colours, before.widgets.at(id)) << "widget " << id;
      }
    // Stored for every kind, pressed following the background.
    for (const CButtonColor* b : {&d.Colours().headButtonsDisabled, &d.Colours().buttonsDisabled})
      EXPECT_EQ(*b, CButtonColor(text, back, back));
    for (const CControlColor* c : {&d.Colours().knobsDisabled, &d.Colours().listsDisabled, &d.Colours().labelsDisabled})
      EXPECT_EQ(*c, CControlColor(text, back));
    // A widget disabled later takes the new pair; enabled again, its group's.
    ASSERT_TRUE(d.Button(kIdChannel2)->Click());
    // The click switched channel 2 off and so disabled its invert button. That happens after the
    // sheet has closed, so the button must take its colours from the stored scheme.
    EXPECT_EQ(d.Button(kIdInvert2)->GetColour(ui::CKxbuttonctrl1::kColourText), text);
    EXPECT_EQ(d.Button(kIdInvert2)->GetColour(ui::CKxbuttonctrl1::kColourPressed), back);
    ASSERT_TRUE(d.Button(kIdChannel2)->Click());
    EXPECT_EQ(d.Button(kIdInvert2)->GetColour(ui::CKxbuttonctrl1::kColourText), MakeRgb(0, 128, 0));
  });
}

TEST_F(ColourSheet, AnEnabledGroupColourReachesOnlyEnabledWidgetsOfThatGroup) {
  const OleColor orange = MakeRgb(255, 140, 0);
  Run([&](CKxOscillographDlg& d) {
    View(d, [&](CKxOscPropSheet& s) {
      ASSERT_TRUE(s.SetActivePage(1));
      Pick(s.ShellPage().Swatch(1204), orange); // "Поля ввода", text
      s.PressOK();
    });
    EXPECT_EQ(d.Knob(kIdPosition1)->GetColour(ui::CKxindicatorctrl1::kColourText), orange);
    // The math knob belongs to the same group but is disabled, so it keeps the disabled grey of
    // 200, 200, 200. The trigger source list is enabled but belongs to another group, so it keeps
    // its green.
    EXPECT_EQ(d.Knob(kIdPositionMath)->GetColour(ui::CKxindicatorctrl1::kColourText), MakeRgb(200, 200, 200));
    EXPECT_EQ(d.List(kIdTriggerSource)->GetColour(ui::CKxregulatorctrl1::kColourText), MakeRgb(0, 128, 0));
    EXPECT_EQ(d.Colours().knobs.text, orange);
    // The math channel switched on shows the new colour too.
    ASSERT_TRUE(d.Button(kIdMath)->Click());
    EXPECT_EQ(d.Knob(kIdPositionMath)->GetColour(ui::CKxindicatorctrl1::kColourText), orange);
  });
}

// The choices cover both pages and both enabled and disabled colours, so a value that reached the
// window before OK would show up in the scheme or in the snapshot.
TEST_F(ColourSheet, CancelAfterSeveralChoicesLeavesDisplayAndPanelAsTheyWere) {
  Run([&](CKxOscillographDlg& d) {
    const Screen before = Capture(d);
    View(d, [&](CKxOscPropSheet& s) {
      Pick(s.DisplayPage().Swatch(CPage1::kIdGridSwatch), MakeRgb(1, 2, 3));
      Pick(s.DisplayPage().Swatch(CPage1::kIdChannelSwatch), MakeRgb(4, 5, 6));
      ASSERT_TRUE(s.SetActivePage(1));
      Pick(s.ShellPage().Swatch(1200), MakeRgb(7, 8, 9));
      Pick(s.ShellPage().Swatch(CPage2::kIdDisabledTextSwatch), MakeRgb(10, 11, 12));
      // The preset button is only looked up, not pressed; what Cancel drops here is the four
      // picked colours.
      ASSERT_TRUE(s.ShellPage().GetDlgItem(kIdPresetLight) != nullptr);
      s.PressCancel();
    });
    EXPECT_EQ(d.Colours(), DefaultColourScheme());
    EXPECT_TRUE(Capture(d) == before);
  });
}

// Two cancels must not be confused: here the chooser is cancelled while the sheet itself is closed
// with OK. The swatch keeps its colour, no change is recorded, and the chooser must have been
// opened on the swatch's present colour.
TEST_F(ColourSheet, ACancelledChoiceChangesNothingAndTheChooserStartsAtTheSwatch) {
  Run([&](CKxOscillographDlg& d) {
    View(d, [&](CKxOscPropSheet& s) {
      ui_->PushColourAnswer(ui::HeadlessUi::CancelColour());
      ASSERT_TRUE(s.DisplayPage().Swatch(CPage1::kIdGridSwatch).Click());
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdGridSwatch).Colour(), MakeRgb(105, 105, 105));
      EXPECT_FALSE(s.Changes().Any());
      s.PressOK();
    });
    ASSERT_EQ(ui_->ColourChoosers().size(), 1u);
    EXPECT_EQ(ui_->ColourChoosers()[0].initial, MakeRgb(105, 105, 105));
    EXPECT_TRUE(ui_->ColourChoosers()[0].fullOpen);
    EXPECT_EQ(d.Colours(), DefaultColourScheme());
  });
}

TEST_F(ColourSheet, CustomColoursStayForTheWholeRun) {
  Run([&](CKxOscillographDlg& d) {
    View(d, [&](CKxOscPropSheet& s) {
      // The second argument places the colour in custom slot 5. The sheet is then cancelled, yet
      // the slot must survive, because custom colours are kept outside the sheet's copy of the
      // scheme.
      ui_->PushColourAnswer(ui::HeadlessUi::PickColour(MakeRgb(1, 99, 1), 5));
      ASSERT_TRUE(s.DisplayPage().Swatch(CPage1::kIdGridSwatch).Click());
      s.PressCancel();
    });
    View(d, [&](CKxOscPropSheet& s) {
      // This chooser is opened only so that the custom colours handed to it are recorded; its
      // cancelled answer leaves slot 5 as the first one set it.
      ui_->PushColourAnswer(ui::HeadlessUi::CancelColour());
      ASSERT_TRUE(s.DisplayPage().Swatch(CPage1::kIdDelaySwatch).Click());
      s.PressCancel();
    });
    ASSERT_EQ(ui_->ColourChoosers().size(), 2u);
    EXPECT_EQ(ui_->ColourChoosers()[0].customColours, ui::CustomColours{}); // all 0 at first
    EXPECT_TRUE(ui_->ColourChoosers()[1].hasCustomColours);
    EXPECT_EQ(ui_->ColourChoosers()[1].customColours[5], MakeRgb(1, 99, 1));
    EXPECT_EQ(ext_->CustomColours()[5], MakeRgb(1, 99, 1));
  });
}

TEST_F(ColourSheet, TheLightSchemeReachesEveryColourOnOK) {
  const COscColor light = LightPrintColourScheme();
  Run([&](CKxOscillographDlg& d) {
    View(d, [&](CKxOscPropSheet& s) {
      ASSERT_TRUE(s.SetActivePage(1));
      auto* button = dynamic_cast<ui::CPushButton*>(s.ShellPage().GetDlgItem(kIdPresetLight));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->GetWindowText(), "Светлая (для печати)");
      ASSERT_TRUE(button->Click());
      // The page shows the scheme at once, the other page when it is shown.
      EXPECT_EQ(s.ShellPage().Swatch(1199).Colour(), light.headButtons.text);
      ASSERT_TRUE(s.SetActivePage(0));
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdBackgroundSwatch).Colour(), MakeRgb(255, 255, 255));
      s.PressOK();
    });
    EXPECT_EQ(d.Colours(), light);
    plotra::_DPlotra& p = d.Display();
    EXPECT_TRUE(NearColour(p.get_ClrBgr(), MakeRgb(255, 255, 255)));
    EXPECT_TRUE(NearColour(p.get_ClrGrid(), light.display[kDispGrid]));
    EXPECT_TRUE(NearColour(p.get_ClrDelay(), light.display[kDispDelay]));
    // The first three display entries of the scheme are the channel colours in the display's own
    // numbering, so one index serves both sides.
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(NearColour(p.GetChannelColor(k), light.display[static_cast<size_t>(k)]));
    EXPECT_TRUE(NearColour(p.GetTextFieldTextColor(kTimebaseCaptionField), light.display[kDispCaptions]));
    EXPECT_TRUE(NearColour(p.GetTextFieldTextColor(kDelayCaptionFieldIndex), light.display[kDispCaptions]));
    // One widget is sampled from each of several groups: a head button, a plain button, a knob
    // that is disabled because math is off, and a label. Each must show its own group's entry.
    EXPECT_EQ(d.Button(kIdChannel1)->GetColour(ui::CKxbuttonctrl1::kColourBackground), light.headButtons.background);
    EXPECT_EQ(d.Button(kIdRun)->GetColour(ui::CKxbuttonctrl1::kColourText), light.buttons.text);
    EXPECT_EQ(d.Knob(kIdPositionMath)->GetColour(ui::CKxindicatorctrl1::kColourBackground), light.knobsDisabled.background);
    EXPECT_EQ(d.Label(kIdCapTriggerSource)->GetColour(ui::CTextdispctrl1::kColourBackground), light.labels.background);
  });
}

TEST_F(ColourSheet, TheDefaultSchemeBringsTheStartColoursBack) {
  Run([&](CKxOscillographDlg& d) {
    // Taken before any change, this snapshot is what the second sheet must bring back. The first
    // sheet is closed with OK, so the default preset starts from colours that are really applied,
    // not from a pending choice.
    const Screen start = Capture(d);
    View(d, [&](CKxOscPropSheet& s) {
      Pick(s.DisplayPage().Swatch(CPage1::kIdGridSwatch), MakeRgb(1, 2, 3));
      ASSERT_TRUE(static_cast<ui::CPushButton*>(s.DisplayPage().GetDlgItem(kIdPresetLight))->Click());
      s.PressOK();
    });
    View(d, [&](CKxOscPropSheet& s) {
      ASSERT_TRUE(static_cast<ui::CPushButton*>(s.DisplayPage().GetDlgItem(kIdPresetDefault))->Click());
      EXPECT_EQ(s.DisplayPage().Swatch(CPage1::kIdGridSwatch).Colour(), MakeRgb(105, 105, 105));
      s.PressOK();
    });
    EXPECT_EQ(d.Colours(), DefaultColourScheme());
    // The scheme could be right while a widget still showed an old colour, so the whole screen is
    // compared as well.
    EXPECT_TRUE(Capture(d) == start);
  });
}

} // namespace
} // namespace velmora::test
