// The measurement dialog on the headless back end: what opening, the cursor
// buttons, applying and cancelling do to the mode, the field table, the lists,
// the labels and the markers; the close message however it ends; the
// statistics block while it is open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "MeasureFixture.h"
#include "analysis/CMeasureDlg.h"
#include "analysis/CursorReadout.h"
#include "analysis/MeasureType.h"
#include "ui/HeadlessUi.h"

namespace velmora {
namespace {

// Plays an operator against the modal dialog and checks what it leaves behind. Open queues a
// script, runs the dialog and delivers the posted messages, so checks inside a script see the live
// dialog and checks after Open see the outcome. Dialog, reader and display work on the fixture's
// own mode_ and fields_, which is why a test can prepare them beforehand and compare them
// afterwards. closed_ counts the close messages that reached the owner.
class MeasureDialogTest : public MeasureFixture {
 protected:
  MeasureDialogTest() : dlg_(fields_, mode_, reader_, display_, &owner_) {
    owner_.OnMessage(kMeasureDialogClosedMessage, [this](uintptr_t, intptr_t) {
      ++closed_;
      return 0;
    });
  }

  // Runs the dialog as the "ИЗМЕРЕНИЯ" button does; user plays the operator.
  bool Open(std::function<void(CMeasureDlg&)> user) {
    // Queued first, because RunMeasureDialog returns only after the dialog has ended. The cast
    // holds as long as dlg_ is the dialog being run.
    ui_.PushModalScript([user](ui::CDialog& d) { user(static_cast<CMeasureDlg&>(d)); });
    const bool created = dlg_.RunMeasureDialog();
    // The close message is posted, so closed_ does not move until the queue is delivered here.
    ui_.DeliverPosted();
    // Tells whether the dialog was created, not how it ended: a cancelled one also gives true.
    return created;
  }

  int ListSize(int id) const { return dlg_.List(id)->GetItemCount(); }
  std::string Text(int field) { return FromOleString(display_.GetTextFieldText(field)); }
  std::string Cell(int field, int column) {
    // Cell ids run row by row: all columns of one field, then those of the next.
    return dlg_.Label(kIdStatisticsCell + kStatisticsColumns * field + column)->GetText();
  }

  ui::HeadlessUi ui_;
  ui::CWnd owner_;
  int closed_ = 0;
  // Declared last, so it is destroyed before the owner and the back end it was given.
  CMeasureDlg dlg_;
};

TEST_F(MeasureDialogTest, OpensWithItsTextsAndTheListsOfTheMode) {
  mode_ = MeasureHorzCursors;
  fields_[2].horzSource = 1;
  fields_[2].horzType = Level2;
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    EXPECT_EQ(d.GetWindowText(), "Измерения");
    EXPECT_EQ(d.Label(kIdMeasureSourceHead)->GetText(), " Источник ");
    EXPECT_EQ(d.Label(kIdMeasureTypeHead)->GetText(), "  Тип  ");
    EXPECT_EQ(d.Label(kIdMeasureRowLabel)->GetText(), "  Поле1  ");
    EXPECT_EQ(d.Label(kIdMeasureRowLabel + 4)->GetText(), "  Поле5  ");
    EXPECT_EQ(d.Label(kIdMeasureCorner)->GetText(), "");
    EXPECT_EQ(d.Button(kIdVertCursors)->GetCaption(), "Верт.курсоры");
    EXPECT_EQ(d.Button(kIdHorzCursors)->GetCaption(), "Гор.курсоры");
    EXPECT_EQ(d.Button(kIdMeasureApply)->GetCaption(), "Установить");
    EXPECT_EQ(d.Button(kIdMeasureCancel)->GetCaption(), "Отмена");
    EXPECT_EQ(d.Button(kIdHorzCursors)->GetState(), 1);
    EXPECT_EQ(d.Button(kIdVertCursors)->GetState(), 0);
    for (int k = 0; k < kMeasureFieldCount; ++k) {
      // Source and type lists each step by two ids a row, so row 2, prepared above, is found at +
      // 4.
      EXPECT_EQ(ListSize(kIdMeasureSource + 2 * k), 2);
      EXPECT_EQ(ListSize(kIdMeasureType + 2 * k), 4);
    }
    EXPECT_EQ(d.List(kIdMeasureSource + 4)->GetCurrentText(), "Канал 2");
    EXPECT_EQ(d.List(kIdMeasureType + 4)->GetCurrentText(), "Курсор2");
    // Hidden default buttons; 304 × 119 dialog units hold the fields' block.
    EXPECT_FALSE(d.GetDlgItem(ui::IDOK)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(ui::IDCANCEL)->IsWindowVisible());
    // The button ends at 234 + 66 = 300 and 97 + 18 = 115, four units inside the block on both
    // sides.
    EXPECT_EQ(d.Button(kIdMeasureCancel)->GetWindowRect(),
              ui::DialogRectToPixels(234, 97, 66, 18, ui::CurrentDialogBaseUnits()));
  }));
}

TEST_F(MeasureDialogTest, OpeningWhileOffShowsAutomaticListsAndCancelLeavesAutomaticWithBlankLabels) {
  mode_ = MeasureOff;
  reader_.LabelMeasureFields();
  // A period of 100 points; the 10.0 kHz expected below corresponds to points 1 µs apart.
  Fill(kChannel1, [](int i) { return 0.1 * std::sin(2 * kPi * i / 100.0); });
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    // The switch from off to automatic is made before the script runs, so the mode remembered for
    // cancelling is already automatic and cancelling does not turn the measurements off again.
    EXPECT_EQ(mode_, MeasureAuto);
    EXPECT_EQ(d.ModeAtOpening(), MeasureAuto);
    EXPECT_EQ(d.Button(kIdVertCursors)->GetState(), 0);
    EXPECT_EQ(d.Button(kIdHorzCursors)->GetState(), 0);
    EXPECT_EQ(ListSize(kIdMeasureType), 17);
    d.Button(kIdMeasureCancel)->Click();
  }));
  EXPECT_EQ(mode_, MeasureAuto);
  EXPECT_EQ(closed_, 1);
  // Readings from the next tick on; the labels stay blank until applied.
  reader_.MeasureField(0);
  EXPECT_EQ(ValueText(0), "10.0 кГц");
  EXPECT_EQ(Text(0), " ");
  EXPECT_EQ(Text(1), " ");
}

TEST_F(MeasureDialogTest, CursorButtonsExcludeEachOtherAndReleasingReturnsToAutomatic) {
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    d.Button(kIdVertCursors)->Click();
    EXPECT_EQ(mode_, MeasureVertCursors);
    EXPECT_EQ(ListSize(kIdMeasureType), 8);
    d.Button(kIdHorzCursors)->Click();
    EXPECT_EQ(d.Button(kIdVertCursors)->GetState(), 0);
    EXPECT_EQ(mode_, MeasureHorzCursors);
    // Looks at the last row (+ 8 is row 4), since a mode change has to refill every row's lists
    // and not just the first.
    EXPECT_EQ(ListSize(kIdMeasureType + 8), 4);
    d.Button(kIdHorzCursors)->Click();
    EXPECT_EQ(mode_, MeasureAuto);
    EXPECT_EQ(ListSize(kIdMeasureType + 8), 17);
    // The same press and release for the other button, now starting from automatic.
    d.Button(kIdVertCursors)->Click();
    d.Button(kIdVertCursors)->Click();
    EXPECT_EQ(mode_, MeasureAuto);
    EXPECT_EQ(d.Button(kIdHorzCursors)->GetState(), 0);
    EXPECT_EQ(ListSize(kIdMeasureType), 17);
  }));
}

TEST_F(MeasureDialogTest, ATypeChangedAndCancelledIsNotThereAtTheNextOpening) {
  mode_ = MeasureVertCursors;
  fields_[1].vertType = Cursor1Time;
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    ASSERT_TRUE(d.List(kIdMeasureType + 2)->UserSelect(CursorFrequency));
    // The choice is held in the dialog, per mode and field; the table keeps its old type until the
    // dialog is applied.
    EXPECT_EQ(d.Type(MeasureVertCursors, 1), CursorFrequency);
    d.Button(kIdHorzCursors)->Click();  // the mode moves at once...
    EXPECT_EQ(mode_, MeasureHorzCursors);
    d.Button(kIdMeasureCancel)->Click();
  }));
  EXPECT_EQ(mode_, MeasureVertCursors);  // ...and comes back on cancel
  EXPECT_EQ(fields_[1].vertType, Cursor1Time);
  // The same dialog object opens again, so a leftover of the cancelled choice would show here. The
  // list index equals the type's value.
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    EXPECT_EQ(d.List(kIdMeasureType + 2)->GetSelectedIndex(), Cursor1Time);
    EXPECT_EQ(d.Button(kIdVertCursors)->GetState(), 1);
    EXPECT_EQ(d.Button(kIdHorzCursors)->GetState(), 0);
  }));
}

TEST_F(MeasureDialogTest, ApplyingStoresEveryModesChoicesAndShowsTheLevelMarkers) {
  // Both markers start opposite to what is expected at the end, so the values checked below must
  // come from applying.
  display_.put_VisibleMarkerX(1);
  display_.put_VisibleMarkerY(0);
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    d.List(kIdMeasureSource + 6)->UserSelect(1);      // automatic: field 3 on channel 2
    d.List(kIdMeasureType + 6)->UserSelect(MeasureMaximum);
    // Changing the mode swaps the lists but must keep the choices made so far: one apply at the
    // end stores all three sets.
    d.Button(kIdVertCursors)->Click();
    d.List(kIdMeasureType)->UserSelect(CursorFrequency);
    d.Button(kIdHorzCursors)->Click();
    d.List(kIdMeasureType)->UserSelect(Level1);
    d.List(kIdMeasureSource)->UserSelect(1);
    d.Button(kIdMeasureApply)->Click();
  }));
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(mode_, MeasureHorzCursors);
  EXPECT_EQ(fields_[3].autoSource, 1);
  EXPECT_EQ(fields_[3].autoType, MeasureMaximum);
  EXPECT_EQ(fields_[0].vertType, CursorFrequency);
  EXPECT_EQ(fields_[0].vertSource, 0);
  EXPECT_EQ(fields_[0].horzType, Level1);
  EXPECT_EQ(fields_[0].horzSource, 1);
  EXPECT_EQ(display_.get_VisibleMarkerX(), 0);
  EXPECT_EQ(display_.get_VisibleMarkerY(), 1);
  // Labels and values of the applied mode, in the source's colour.
  EXPECT_EQ(Text(0), "Канал 2");
  EXPECT_EQ(Text(1), "Курсор1");
  EXPECT_EQ(display_.GetTextFieldTextColor(2), colours_.ChannelColour(kChannel2));
  // (cursorY1 − position of channel 2) × 0.2 V = (0.1 + 2.5) × 0.2.
  EXPECT_EQ(ValueText(0), "520 мВ");
}

TEST_F(MeasureDialogTest, AfterApplyingTimeCursorsOnlyTheTimeMarkersShow) {
  display_.put_VisibleMarkerY(1);
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    d.Button(kIdVertCursors)->Click();
    d.Button(kIdMeasureApply)->Click();
  }));
  EXPECT_EQ(display_.get_VisibleMarkerX(), 1);
  EXPECT_EQ(display_.get_VisibleMarkerY(), 0);
  // The dialog reopens with this button already pressed, so the click releases it and the mode
  // applied is automatic, which shows neither marker.
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    d.Button(kIdVertCursors)->Click();
    d.Button(kIdMeasureApply)->Click();
  }));
  EXPECT_EQ(mode_, MeasureAuto);
  EXPECT_EQ(display_.get_VisibleMarkerX(), 0);
  EXPECT_EQ(display_.get_VisibleMarkerY(), 0);
}

// One way to end the dialog; applied says whether the choices made before it must be kept.
struct Ending {
  const char* name;
  std::function<void(CMeasureDlg&)> end;
  bool applied;
};

TEST_F(MeasureDialogTest, EveryWayOfEndingPostsTheCloseMessageOnce) {
  const Ending endings[] = {
      {"Установить", [](CMeasureDlg& d) { d.Button(kIdMeasureApply)->Click(); }, true},
      {"Отмена", [](CMeasureDlg& d) { d.Button(kIdMeasureCancel)->Click(); }, false},
      {"Enter", [](CMeasureDlg& d) { d.OnOK(); }, true},
      {"Escape", [](CMeasureDlg& d) { d.OnCancel(); }, false},
      {"close box", [](CMeasureDlg& d) { d.OnClose(); }, false},
      {"remote accept", [](CMeasureDlg& d) { d.Close(true); }, true},
      {"remote cancel", [](CMeasureDlg& d) { d.Close(false); }, false},
      {"left open (the back end closes it)", [](CMeasureDlg&) {}, false},
      {"ended twice", [](CMeasureDlg& d) {
         // The first ending decides: the apply after the cancel must neither store anything nor
         // post a second message.
         d.Button(kIdMeasureCancel)->Click();
         d.Button(kIdMeasureApply)->Click();
       }, false},
  };
  for (const Ending& e : endings) {
    // Set again for each ending, because an applied one leaves its mode and type in the shared
    // fixture.
    mode_ = MeasureAuto;
    fields_[4].autoType = MeasureMean;
    closed_ = 0;
    ASSERT_TRUE(Open([&](CMeasureDlg& d) {
      // Makes two pending changes, one to a field's automatic type and one to the mode, so that
      // both the table and the mode show whether the ending applied or cancelled.
      d.List(kIdMeasureType + 8)->UserSelect(MeasureMinimum);
      d.Button(kIdVertCursors)->Click();
      e.end(d);
    })) << e.name;
    EXPECT_EQ(closed_, 1) << e.name;
    EXPECT_EQ(mode_, e.applied ? MeasureVertCursors : MeasureAuto) << e.name;
    EXPECT_EQ(fields_[4].autoType, e.applied ? MeasureMinimum : MeasureMean) << e.name;
    EXPECT_FALSE(dlg_.IsOpen()) << e.name;
    // A timer left running would go on refreshing the cells of a closed dialog.
    EXPECT_FALSE(dlg_.HasTimer(CMeasureDlg::kStatisticsTimerId)) << e.name;
  }
}

TEST_F(MeasureDialogTest, ADialogThatCannotBeCreatedChangesNothing) {
  mode_ = MeasureOff;
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    // Already open: a second run cannot be made.
    EXPECT_FALSE(d.RunMeasureDialog());
    d.Close(false);
  }));
  // One message, from the outer dialog; the refused inner run posts none.
  EXPECT_EQ(closed_, 1);
  // Without a back end nothing runs at all.
  mode_ = MeasureOff;
  // The previous back end is kept so that it can be put back right after the attempt.
  ui::UiBackend* previous = ui::SetCurrentBackend(nullptr);
  EXPECT_FALSE(dlg_.RunMeasureDialog());
  ui::SetCurrentBackend(previous);
  ui_.DeliverPosted();
  // Opening would have turned off into automatic, so an unchanged mode shows that the failed run
  // left no trace.
  EXPECT_EQ(mode_, MeasureOff);
  EXPECT_EQ(closed_, 1);
}

TEST_F(MeasureDialogTest, RemoteControlDrivesTheListsAndButtonsAsAUserWould) {
  // Refused while the dialog is closed, as there are no lists to act on.
  EXPECT_FALSE(dlg_.SelectSource(0, 1));  // closed
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    EXPECT_TRUE(d.SelectMode(MeasureVertCursors));
    EXPECT_EQ(d.Button(kIdVertCursors)->GetState(), 1);
    EXPECT_TRUE(d.SelectType(2, CursorTimeDifference));
    EXPECT_TRUE(d.SelectSource(2, 1));
    EXPECT_FALSE(d.SelectSource(2, 2));  // only two sources
    // Fields run from 0 to 4.
    EXPECT_FALSE(d.SelectType(5, 0));
    EXPECT_TRUE(d.SelectMode(MeasureHorzCursors));
    EXPECT_EQ(d.Button(kIdVertCursors)->GetState(), 0);
    EXPECT_TRUE(d.SelectMode(MeasureAuto));
    EXPECT_EQ(d.Button(kIdHorzCursors)->GetState(), 0);
    EXPECT_EQ(mode_, MeasureAuto);
    EXPECT_FALSE(d.SelectMode(4));
    // The type and source picked earlier for field 2 must have outlived the passage through the
    // other two modes; they are checked after closing.
    EXPECT_TRUE(d.SelectMode(MeasureVertCursors));
    d.Close(true);
  }));
  EXPECT_EQ(mode_, MeasureVertCursors);
  EXPECT_EQ(fields_[2].vertType, CursorTimeDifference);
  EXPECT_EQ(fields_[2].vertSource, 1);
}

TEST_F(MeasureDialogTest, TheStatisticsBlockFollowsTheTicksWhileOpenAndResets) {
  fields_[0].autoType = MeasurePeakToPeak;
  const double amplitudes[] = {0.1, 0.3, 0.2};  // peak-to-peak 0.2, 0.6, 0.4 V
  ASSERT_TRUE(Open([&](CMeasureDlg& d) {
    EXPECT_EQ(Cell(0, 5), "0");
    EXPECT_EQ(Cell(0, 1), " ");
    for (double a : amplitudes) {
      // The square spans a in buffer units, and the expected texts take one unit as 2 V: a = 0.1
      // reads as 0.2 V.
      Fill(kChannel1, [a](int i) { return i % 100 < 50 ? a / 2 : -a / 2; });
      reader_.MeasureField(0);
    }
    // Readings alone do not redraw the cells; the dialog's timer does, so one full period has to
    // pass.
    ui_.Advance(CMeasureDlg::kStatisticsPeriodMs);
    // Columns are last, mean, minimum, maximum, deviation and count. Last and mean agree here: the
    // third reading is 0.4 V and (0.2 + 0.6 + 0.4) / 3 = 0.4 V.
    EXPECT_EQ(Cell(0, 0), "400 мВ");
    EXPECT_EQ(Cell(0, 1), "400 мВ");
    EXPECT_EQ(Cell(0, 2), "200 мВ");
    EXPECT_EQ(Cell(0, 3), "600 мВ");
    EXPECT_EQ(Cell(0, 4), "163 мВ");  // sqrt(((−0.2)² + 0.2² + 0) / 3)
    EXPECT_EQ(Cell(0, 5), "3");
    d.Button(kIdStatisticsReset)->Click();
    EXPECT_EQ(d.Button(kIdStatisticsReset)->GetState(), 0);
    // No time is advanced after the click: the reset has to refresh the cells itself and not wait
    // for the timer.
    EXPECT_EQ(Cell(0, 5), "0");
    EXPECT_EQ(Cell(0, 0), " ");
    EXPECT_TRUE(d.IsOpen());
    d.Close(false);
  }));
  // The statistics belong to the reader and can be read after closing. The count is 0 because no
  // field was measured since the reset.
  EXPECT_EQ(reader_.Statistics().Field(0).values.Count(), 0);
}

}  // namespace
}  // namespace velmora
