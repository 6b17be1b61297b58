// What the panel tells the user about the signal path: no position message
// before anyone turns a knob, the waiting indication of a normal-mode sweep
// without a trigger, and data that stop coming.
#include "PanelFixture.h"

#include <unistd.h>

namespace velmora::test {
namespace {

using SignalPath = PanelFixture;

constexpr int kMeanValueField = 8;  // measurement field 2 (mean of channel 1) by default
constexpr int kWaitingField = 21;

// Ticks in real time (the module writes in real time) until done() or a few seconds.
template <typename Done>
bool TickUntil(ui::HeadlessUi& ui, Done done) {
  for (int i = 0; i < 40; ++i) {
    ::usleep(50000);
    ui.Advance(100);
    if (done()) return true;
  }
  return false;
}

TEST_F(SignalPath, StartShowsNoPositionMessage) {
  Run([&](CKxOscillographDlg& d) {
    EXPECT_EQ(Field(d, 20), " ");
    EXPECT_FALSE(ui_->TimerActive(d, kPositionMessageTimerId));
    // A user's turn still shows it.
    d.Knob(kIdPosition1)->UserSetValue(1.0f);
    EXPECT_EQ(Field(d, 20), "1 верт.поз.1.00 дел");
  });
}

TEST_F(SignalPath, NormalModeWithoutTriggerSaysItWaitsAndReadsNothing) {
  // 0.1 V signals never reach the default level of 3 divisions (0.6 V).
  Configure("ch1.amp=0.1; ch2.amp=0.1");
  Run([&](CKxOscillographDlg& d) {
    auto waiting = [&] { return d.Display().GetTextFieldVisible(kWaitingField) != 0; };
    ASSERT_TRUE(TickUntil(*ui_, [&] { return d.Flags().dataReady; }));
    EXPECT_FALSE(waiting());
    EXPECT_NE(Field(d, kMeanValueField), "?");

    Choose(d, kIdTriggerMode, "ОБЫЧНЫЙ");
    ui_->Advance(100);  // the supervision tick restarts the module
    ASSERT_FALSE(d.Flags().restartPending);
    for (int i = 0; i < 5; ++i) {
      ::usleep(20000);
      ui_->Advance(100);
    }
    EXPECT_TRUE(waiting());
    EXPECT_EQ(Field(d, kWaitingField), "Ожидание запуска");
    EXPECT_EQ(Field(d, 2), "?");
    EXPECT_EQ(Field(d, kMeanValueField), "?");  // not "0.00 мВ" of the cleared buffers

    Choose(d, kIdTriggerMode, "АВТО");
    EXPECT_TRUE(TickUntil(*ui_, [&] { return !waiting(); }));
    EXPECT_TRUE(TickUntil(*ui_, [&] { return Field(d, kMeanValueField) != "?"; }));
  });
}

TEST_F(SignalPath, ReadPositionLostForASecondStopsWithErrorTwo) {
  // Opening and Run read the position twice; every tick's read fails after that.
  Configure("fail=KxGetPointerADC@3");
  Run([&](CKxOscillographDlg& d) {
    for (int i = 0; i < 9; ++i) ui_->Advance(100);
    EXPECT_TRUE(ui_->MessageBoxes().empty());
    EXPECT_EQ(d.Settings().running, 1);
    ui_->Advance(100);
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, "Невозможно получить данные от устройства");
    EXPECT_EQ(d.Settings().running, 0);
    EXPECT_EQ(d.Button(kIdRun)->GetState(), 0);
    for (int i = 0; i < 20; ++i) ui_->Advance(100);
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u);  // once
  });
}

} // namespace
} // namespace velmora::test
