// The time base: roll mode from one second per screen, and the fast-sweep
// latch at 10 µs/div with the acquisition-mode dependencies.
#include "PanelFixture.h"

#include <unistd.h>

namespace velmora::test {
namespace {

using Timebase = PanelFixture;

const ui::OleColor kGrey = ui::MakeRgb(128, 128, 128);

// Checks everything that has to switch together when roll mode starts or ends: the trigger, delay
// and persistence controls with their captions, and on the display the delay and level marks with
// their text fields 18 and 19. One list's background stands for the colours of the column.
void ExpectTriggerColumnEnabled(CKxOscillographDlg& d, bool enabled) {
  for (int id : {kIdLevel, kIdTriggerSource, kIdSlope, kIdTriggerMode, kIdCapLevel,
                 kIdCapTriggerSource, kIdCapSlope, kIdCapTriggerMode, kIdHorizontalPosition,
                 kIdCapHorizontalPosition, kIdPersistence, kIdCapPersistence})
    EXPECT_EQ(d.Control(id)->IsWindowEnabled(), enabled) << "control " << id;
  EXPECT_EQ(d.List(kIdTriggerSource)->GetColour(ui::CKxregulatorctrl1::kColourBackground),
            enabled ? ui::MakeRgb(0, 0, 0) : kGrey);
  EXPECT_EQ(d.Display().get_VisibleDelay(), enabled ? 1 : 0);
  EXPECT_EQ(d.Display().get_VisibleSynchLevel(), enabled ? 1 : 0);
  EXPECT_EQ(d.Display().GetTextFieldVisible(18), enabled ? 1 : 0);
  EXPECT_EQ(d.Display().GetTextFieldVisible(19), enabled ? 1 : 0);
}

TEST_F(Timebase, OneSecondEntersRollModeAndFiftyMillisecondsLeavesIt) {
  Run([&](CKxOscillographDlg& d) {
    EXPECT_FALSE(d.Flags().rollMode);
    Choose(d, kIdTimebase, "1.00 с");
    EXPECT_TRUE(d.Flags().rollMode);
    ExpectTriggerColumnEnabled(d, false);
    EXPECT_EQ(d.Display().get_AfterGlowGraphs(), 1);
    EXPECT_EQ(Field(d, 17), "Гор: 1.00 с");
    // Ten divisions of 1 s fill the screen with 10 s; the window set in the device is 1.5 s longer
    // than that.
    EXPECT_FLOAT_EQ(d.Device().Current().params.WindowSeconds(), 11.5f);

    Choose(d, kIdTimebase, "100 мс"); // one second per screen: still rolling
    EXPECT_TRUE(d.Flags().rollMode);
    ExpectTriggerColumnEnabled(d, false);

    // Ten divisions of 50 ms make 0.5 s per screen, the first choice here below the one-second
    // limit.
    Choose(d, kIdTimebase, "50.0 мс");
    EXPECT_FALSE(d.Flags().rollMode);
    ExpectTriggerColumnEnabled(d, true);
    // The device restarts with the new geometry and keeps delivering.
    ui_->Advance(200);
    EXPECT_EQ(d.Settings().running, 1);
    EXPECT_TRUE(ui_->MessageBoxes().empty());
  });
}

TEST_F(Timebase, RollModeTicksAppendToTheDisplayCyclically) {
  Run([&](CKxOscillographDlg& d) {
    Choose(d, kIdTimebase, "1.00 с");
    ui_->Advance(100); // restart in roll mode
    // Ten ticks are as many as ReadPositionLostForASecondStopsWithErrorTwo needs to raise its
    // message box, so the empty box list below shows that position reads did not keep failing.
    for (int i = 0; i < 10; ++i) {
      ::usleep(30000);
      ui_->Advance(100);
    }
    EXPECT_TRUE(ui_->MessageBoxes().empty());
    EXPECT_GT(d.Device().Current().writePosition, 0);
  });
}

TEST_F(Timebase, FastSweepTakesAcquisitionModeAndAveragesAway) {
  Run([&](CKxOscillographDlg& d) {
    auto enabled = [&](int id) { return d.Control(id)->IsWindowEnabled(); };
    // 10 µs/div sets the latch and 25 µs/div clears it. Fast sweep disables both the acquisition
    // mode and the averages, whatever mode is chosen.
    Choose(d, kIdTimebase, "10.0 мкс");
    EXPECT_TRUE(d.Flags().fastSweep);
    for (int id : {kIdAcquisition, kIdAverages, kIdCapAcquisition, kIdCapAverages})
      EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(d.Label(kIdCapAverages)->GetColour(ui::CTextdispctrl1::kColourBackground), kGrey);

    Choose(d, kIdTimebase, "25.0 мкс");
    EXPECT_FALSE(d.Flags().fastSweep);
    EXPECT_TRUE(enabled(kIdAcquisition));
    EXPECT_TRUE(enabled(kIdCapAcquisition));
    EXPECT_TRUE(enabled(kIdAverages)); // Average mode
    EXPECT_TRUE(enabled(kIdCapAverages));

    Choose(d, kIdAcquisition, "ПИКОВЫЙ");
    EXPECT_FALSE(enabled(kIdAverages));
    EXPECT_FALSE(enabled(kIdCapAverages));
    EXPECT_EQ(d.Device().Current().params.AcquisitionMode(), 1);
    // No tick has run since the choice, so the flag is still set; after the restart at start-up it
    // reads false.
    EXPECT_TRUE(d.Flags().geometryChanged);

    Choose(d, kIdTimebase, "10.0 мкс");
    // Leaving fast sweep must not simply enable everything it disabled: the averages depend on the
    // acquisition mode too, and stay off until averaging is chosen again.
    Choose(d, kIdTimebase, "25.0 мкс"); // leaving fast sweep in peak detect
    EXPECT_TRUE(enabled(kIdAcquisition));
    EXPECT_FALSE(enabled(kIdAverages));

    Choose(d, kIdAcquisition, "УСРЕДНЕНИЕ");
    EXPECT_TRUE(enabled(kIdAverages));
    EXPECT_TRUE(enabled(kIdCapAverages));
    EXPECT_EQ(d.List(kIdAverages)->GetColour(ui::CKxregulatorctrl1::kColourText),
              ui::MakeRgb(0, 128, 0));
  });
}

TEST_F(Timebase, DelayFollowsTheTimeBase) {
  Run([&](CKxOscillographDlg& d) {
    // The knob holds divisions, not time, so the delay is worked out from the time base: 2 × 250
    // µs = 500 µs, or 0.0005 s in the device. The mark depends on divisions alone: 2 / 10 + 0.5 =
    // 0.7.
    d.Knob(kIdHorizontalPosition)->UserSetValue(2.0f);
    Choose(d, kIdTimebase, "250 мкс");
    EXPECT_EQ(Field(d, 19), "Поз: 500 мкс (2.00 дел)");
    EXPECT_FLOAT_EQ(d.Device().Current().params.TriggerDelay(), 0.0005f);
    EXPECT_DOUBLE_EQ(d.Display().get_DelayPos(), 0.7);
  });
}

} // namespace
} // namespace velmora::test
