/*
 * Drives windows, timers, messages and dialogs through the headless back end, whose clock moves
 * only when a test advances it. Constructing a HeadlessUi makes it the current back end, so the
 * windows and free functions find it without being handed it. Advancing delivers waiting messages
 * first and then fires timers in order of due time, with each tick's messages arriving before the
 * next tick. Modal dialogs and message boxes take queued answers, which have to be pushed before
 * the call that uses them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/CDialog.h"
#include "ui/CWnd.h"
#include "ui/HeadlessUi.h"

using namespace ui;

namespace {

// A window that logs its ticks and messages with the clock reading.
class LogWnd : public CWnd {
 public:
  // The back end and the log are kept by reference and must outlive the window.
  LogWnd(HeadlessUi& ui, std::vector<std::string>& log, std::string name)
      : ui_(ui), log_(log), name_(std::move(name)) {}

  // Logs first and then passes the message on, so handlers set with OnMessage still run.
  intptr_t WindowProc(uint32_t msg, uintptr_t w, intptr_t l) override {
    log_.push_back(name_ + " msg " + std::to_string(msg) + "/" + std::to_string(w) + " @" +
                   std::to_string(ui_.NowMs()));
    return CWnd::WindowProc(msg, w, l);
  }

 protected:
  void OnTimer(uintptr_t id) override {
    log_.push_back(name_ + " timer " + std::to_string(id) + " @" + std::to_string(ui_.NowMs()));
  }

 private:
  HeadlessUi& ui_;
  std::vector<std::string>& log_;
  std::string name_;
};

} // namespace

TEST(HeadlessTimers, FireAtTheirDueTimesInOrder) {
  HeadlessUi ui;
  std::vector<std::string> log;
  LogWnd a(ui, log, "a"), b(ui, log, "b");
  ASSERT_TRUE(a.SetTimer(1, 100));
  ASSERT_TRUE(b.SetTimer(4, 100));
  ASSERT_TRUE(a.SetTimer(3, 250));
  // One millisecond short of the first due time. The next step of 201 brings the clock to exactly
  // 300, and timers due at that moment still fire.
  ui.Advance(99);
  EXPECT_TRUE(log.empty());
  ui.Advance(201);
  // Timers due at the same moment fire in the order they were set, so a's timer 1 comes before b's
  // timer 4 each time.
  EXPECT_EQ(log, (std::vector<std::string>{"a timer 1 @100", "b timer 4 @100", "a timer 1 @200",
                                           "b timer 4 @200", "a timer 3 @250", "a timer 1 @300",
                                           "b timer 4 @300"}));
  EXPECT_EQ(ui.NowMs(), 300u);
}

TEST(HeadlessTimers, KillRestartAndOneShot) {
  HeadlessUi ui;
  CWnd w;
  int ticks = 0, shots = 0;
  ASSERT_TRUE(w.SetTimer(1, 100, [&](uintptr_t) { ++ticks; }));
  // A one-shot timer kills itself on its first tick.
  ASSERT_TRUE(w.SetTimer(3, 3000, [&](uintptr_t id) {
    ++shots;
    w.KillTimer(id);
  }));
  ui.Advance(1000);
  EXPECT_EQ(ticks, 10);
  // Setting a running timer again restarts its period from now.
  ui.Advance(50);
  // The clock stands at 1050, so the new due time is 4050 and the old one of 3000 no longer
  // counts. Advancing 2999 reaches 4049, just before it.
  ASSERT_TRUE(w.SetTimer(3, 3000, [&](uintptr_t id) {
    ++shots;
    w.KillTimer(id);
  }));
  ui.Advance(2999);
  EXPECT_EQ(shots, 0);
  ui.Advance(1);
  EXPECT_EQ(shots, 1);
  EXPECT_FALSE(w.HasTimer(3));
  ui.Advance(10000);
  EXPECT_EQ(shots, 1);
  EXPECT_TRUE(w.KillTimer(1));
  // Killing a timer that is no longer running reports failure.
  EXPECT_FALSE(w.KillTimer(1));
  const int before = ticks;
  ui.Advance(1000);
  EXPECT_EQ(ticks, before);
  EXPECT_EQ(ui.ActiveTimers(), 0u);
}

TEST(HeadlessTimers, ATimerKilledByAnEarlierTickOfTheSameInstantDoesNotFire) {
  HeadlessUi ui;
  CWnd w;
  int second = 0;
  // Both timers are due at 100. The first was set earlier, so it fires earlier and removes the
  // second before its turn.
  ASSERT_TRUE(w.SetTimer(1, 100, [&](uintptr_t) { w.KillTimer(2); }));
  ASSERT_TRUE(w.SetTimer(2, 100, [&](uintptr_t) { ++second; }));
  ui.Advance(500);
  EXPECT_EQ(second, 0);
}

TEST(HeadlessTimers, DestroyedWindowsStopTicking) {
  HeadlessUi ui;
  int ticks = 0;
  {
    // Lives in an inner block so that it is destroyed while the back end still exists.
    CWnd w;
    ASSERT_TRUE(w.SetTimer(1, 10, [&](uintptr_t) { ++ticks; }));
    ui.Advance(30);
    // Still undelivered when the window goes. It has to be dropped with it, or delivery would
    // reach a destroyed window.
    EXPECT_TRUE(w.PostMessage(WM_USER + 1));
  }
  EXPECT_EQ(ui.ActiveTimers(), 0u);
  EXPECT_EQ(ui.PendingMessages(), 0u);
  ui.Advance(100);
  // The three ticks at 10, 20 and 30 came before the window was destroyed.
  EXPECT_EQ(ticks, 3);
}

TEST(HeadlessMessages, DeliveredLaterInOrderAndBeforeTheNextTick) {
  HeadlessUi ui;
  std::vector<std::string> log;
  LogWnd w(ui, log, "w");
  ASSERT_TRUE(w.SetTimer(1, 100));
  // 0x432 is 1074 in the log. Its handler's message 0x435, or 1077, joins the queue behind the
  // waiting 0x498, or 1176, so it arrives last of the three.
  w.OnMessage(0x432, [&](uintptr_t, intptr_t) {
    w.PostMessage(0x435, 2); // posted while delivering: still this round
    return intptr_t{0};
  });
  EXPECT_TRUE(w.PostMessage(0x432, 1));
  EXPECT_TRUE(w.PostMessage(0x498, 7));
  EXPECT_TRUE(log.empty()); // nothing is delivered at posting time
  EXPECT_EQ(ui.PendingMessages(), 2u);
  ui.Advance(100);
  // All messages carry @0 because the queue is emptied before the clock starts to move.
  EXPECT_EQ(log, (std::vector<std::string>{"w msg 1074/1 @0", "w msg 1176/7 @0", "w msg 1077/2 @0",
                                           "w timer 1 @100"}));
}

TEST(HeadlessMessages, MessagesPostedByATickArriveBeforeTheNextTick) {
  HeadlessUi ui;
  std::vector<std::string> order;
  CWnd w;
  w.OnMessage(WM_USER, [&](uintptr_t, intptr_t) {
    order.push_back("msg");
    return intptr_t{0};
  });
  w.SetTimer(1, 100, [&](uintptr_t) {
    order.push_back("tick");
    w.PostMessage(WM_USER);
  });
  // Both ticks fall inside one call, so the queue has to be emptied between them and not just at
  // the end.
  ui.Advance(200);
  EXPECT_EQ(order, (std::vector<std::string>{"tick", "msg", "tick", "msg"}));
}

TEST(HeadlessMessages, PostingFromAnotherThreadIsDeliveredOnTheUiThread) {
  HeadlessUi ui;
  CWnd w;
  std::vector<uintptr_t> got;
  const auto uiThread = std::this_thread::get_id();
  bool onUiThread = true;
  // Needs no lock although another thread posts: the handler runs only when this thread delivers.
  w.OnMessage(0x498, [&](uintptr_t v, intptr_t) {
    got.push_back(v);
    onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
    return intptr_t{0};
  });
  std::thread t([&] {
    for (uintptr_t i = 0; i < 100; ++i)
      w.PostMessage(0x498, i);
  });
  // After the join all 100 messages are waiting, so a single delivery must return the full count.
  t.join();
  EXPECT_EQ(ui.DeliverPosted(), 100u);
  ASSERT_EQ(got.size(), 100u);
  for (uintptr_t i = 0; i < 100; ++i)
    EXPECT_EQ(got[i], i);
  EXPECT_TRUE(onUiThread);
}

TEST(HeadlessMessages, SendMessageIsImmediateAndUnhandledGoesToDefault) {
  HeadlessUi ui;
  CWnd w;
  w.OnMessage(WM_USER + 5, [](uintptr_t a, intptr_t b) { return static_cast<intptr_t>(a) + b; });
  // The handler's result, 2 + 3, comes straight back to the caller. The next message has no
  // handler and gets 0.
  EXPECT_EQ(w.SendMessage(WM_USER + 5, 2, 3), 5);
  EXPECT_EQ(w.SendMessage(WM_USER + 6), 0);
}

TEST(NoBackend, TimersAndPostingFail) {
  // Holds only if the HeadlessUi of each earlier test took itself out as the current back end when
  // it was destroyed.
  ASSERT_EQ(CurrentBackend(), nullptr);
  CWnd w;
  EXPECT_FALSE(w.SetTimer(1, 100));
  EXPECT_FALSE(w.HasTimer(1));
  EXPECT_FALSE(w.PostMessage(WM_USER));
  CDialog d;
  // -1 tells a dialog that could not run from one the user cancelled, which gives IDCANCEL.
  EXPECT_EQ(d.DoModal(), -1);
  EXPECT_EQ(ShowMessageBox("x", "y", MB_OK), IDCANCEL);
}

namespace {

class CountingDialog : public CDialog {
 public:
  int inits = 0, cancels = 0, closes = 0;
  // The overrides count the call and pass it on, so the normal way of closing still runs.
  void OnClose() override {
    ++closes;
    CDialog::OnClose();
  }
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }
};

class StubbornDialog : public CDialog {
 public:
  // Skips CDialog::OnCancel, so a cancel does not end the dialog.
  void OnCancel() override {} // refuses to close
};

} // namespace

TEST(HeadlessModal, ScriptPlaysTheUserAndTheClockRunsInside) {
  HeadlessUi ui;
  CountingDialog dlg;
  int ticks = 0;
  dlg.SetTimer(1, 100, [&](uintptr_t) { ++ticks; });
  // Runs inside DoModal and plays the user. Advancing the clock by 500 here gives the 100 ms timer
  // its five ticks while the dialog is open.
  ui.PushModalScript([&](CDialog& d) {
    EXPECT_EQ(&d, &dlg);
    EXPECT_TRUE(d.IsModalRunning());
    EXPECT_EQ(ui.TopModal(), &dlg);
    ui.Advance(500);
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(dlg.cancels, 0);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(ui.ModalDepth(), 0u);
  EXPECT_FALSE(dlg.IsModalRunning());
}

TEST(HeadlessModal, WithoutAScriptTheUserClosesIt) {
  HeadlessUi ui;
  CountingDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Closing goes through OnClose, which leads on to OnCancel, so each is counted once.
  EXPECT_EQ(dlg.closes, 1);
  EXPECT_EQ(dlg.cancels, 1);
  StubbornDialog stubborn;
  // The run has to return even though the dialog never ended itself.
  EXPECT_EQ(stubborn.DoModal(), IDCANCEL); // never hangs
  EXPECT_EQ(ui.ModalRuns(), 2u);
}

TEST(HeadlessModal, NestedRunsTakeTheirScriptsInOrder) {
  HeadlessUi ui;
  CountingDialog outer, inner;
  // The outer dialog takes this script when it starts. The inner one, started from within it,
  // takes the next in the queue.
  ui.PushModalScript([&](CDialog&) {
    EXPECT_EQ(inner.DoModal(), 7);
    // The inner dialog has already left the stack, so only the outer one counts.
    EXPECT_EQ(ui.ModalDepth(), 1u);
    outer.EndDialog(IDOK);
  });
  ui.PushModalScript([&](CDialog& d) {
    EXPECT_EQ(ui.ModalDepth(), 2u);
    d.EndDialog(7);
  });
  EXPECT_EQ(outer.DoModal(), IDOK);
  // A dialog can run again after it ended.
  ui.PushModalScript([](CDialog& d) { d.EndDialog(IDOK); });
  EXPECT_EQ(outer.DoModal(), IDOK);
  // OnInitDialog runs on each of the two runs, not just once per object.
  EXPECT_EQ(outer.inits, 2);
}

TEST(HeadlessMessageBox, RecordedAndAnsweredFromTheScript) {
  HeadlessUi ui;
  CWnd owner;
  // Only the first box has a scripted answer. The later ones fall back on IDOK for a plain OK box
  // and IDYES for a yes/no box.
  ui.PushMessageBoxAnswer(IDNO);
  EXPECT_EQ(ui.ShowMessageBox(&owner, "Вопрос", "Velmora", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(ShowMessageBox("Устройство не найдено", "Velmora", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(ShowMessageBox("?", "", MB_YESNO), IDYES);
  ASSERT_EQ(ui.MessageBoxes().size(), 3u);
  EXPECT_EQ(ui.MessageBoxes()[0].owner, &owner);
  EXPECT_EQ(ui.MessageBoxes()[1].text, "Устройство не найдено");
  // The style also holds the button set, so the icon bits are masked out before comparing.
  EXPECT_EQ(ui.MessageBoxes()[1].style & kMessageBoxIconMask, unsigned{MB_ICONERROR});
}

TEST(Windows, ChildrenStateAndLifetime) {
  HeadlessUi ui;
  CWnd parent;
  auto child = std::make_unique<CWnd>(&parent, 1034);
  // Declared after the parent and so destroyed before it, while the parent can still drop it from
  // its children.
  CWnd other(&parent, 1035);
  EXPECT_EQ(parent.GetDlgItem(1034), child.get());
  EXPECT_EQ(parent.GetDlgItem(1), nullptr);
  // The rectangle holds edges and not a size: from 1 to 11 is a width of 10, and from 2 to 22 a
  // height of 20.
  child->MoveWindow(Rect{1, 2, 11, 22});
  EXPECT_EQ(child->GetWindowRect().Width(), 10);
  EXPECT_EQ(child->GetWindowRect().Height(), 20);
  child->EnableWindow(false);
  EXPECT_FALSE(child->IsWindowEnabled());
  // Destroying a child removes it from its parent, so the parent does not keep a dangling pointer.
  child.reset();
  EXPECT_EQ(parent.GetDlgItem(1034), nullptr);
  EXPECT_EQ(parent.Children().size(), 1u);
}
