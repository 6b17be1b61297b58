// The Qt property sheet and colour chooser on Qt's off-screen platform, played
// through their widgets: tabs, lists, buttons and swatches reach the model,
// OK and Escape end the sheet through it, and the colour dialog starts at the
// given colour and keeps the caller's custom colours.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ui/CColourSwatch.h"
#include "ui/CComboBox.h"
#include "ui/CPropertySheet.h"
#include "ui/CPushButton.h"
#include "ui/CStatic.h"
#include "QtApplicationFixture.h"

namespace ui {
namespace {

// One page with a control of each kind the tests play with. Rectangles give left, top, right and
// bottom, so the list is 120 wide and 24 high. The controls are members built on the page itself,
// so they live exactly as long as it does.
struct TestPage : CPropertyPage {
  TestPage(CWnd* parent, int id, const std::string& title)
      : CPropertyPage(parent, id, title),
        frame(this, 10, "Рамка", CStatic::Kind::GroupBox),
        list(this, 11),
        swatch(this, 12),
        button(this, 13, "Кнопка") {
    MoveWindow(Rect{0, 0, 300, 200});
    frame.MoveWindow(Rect{5, 5, 295, 105});
    list.MoveWindow(Rect{10, 20, 130, 44});
    swatch.MoveWindow(Rect{140, 20, 180, 44});
    button.MoveWindow(Rect{10, 60, 130, 84});
    list.AddString("один");
    list.AddString("два");
    // Entry 0 is chosen here so that the test's later pick of entry 1 is a real change. SetCurSel
    // tells the model's views but not the selection handler.
    list.SetCurSel(0);
    // The test finds the swatch again by this colour: 10, 20, 30 reads 0A, 14, 1E in the tool tip.
    swatch.ShowColour(MakeRgb(10, 20, 30));
  }
  CStatic frame;
  CComboBox list;
  CColourSwatch swatch;
  CPushButton button;
};

struct Sheet : CPropertySheet {
  // The pages are added in the body because they are members, which exist only after the base has
  // been built. The order of the AddPage calls is the order of the tabs.
  Sheet() : CPropertySheet("Свойства"), first(this, 1, "Первая"), second(this, 2, "Вторая") {
    AddPage(first);
    AddPage(second);
  }
  TestPage first, second;
};

class QtPropertySheet : public QtApplicationFixture {
 protected:
  // Plays the user in the innermost modal window once it is up.
  template <class W>
  static void When(std::function<void(W*)> play) {
    // A zero timer fires once an event loop runs, and here that is the loop of the modal window.
    // So When has to be called before the call that opens the window, and play has to end the
    // window or that call does not return. The function is copied into the timer, so the caller's
    // object may be gone by then.
    QTimer::singleShot(0, [play] {
      auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
      ASSERT_NE(w, nullptr);
      play(w);
    });
  }
};

TEST_F(QtPropertySheet, TabsListsButtonsAndSwatchesReachTheModelAndOKEndsIt) {
  Sheet sheet;
  int selections = 0, clicks = 0, swatchClicks = 0;
  sheet.first.list.SetOnSelChange([&] { ++selections; });
  sheet.first.button.SetOnClick([&] { ++clicks; });
  sheet.first.swatch.SetOnClick([&] { ++swatchClicks; });
  // The checks run inside DoModal further down. Capturing by reference works because the sheet and
  // the counters are still in scope there.
  When<QDialog>([&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Свойства"));
    auto* tabs = dialog->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("Первая"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The searches below start at the page, not at the dialog, so the sheet's own OK and Cancel
    // are not among the buttons found.
    QWidget* page = tabs->widget(0);
    auto* combo = page->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex. The test
    // therefore moves the index and then emits the signal itself, as a pick from the list would.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(sheet.first.list.GetCurSel(), 1);
    QPushButton* pageButton = nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("Кнопка"))
        pageButton = b;
    ASSERT_NE(pageButton, nullptr);
    QTest::mouseClick(pageButton, Qt::LeftButton);
    // The swatch names its colour and takes a click.
    QWidget* swatch = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
      if (w->toolTip() == QStringLiteral("#0A141E"))
        swatch = w;
    ASSERT_NE(swatch, nullptr);
    QTest::mouseClick(swatch, Qt::LeftButton, {}, QPoint(5, 5));
    // The model changes while the sheet is open; the widget already found has to follow it, which
    // shows in its tool tip.
    sheet.first.swatch.ShowColour(MakeRgb(255, 0, 0));
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("#FF0000"));
    // Switching the tab moves the model's active page and opens the second page, which is checked
    // after the sheet has ended.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(sheet.ActiveIndex(), 1);
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 2); // OK and Cancel only
    // Ends the sheet. The result comes back from DoModal, so everything that needs the open
    // widgets stands before this click.
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(swatchClicks, 1);
  EXPECT_TRUE(sheet.second.IsOpened());
}

TEST_F(QtPropertySheet, EscapeCancels) {
  Sheet sheet;
  // Escape comes before any change of tab, so the second page must still be unopened when DoModal
  // returns.
  When<QDialog>([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_FALSE(sheet.second.IsOpened());
}

TEST_F(QtPropertySheet, ColourDialogStartsAtTheColourAndKeepsTheCallersCustomColours) {
  // All entries start at zero, so a value in entry 4 after the dialog can only have come from the
  // dialog.
  CustomColours custom{};
  custom[2] = MakeRgb(1, 2, 3);
  ColourChooserRequest request;
  request.initial = MakeRgb(200, 100, 50);
  // The request holds a pointer to the caller's array. The dialog reads its custom colours from
  // there and writes them back, so custom has to outlive the call.
  request.customColours = &custom;
  When<QColorDialog>([](QColorDialog* dialog) {
    EXPECT_EQ(dialog->currentColor(), QColor(200, 100, 50));
    EXPECT_EQ(QColorDialog::customColor(2), QColor(1, 2, 3));
    // Qt keeps custom colours in one static set for the whole program. Setting entry 4 there must
    // reach the caller's array once the dialog is accepted.
    QColorDialog::setCustomColor(4, QColor(9, 8, 7)); // the user adds one
    dialog->setCurrentColor(QColor(0, 128, 255));
    dialog->accept();
  });
  const ColourChooserAnswer answer = ChooseColour(nullptr, request);
  EXPECT_TRUE(answer.chosen);
  EXPECT_EQ(answer.colour, MakeRgb(0, 128, 255));
  EXPECT_EQ(custom[2], MakeRgb(1, 2, 3));
  EXPECT_EQ(custom[4], MakeRgb(9, 8, 7));

  // Another program-wide set is shown as it is, and a cancel chooses nothing.
  CustomColours other{};
  request.customColours = &other;
  When<QColorDialog>([](QColorDialog* dialog) {
    // Entry 4 of Qt's shared set held 9, 8, 7 after the first run. Black here shows that the
    // caller's second array replaced the set before the dialog came up.
    EXPECT_EQ(QColorDialog::customColor(4), QColor(0, 0, 0));
    dialog->reject();
  });
  EXPECT_FALSE(ChooseColour(nullptr, request).chosen);
}

} // namespace
} // namespace ui
