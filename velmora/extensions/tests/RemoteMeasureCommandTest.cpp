// Commands 42 to 45: the measurement fields stored and applied directly while
// the measurement dialog is closed, and operated through the dialog while it
// is open.
#include "RemoteFixture.h"

#include <com/PropertyBag.h>

#include "analysis/CMeasureDlg.h"
#include "analysis/MeasureMode.h"

namespace velmora::test {
namespace {

using dunit::kValueI32;

class RemoteMeasureCommands : public RemoteFixture {
 protected:
  static std::string Text(CKxOscillographDlg& d, int field) {
    return com::ToUtf8(d.Display().GetTextFieldText(field));
  }
};

TEST_F(RemoteMeasureCommands, WithoutTheDialogChoicesAreStoredInTheCurrentModeAndApplied) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_EQ(ext_.OpenMeasureDlg(), nullptr);
    auto& fields = d.MeasureFields();
    Command(41, 2, kValueI32);
    Command(42, 1, kValueI32);
    EXPECT_EQ(fields[2].autoSource, 1);
    EXPECT_EQ(Text(d, 6), "Канал 2");
    Command(42, 2, kValueI32);  // no third source
    EXPECT_EQ(fields[2].autoSource, 1);
    Command(43, 5, kValueI32);
    EXPECT_EQ(fields[2].autoType, 5);
    EXPECT_EQ(Text(d, 7), "Минимум");
    Command(43, 17, kValueI32);  // beyond the sixteen readings and "Нет"
    EXPECT_EQ(fields[2].autoType, 5);

    Command(44, 2, kValueI32);  // time cursors
    EXPECT_EQ(d.MeasureMode(), MeasureVertCursors);
    EXPECT_EQ(d.Display().get_VisibleMarkerX(), 1);
    EXPECT_EQ(d.Display().get_VisibleMarkerY(), 0);
    Command(43, 7, kValueI32);  // the last cursor readout
    EXPECT_EQ(fields[2].vertType, 7);
    EXPECT_EQ(fields[2].autoType, 5);
    Command(43, 8, kValueI32);
    EXPECT_EQ(fields[2].vertType, 7);
    Command(44, 3, kValueI32);
    EXPECT_EQ(d.Display().get_VisibleMarkerX(), 0);
    EXPECT_EQ(d.Display().get_VisibleMarkerY(), 1);
    Command(44, 4, kValueI32);
    Command(44, 0, kValueI32);
    EXPECT_EQ(d.MeasureMode(), MeasureHorzCursors);
    Command(45, 1, kValueI32);  // no dialog to close: nothing happens
    EXPECT_EQ(d.MeasureMode(), MeasureHorzCursors);
  });
}

TEST_F(RemoteMeasureCommands, WithTheDialogOpenTheyGoThroughItsListsAndButtons) {
  Run([&](CKxOscillographDlg& d) {
    auto& fields = d.MeasureFields();
    // First opening: a source chosen remotely, accepted remotely.
    ui_->PushModalScript([&](ui::CDialog&) {
      CMeasureDlg* open = ext_.OpenMeasureDlg();
      ASSERT_NE(open, nullptr);
      Command(41, 1, kValueI32);
      Command(42, 1, kValueI32);
      EXPECT_EQ(open->List(kIdMeasureSource + 2)->GetSelectedIndex(), 1);
      EXPECT_EQ(fields[1].autoSource, 0) << "the table changes only when the dialog is applied";
      Command(43, 3, kValueI32);
      EXPECT_EQ(open->List(kIdMeasureType + 2)->GetSelectedIndex(), 3);
      Command(45, 1, kValueI32);
      EXPECT_FALSE(open->IsOpen());
    });
    ASSERT_TRUE(d.Button(kIdMeasure)->Click());
    EXPECT_EQ(fields[1].autoSource, 1);
    EXPECT_EQ(fields[1].autoType, 3);
    ui_->DeliverPosted();  // the dialog's close message
    EXPECT_EQ(d.Button(kIdMeasure)->GetState(), 0);

    // Second opening: the time cursors pressed through the dialog, then cancelled.
    ui_->PushModalScript([&](ui::CDialog&) {
      CMeasureDlg* open = ext_.OpenMeasureDlg();
      ASSERT_NE(open, nullptr);
      Command(44, 2, kValueI32);
      EXPECT_EQ(open->Button(kIdVertCursors)->GetState(), 1);
      EXPECT_EQ(d.MeasureMode(), MeasureVertCursors);
      Command(44, 1, kValueI32);
      EXPECT_EQ(open->Button(kIdVertCursors)->GetState(), 0);
      Command(44, 3, kValueI32);
      EXPECT_EQ(open->Button(kIdHorzCursors)->GetState(), 1);
      Command(45, 0, kValueI32);
      EXPECT_FALSE(open->IsOpen());
    });
    ASSERT_TRUE(d.Button(kIdMeasure)->Click());
    EXPECT_EQ(d.MeasureMode(), MeasureAuto) << "cancelled: the mode at opening is back";
  });
}

} // namespace
} // namespace velmora::test
