// The property sheet's run rules, the page controls and the colour chooser on
// the headless back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/CColourSwatch.h"
#include "ui/CComboBox.h"
#include "ui/CPropertySheet.h"
#include "ui/CPushButton.h"
#include "ui/HeadlessUi.h"

namespace ui {
namespace {

// A page that logs what the sheet tells it.
struct LoggingPage : CPropertyPage {
  // The pages write to one log held by reference, so it shows the order of calls across pages. The
  // log must outlive them.
  LoggingPage(CWnd* parent, int id, std::vector<std::string>& log) : CPropertyPage(parent, id, "p"), log(log) {}
  void OnInitDialog() override { log.push_back("init " + std::to_string(TemplateId())); }
  void OnSetActive() override { log.push_back("active " + std::to_string(TemplateId())); }
  // Logs the question even when the answer is no, so a refused move still leaves a "kill" entry.
  bool OnKillActive() override {
    log.push_back("kill " + std::to_string(TemplateId()));
    return mayLeave;
  }
  void OnOK() override { log.push_back("ok " + std::to_string(TemplateId())); }
  void OnCancel() override { log.push_back("cancel " + std::to_string(TemplateId())); }
  std::vector<std::string>& log;
  bool mayLeave = true;
};

struct Sheet : CPropertySheet {
  // The base sheet is built before the pages, so they can take it as parent. They are also
  // destroyed before it. Page ids run from 1 to 3, while the sheet's indexes run from 0 to 2.
  explicit Sheet(std::vector<std::string>& log) : CPropertySheet("Свойства"), a(this, 1, log), b(this, 2, log), c(this, 3, log) {
    AddPage(a);
    AddPage(b);
    AddPage(c);
  }
  LoggingPage a, b, c;
};

TEST(PropertySheet, CannotRunWithoutABackEnd) {
  std::vector<std::string> log;
  Sheet sheet(log);
  // Fails before the first page is opened, so no page is told anything.
  EXPECT_EQ(sheet.DoModal(), -1);
  EXPECT_TRUE(log.empty());
}

TEST(PropertySheet, OpensPagesWhenFirstShownAndTellsOnlyThoseOnOK) {
  HeadlessUi ui;
  std::vector<std::string> log;
  Sheet sheet(log);
  ui.PushPropertySheetScript([&](CPropertySheet& s) {
    EXPECT_EQ(s.ActiveIndex(), 0);
    EXPECT_TRUE(sheet.a.IsWindowVisible());
    EXPECT_FALSE(sheet.b.IsWindowVisible());
    EXPECT_TRUE(s.SetActivePage(1));
    EXPECT_TRUE(s.SetActivePage(0)); // opened before: no second init
    // Three pages have the indexes 0 to 2, so 3 is refused and the active page stays.
    EXPECT_FALSE(s.SetActivePage(3));
    EXPECT_TRUE(s.PressOK());
    // After OK the sheet has ended and takes no more page changes, even before DoModal returns.
    EXPECT_FALSE(s.SetActivePage(1)); // ended
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // Leaving a page asks it first and only then opens the next. OK asks the active page in the same
  // way and then tells the opened pages in order. Page 3 was never shown and so does not appear.
  const std::vector<std::string> want = {"init 1", "active 1", "kill 1", "init 2", "active 2",
                                         "kill 2", "active 1", "kill 1", "ok 1",   "ok 2"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(ui.PropertySheetRuns(), 1u);
  EXPECT_FALSE(sheet.IsRunning());
}

TEST(PropertySheet, APageThatRefusesKeepsTheSheetWhereItIs) {
  HeadlessUi ui;
  std::vector<std::string> log;
  Sheet sheet(log);
  // Index 2 is the page with id 3, which is why the log ends with "cancel 3".
  sheet.SetStartPage(2);
  ui.PushPropertySheetScript([&](CPropertySheet& s) {
    // Moving to another page and pressing OK both need the active page's consent. Cancel does not,
    // so the sheet can still be closed.
    sheet.c.mayLeave = false;
    EXPECT_FALSE(s.SetActivePage(0));
    EXPECT_FALSE(s.PressOK());
    EXPECT_EQ(s.ActiveIndex(), 2);
    EXPECT_FALSE(s.HasEnded());
    s.PressCancel();
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(log.back(), "cancel 3");
  EXPECT_EQ(std::count(log.begin(), log.end(), "ok 3"), 0);
}

TEST(PropertySheet, WithoutAnAnswerTheSheetIsCancelledAndRunsAgainFresh) {
  HeadlessUi ui;
  std::vector<std::string> log;
  Sheet sheet(log);
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // With no script the back end presses Cancel. There is no "kill 1", as cancelling does not ask
  // the page.
  EXPECT_EQ(log, (std::vector<std::string>{"init 1", "active 1", "cancel 1"}));
  log.clear();
  ui.PushPropertySheetScript([](CPropertySheet& s) { s.PressOK(); });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // Page 1 is initialised again, so the sheet does not carry over from the last run which pages
  // were opened.
  EXPECT_EQ(log, (std::vector<std::string>{"init 1", "active 1", "kill 1", "ok 1"}));
}

TEST(ComboBox, OnlyAUserChoiceRaisesTheChange) {
  CComboBox list(nullptr, 7);
  int changes = 0;
  list.SetOnSelChange([&] { ++changes; });
  list.AddString("a");
  list.AddString("b");
  // Adding strings selects nothing, and -1 stands for no selection.
  EXPECT_EQ(list.GetCurSel(), -1);
  EXPECT_TRUE(list.SetCurSel(1));
  // Two strings have the indexes 0 and 1, so 2 is refused and the selection stays at 1.
  EXPECT_FALSE(list.SetCurSel(2));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(list.UserSelect(0));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(list.UserSelect(5));
  list.EnableWindow(false);
  // The index is valid, so the refusal comes from the list being disabled. The selection and the
  // change count stay as they were.
  EXPECT_FALSE(list.UserSelect(1));
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_EQ(changes, 1);
}

TEST(ColourSwatch, ShowsItsColourAsNumberTwoAndNamesItInHex) {
  CColourSwatch swatch(nullptr, 1211);
  swatch.ShowColour(MakeRgb(240, 230, 140));
  // Red is the lowest byte of the number: 240, 230 and 140 are F0, E6 and 8C, which gives
  // 0x008CE6F0. The tooltip below puts red first and so reads the other way round.
  EXPECT_EQ(swatch.GetColour(CKxbuttonctrl1::kColourBackground), 0x008CE6F0u);
  EXPECT_EQ(swatch.GetColour(CKxbuttonctrl1::kColourPressed), 0x008CE6F0u);
  EXPECT_EQ(swatch.ToolTip(), "#F0E68C");
  // Each part takes two digits, so 1 becomes "01" and 0 becomes "00".
  EXPECT_EQ(ColourHexText(MakeRgb(1, 0, 0xAB)), "#0100AB");
}

TEST(PushButton, IgnoresClicksWhileDisabled) {
  CPushButton b(nullptr, 5, "x");
  int clicks = 0;
  b.SetOnClick([&] { ++clicks; });
  EXPECT_TRUE(b.Click());
  b.EnableWindow(false);
  // Click reports whether the click was taken, so a disabled button returns false and its handler
  // is not run.
  EXPECT_FALSE(b.Click());
  EXPECT_EQ(clicks, 1);
}

TEST(ColourChooser, IsCancelledWithoutABackEndOrAnAnswer) {
  ColourChooserRequest r;
  r.initial = 0x123456;
  // No back end exists yet, so this call leaves no record. The next one is recorded although no
  // answer is queued, which makes one in all.
  EXPECT_FALSE(ChooseColour(nullptr, r).chosen);
  HeadlessUi ui;
  EXPECT_FALSE(ChooseColour(nullptr, r).chosen);
  ASSERT_EQ(ui.ColourChoosers().size(), 1u);
  EXPECT_EQ(ui.ColourChoosers()[0].initial, 0x123456u);
}

TEST(ColourChooser, AnswersInOrderAndKeepsAddedCustomColoursInTheCallersSet) {
  HeadlessUi ui;
  CustomColours custom{};
  ColourChooserRequest r;
  r.initial = 1;
  // The chooser writes through this pointer, so the set must live as long as the request is used.
  r.customColours = &custom;
  ui.PushColourAnswer(HeadlessUi::PickColour(0x00FF00, 3));
  ui.PushColourAnswer(HeadlessUi::CancelColour());
  ui.PushColourAnswer(HeadlessUi::PickColour(0x0000FF));
  const ColourChooserAnswer first = ChooseColour(nullptr, r);
  EXPECT_TRUE(first.chosen);
  EXPECT_EQ(first.colour, 0x00FF00u);
  EXPECT_EQ(custom[3], 0x00FF00u);
  EXPECT_FALSE(ChooseColour(nullptr, r).chosen);
  EXPECT_EQ(ChooseColour(nullptr, r).colour, 0x0000FFu);
  ASSERT_EQ(ui.ColourChoosers().size(), 3u);
  // The test never sets this field, so it sees the request's default.
  EXPECT_TRUE(ui.ColourChoosers()[0].fullOpen);
  // The first record was taken before the answer filled slot 3 and still shows 0. The second
  // dialog opens with the colour the first one added.
  EXPECT_EQ(ui.ColourChoosers()[0].customColours[3], 0u);
  EXPECT_EQ(ui.ColourChoosers()[1].customColours[3], 0x00FF00u);
}

} // namespace
} // namespace ui
