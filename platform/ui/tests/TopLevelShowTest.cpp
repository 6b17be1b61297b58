/*
 * Drives dialogs through a headless modal run and checks when they become visible and what they
 * are told on the way. ShyDialog logs the argument of each WM_SHOWWINDOW and, while refuseShow is
 * set, strips the show flag from the pending position change. The scripts are queued before
 * DoModal, because visibility has to be sampled while the dialog is still running.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/CDialog.h"
#include "ui/HeadlessUi.h"
#include "ui/TopLevelShow.h"
#include "ui/WindowMessages.h"

namespace {

// A dialog that can keep itself hidden and logs what it is told.
class ShyDialog : public ui::CDialog {
 public:
  explicit ShyDialog(bool hideAtStart) : hideAtStart_(hideAtStart) {
    OnMessage(ui::WM_SHOWWINDOW, [this](uintptr_t show, intptr_t) {
      told.push_back(static_cast<int>(show));
      return intptr_t{0};
    });
    OnMessage(ui::WM_WINDOWPOSCHANGING, [this](uintptr_t, intptr_t l) {
      // The flags are cleared in place through the pointer, which is how the veto gets back to the
      // sender. A refused show is still logged in told.
      if (refuseShow) reinterpret_cast<ui::WindowPos*>(l)->flags &= ~ui::SWP_SHOWWINDOW;
      return intptr_t{0};
    });
  }
  bool OnInitDialog() override {
    // This hide adds no 0 to told; the refusing test expects exactly {1, 1} afterwards.
    if (hideAtStart_) ShowWindow(false);
    return true;
  }
  std::vector<int> told;
  bool refuseShow = false;
  bool visibleDuringRun = true;

 private:
  bool hideAtStart_;
};

TEST(TopLevelShow, AnOrdinaryDialogIsShownWithoutBeingAsked) {
  ui::HeadlessUi ui;
  ShyDialog dlg(false);
  ui.PushModalScript([&](ui::CDialog& d) { static_cast<ShyDialog&>(d).visibleDuringRun = d.IsWindowVisible(); });
  dlg.DoModal();
  EXPECT_TRUE(dlg.visibleDuringRun);
  EXPECT_TRUE(dlg.told.empty());
}

TEST(TopLevelShow, ADialogThatRefusesStaysHiddenThroughBothStartShowsUntilItAgrees) {
  ui::HeadlessUi ui;
  ShyDialog dlg(true);
  dlg.refuseShow = true;
  ui.PushModalScript([&](ui::CDialog& d) {
    auto& shy = static_cast<ShyDialog&>(d);
    shy.visibleDuringRun = d.IsWindowVisible();
    EXPECT_EQ(shy.told, (std::vector<int>{1, 1}));  // made visible by its style, then by the modal loop
    ui::ShowTopLevelWindow(d, true);
    EXPECT_FALSE(d.IsWindowVisible());
    shy.refuseShow = false;
    ui::ShowTopLevelWindow(d, true);
    EXPECT_TRUE(d.IsWindowVisible());
    ui::ShowTopLevelWindow(d, true);  // no change, nothing told
    ui::ShowTopLevelWindow(d, false);
    EXPECT_FALSE(d.IsWindowVisible());
    // Two entries from the start, a refused 1, an accepted 1, nothing for the repeated show, then
    // 0 for the hide.
    EXPECT_EQ(shy.told, (std::vector<int>{1, 1, 1, 1, 0}));
  });
  dlg.DoModal();
  EXPECT_FALSE(dlg.visibleDuringRun);
}

} // namespace
