// Ending the program: the close box, Cancel and "ВЫХОД" run the shutdown
// sequence once and leave no timer, thread or device open; Enter does nothing;
// without a module the program tells so and ends.
#include "PanelFixture.h"

#include "ui/WindowMessages.h"

#include <dirent.h>

namespace velmora::test {
namespace {

using Shutdown = PanelFixture;

int ThreadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.')
        ++n;
    ::closedir(d);
  }
  return n;
}

void ExpectEverythingClosed(ui::HeadlessUi& ui) {
  EXPECT_EQ(ui.ActiveTimers(), 0u);
  const int state = KxSimDeviceState(0);
  EXPECT_EQ(state & (KXSIM_STATE_OPEN | KXSIM_STATE_EXCLUSIVE | KXSIM_STATE_RUNNING), 0)
      << "device state " << state;
}

TEST_F(Shutdown, CloseBoxRunsTheSequenceOnceAndSavesOnce) {
  Create();
  const int threadsBefore = ThreadCount();
  int threadsRunning = 0;
  const int result = Run([&](CKxOscillographDlg& d) {
    threadsRunning = ThreadCount();
    d.SendMessage(ui::WM_CLOSE);
    EXPECT_TRUE(d.HasEnded());
    d.OnCancel(); // a second request does nothing
    d.Shutdown();
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(dlg_->ShutdownCount(), 1);
  EXPECT_EQ(ext_.saves, 1);
  EXPECT_FALSE(dlg_->Flags().deviceOpen);
  EXPECT_FALSE(dlg_->AcquisitionLibraryLoaded());
  EXPECT_TRUE(dlg_->Buffers().display[1].empty());
  ExpectEverythingClosed(*ui_);
  // The module's thread ran while acquiring and is gone afterwards.
  EXPECT_GT(threadsRunning, threadsBefore);
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(Shutdown, ExitButtonEndsWithOk) {
  const int result = Run([&](CKxOscillographDlg& d) { d.Button(kIdExit)->Click(); });
  EXPECT_EQ(result, ui::IDOK);
  EXPECT_EQ(dlg_->ShutdownCount(), 1);
  EXPECT_EQ(ext_.saves, 1);
  ExpectEverythingClosed(*ui_);
}

TEST_F(Shutdown, EnterIsIgnored) {
  Run([&](CKxOscillographDlg& d) {
    d.OnOK();
    EXPECT_FALSE(d.HasEnded());
    EXPECT_EQ(d.ShutdownCount(), 0);
    EXPECT_EQ(d.Settings().running, 1);
  });
  // The script ended: the headless user closed the window.
  EXPECT_EQ(dlg_->ShutdownCount(), 1);
}

TEST_F(Shutdown, WhileStoppedTheSequenceStillClosesEverything) {
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdRun)->Click();
    EXPECT_EQ(d.Settings().running, 0);
    EXPECT_FALSE(ui_->TimerActive(d, 4));
    EXPECT_TRUE(ui_->TimerActive(d, 1)); // the tick runs also while stopped
    d.Knob(kIdPosition1)->UserSetValue(1.0f); // starts the position message timer
    d.SendMessage(ui::WM_CLOSE);
  });
  ExpectEverythingClosed(*ui_);
}

TEST_F(Shutdown, NoModuleShowsNotFoundAndEnds) {
  Configure("devices=");
  bool scriptRan = false;
  const int result = Run([&](CKxOscillographDlg&) { scriptRan = true; });
  EXPECT_FALSE(scriptRan);
  EXPECT_EQ(result, ui::IDCANCEL);
  ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
  EXPECT_EQ(ui_->MessageBoxes()[0].text, "Устройство не найдено");
  EXPECT_EQ(ui_->MessageBoxes()[0].style & ui::kMessageBoxIconMask, ui::MB_ICONERROR);
  EXPECT_EQ(dlg_->ShutdownCount(), 1);
  EXPECT_EQ(dlg_->Settings().running, 0);
  EXPECT_EQ(ui_->ActiveTimers(), 0u);
}

TEST_F(Shutdown, ModuleThatCannotBeOpenedEndsWithConnectError) {
  Configure("fail=KxExclusive2Open@1");
  const int result = Run([&](CKxOscillographDlg&) {});
  EXPECT_EQ(result, ui::IDCANCEL);
  ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
  EXPECT_EQ(ui_->MessageBoxes()[0].text, "Невозможно подключиться к устройству");
  EXPECT_EQ(dlg_->ShutdownCount(), 1);
  ExpectEverythingClosed(*ui_);
}

} // namespace
} // namespace velmora::test
