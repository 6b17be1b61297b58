// Run/Stop and the supervision tick: a panel change restarts the module on the
// next tick; a failing start or restart shows its error once and stops.
#include "PanelFixture.h"

namespace velmora::test {
namespace {

using RunStop = PanelFixture;

TEST_F(RunStop, StopAndStartAgain) {
  Run([&](CKxOscillographDlg& d) {
    // The window opens with acquisition running, so the first click stops it.
    d.Button(kIdRun)->Click();
    EXPECT_EQ(d.Settings().running, 0);
    // Asks the simulated module itself, so that a panel which only changes its own setting would
    // not pass.
    EXPECT_EQ(KxSimDeviceState(0) & KXSIM_STATE_RUNNING, 0);
    d.Button(kIdRun)->Click();
    EXPECT_EQ(d.Settings().running, 1);
    EXPECT_NE(KxSimDeviceState(0) & KXSIM_STATE_RUNNING, 0);
    EXPECT_EQ(d.Button(kIdRun)->GetCaption(), "ПУСК");
    EXPECT_TRUE(ui_->MessageBoxes().empty());
  });
}

TEST_F(RunStop, PanelChangeRestartsOnTheNextSupervisionTick) {
  Run([&](CKxOscillographDlg& d) {
    Choose(d, kIdTimebase, "1.00 мс");
    // The choice only raises the flags. The module is touched on the tick, so several changes made
    // before it can share one restart.
    EXPECT_TRUE(d.Flags().restartPending);
    EXPECT_TRUE(d.Flags().geometryChanged);
    ui_->Advance(100);
    EXPECT_FALSE(d.Flags().restartPending);
    EXPECT_FALSE(d.Flags().geometryChanged);
    // 11.5 divisions of 1 ms read back from the module.
    EXPECT_NEAR(d.Geometry().windowSeconds, 0.0115, 1e-6);
  });
}

TEST_F(RunStop, FailingStartShowsErrorThreeAndStops) {
  // Start-up's Run calls KxStartADC twice (start, then the restart).
  Configure("fail=KxStartADC@3");
  // The fault counts calls from start-up on, so it is set before Run opens the window and strikes
  // at the second click.
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdRun)->Click(); // stop
    d.Button(kIdRun)->Click(); // start fails
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, "Невозможно запустить устройство");
    EXPECT_EQ(d.Button(kIdRun)->GetState(), 0);
    EXPECT_EQ(d.Settings().running, 0);
    // A failed start must end as a stop does, with the button up, running at 0 and this timer off.
    EXPECT_FALSE(ui_->TimerActive(d, 4));
  });
}

TEST_F(RunStop, FailingRestartOnRunShowsErrorOne) {
  // Start-up uses the first call, which succeeds, so the fault hits the restart that belongs to
  // the second click.
  Configure("fail=KxPutInfo@2");
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdRun)->Click();
    d.Button(kIdRun)->Click();
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, "Невозможно подключиться к устройству");
    EXPECT_EQ(d.Button(kIdRun)->GetState(), 0);
    EXPECT_EQ(d.Settings().running, 0);
  });
}

TEST_F(RunStop, FailingRestartOnTheSupervisionTickShowsErrorTwoOnce) {
  Configure("fail=KxGetInfo@2");
  Run([&](CKxOscillographDlg& d) {
    // This choice asks for a restart, and no click on Run is involved, so the error must come from
    // the tick.
    Choose(d, kIdSlope, "УБЫВАЮЩ");
    // Long enough for several ticks. A single box shows that the failure ended the attempts and
    // did not repeat on each tick.
    ui_->Advance(500);
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, "Невозможно получить данные от устройства");
    EXPECT_EQ(d.Settings().running, 0);
    EXPECT_EQ(d.Button(kIdRun)->GetState(), 0);
  });
}

TEST_F(RunStop, RecordWhileStoppedStartsAcquisitionAfterWriting) {
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdRun)->Click();
    // The order checked below means something only if acquisition has really stopped before the
    // record button is clicked.
    ASSERT_EQ(d.Settings().running, 0);
    d.Button(kIdRecord)->Click();
    EXPECT_EQ(ext_.signalsWritten, 1);
    // The fixture noted running during the write, so 0 here and 1 further down prove that the
    // signal was written before acquisition started.
    EXPECT_EQ(ext_.runningWhileWriting, 0);
    EXPECT_EQ(d.Button(kIdRecord)->GetState(), 0);
    EXPECT_EQ(d.Button(kIdRun)->GetState(), 1);
    EXPECT_EQ(d.Settings().running, 1);
    // The restart is still waiting for the next tick, as no time has been advanced.
    EXPECT_TRUE(d.Flags().restartPending);
  });
}

} // namespace
} // namespace velmora::test
