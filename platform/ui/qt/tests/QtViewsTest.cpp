// The Qt back end and views on Qt's off-screen platform: input on a view
// reaches its model as the user's action, the dialog's window talks to its
// model, and timers, posted messages and modal runs go through Qt's loop.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ui/CDialog.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxindicatorctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"
#include "ui/WindowMessages.h"
#include "ui_qt/QtButtonView.h"
#include "ui_qt/QtDialogView.h"
#include "ui_qt/QtIndicatorView.h"
#include "ui_qt/QtRegulatorView.h"
#include "QtApplicationFixture.h"

namespace ui {
namespace {

class QtViews : public QtApplicationFixture {
 protected:
  // Sends one wheel turn straight to the widget and returns when it has been handled. The delta is
  // in Qt's angle units, where 120 is one notch of a common wheel and a positive value turns away
  // from the user.
  static void Wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(QtViews, BaseUnitsComeFromTheDialogFont) {
  EXPECT_GT(backend_->BaseUnits().x, 2);
  // As in Windows dialog units, x comes from the width of the font's characters and y from their
  // height, so y is the larger.
  EXPECT_GT(backend_->BaseUnits().y, backend_->BaseUnits().x);
  EXPECT_EQ(CurrentBackend(), backend_.get());
}

TEST_F(QtViews, ButtonClickTogglesItsModel) {
  CWnd parent;
  CKxbuttonctrl1 button(&parent, 7);
  button.MoveWindow({0, 0, 80, 24});
  int clicks = 0;
  button.SetOnClick([&] { ++clicks; });
  QWidget host;
  QtButtonView view(button, &host);
  EXPECT_EQ(view.geometry(), QRect(0, 0, 80, 24));
  QTest::mouseClick(&view, Qt::LeftButton);
  EXPECT_EQ(button.GetState(), 1);
  EXPECT_EQ(clicks, 1);
  // Space acts like a click: the state goes back to 0 and the handler is called a second time.
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(button.GetState(), 0);
  button.EnableWindow(false);
  EXPECT_FALSE(view.isEnabled());
  // Checked together with the line below: the count stays at 2, one from the mouse and one from
  // Space, so the click on the disabled view did nothing.
  QTest::mouseClick(&view, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  // The view follows the model's rectangle.
  button.MoveWindow({10, 20, 110, 44});
  // The model holds left, top, right, bottom and QRect takes a width and height: 110 - 10 is 100
  // and 44 - 20 is 24.
  EXPECT_EQ(view.geometry(), QRect(10, 20, 100, 24));
}

TEST_F(QtViews, ListStepsByClickWheelAndKeysAndStopsAtTheEnds) {
  CWnd parent;
  CKxregulatorctrl1 list(&parent, 8);
  list.MoveWindow({0, 0, 100, 24});
  for (const char* t : {"a", "b", "c", "d"})
    list.AddItem(t);
  // Entry 1 is chosen before the handler is set, so it does not count in changes.
  list.SetSelectedIndex(1);
  int changes = 0;
  list.SetOnValueChanged([&](const std::string&) { ++changes; });
  QWidget host;
  QtRegulatorView view(list, &host);
  // The view is 100 wide: a click near its right edge steps forward, one near its left edge steps
  // back.
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(90, 12));
  EXPECT_EQ(list.GetSelectedIndex(), 2);
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12));
  EXPECT_EQ(list.GetSelectedIndex(), 1);
  Wheel(&view, 120);
  EXPECT_EQ(list.GetSelectedIndex(), 2);
  // The view keeps the 60 and steps when the next 60 completes 120. High-resolution wheels send
  // such parts.
  Wheel(&view, 60); // half a notch waits for the other half
  EXPECT_EQ(list.GetSelectedIndex(), 2);
  Wheel(&view, 60);
  EXPECT_EQ(list.GetSelectedIndex(), 3);
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(90, 12)); // at the end
  EXPECT_EQ(list.GetSelectedIndex(), 3);
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(list.GetSelectedIndex(), 0);
  QTest::keyClick(&view, Qt::Key_Left);
  EXPECT_EQ(list.GetSelectedIndex(), 0);
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_EQ(list.GetSelectedIndex(), 1);
  // Six real changes: two clicks, one whole notch, two halves together, Home and the right key.
  // The click at the last entry and the left key at the first change nothing and are not reported.
  EXPECT_EQ(changes, 6);
}

TEST_F(QtViews, KnobTurnsByWheelAndDragAndTakesTypedValues) {
  CWnd parent;
  CKxindicatorctrl1 knob(&parent, 9);
  knob.MoveWindow({0, 0, 80, 24});
  // A start value that nothing below produces, so a handler that was never called would show.
  float last = -100.0f;
  knob.SetOnValueChanged([&](float v) { last = v; });
  QWidget host;
  QtIndicatorView view(knob, &host);
  // Two notches at 0.01 each give 0.02.
  Wheel(&view, 240);
  EXPECT_FLOAT_EQ(knob.GetValue(), 0.02f);
  EXPECT_FLOAT_EQ(last, 0.02f);

  // Typed characters are gathered by the view and reach the model only with Enter. Two decimals
  // are kept, so -12.345 arrives as -12.34.
  QTest::keyClicks(&view, "-12.345");
  EXPECT_FLOAT_EQ(knob.GetValue(), 0.02f); // not taken before Enter
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_FLOAT_EQ(knob.GetValue(), -12.34f);
  EXPECT_FLOAT_EQ(last, -12.34f);
  QTest::keyClicks(&view, "5");
  // Escape drops the typed 5 and leaves the model as it was.
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_FLOAT_EQ(knob.GetValue(), -12.34f);

  // Starts the drag from a known value: 12 down to 2 is ten pixels upwards, and ten steps of 0.01
  // give 0.10.
  knob.SetValue(0.0f);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
  // Built by hand because the move has to carry the held left button. The button that caused the
  // event is NoButton, as for every Qt mouse move.
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 2), view.mapToGlobal(QPointF(40, 2)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 2));
  EXPECT_FLOAT_EQ(knob.GetValue(), 0.10f); // ten pixels up, a step each
}

// Counts the calls a dialog gets from its window. OnOK here does not end the dialog, so Return
// leaves it open, while OnClose ends it with IDCANCEL.
class ModelDialog : public CDialog {
 public:
  ModelDialog() : button(this, 5) { button.MoveWindow({10, 10, 60, 30}); }
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  void OnOK() override { ++oks; }
  void OnClose() override {
    ++closes;
    EndDialog(IDCANCEL);
  }
  CKxbuttonctrl1 button;
  int inits = 0, oks = 0, closes = 0;
};

TEST_F(QtViews, DialogWindowTalksToItsModel) {
  ModelDialog dlg;
  dlg.MoveWindow({0, 0, 300, 200});
  int width = 0, height = 0;
  dlg.OnMessage(WM_SIZE, [&](uintptr_t, intptr_t l) {
    width = SizeParamWidth(l);
    height = SizeParamHeight(l);
    return intptr_t{0};
  });
  QtDialogView view(dlg, Qt::gray);
  view.show();
  view.resize(400, 250);
  // Lets Qt deliver the resize that show and resize have queued, so that WM_SIZE has reached the
  // model before the checks.
  QApplication::processEvents();
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 250);
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(dlg.oks, 1);
  // The dialog is not inside DoModal here, so the EndDialog called by OnClose only stores its
  // result.
  view.close();
  EXPECT_EQ(dlg.closes, 1);
  int buttons = 0;
  // Adds 1 for each child that is a QtButtonView; the model has one button, so the window must
  // have made one view for it.
  for (QWidget* w : view.findChildren<QWidget*>())
    buttons += dynamic_cast<QtButtonView*>(w) != nullptr;
  EXPECT_EQ(buttons, 1);
}

TEST_F(QtViews, TimersPostedMessagesAndModalRunsGoThroughQt) {
  ModelDialog dlg;
  int ticks = 0, posted = 0;
  // The presenter makes the window for a dialog that is run modally, so it is set before DoModal.
  backend_->SetPresenter([](CDialog& d) { return std::make_unique<QtDialogView>(d, Qt::gray); });
  dlg.OnMessage(WM_USER + 1, [&](uintptr_t w, intptr_t) {
    posted += static_cast<int>(w);
    return intptr_t{0};
  });
  // The third tick removes its own timer from inside its handler. Timer 2 ends the dialog only
  // after 500 ms, which leaves ample time for a wrong fourth tick to show.
  dlg.SetTimer(1, 10, [&](uintptr_t) {
    if (++ticks == 3) {
      dlg.KillTimer(1); // inside its own tick
      dlg.PostMessage(WM_USER + 1, 5);
    }
  });
  dlg.SetTimer(2, 500, [&](uintptr_t) { dlg.EndDialog(IDOK); });
  // Posted before the modal loop runs and delivered by it. With the 5 posted from the third tick
  // the sum is 6.
  dlg.PostMessage(WM_USER + 1, 1);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(posted, 6);
  // EndDialog does not stop a timer, so timer 2 has to be removed before the backend's count can
  // be zero.
  dlg.KillTimer(2);
  EXPECT_EQ(backend_->ActiveTimers(), 0u);
}

TEST_F(QtViews, ADialogIsShownOnlyAfterItsInitialisation) {
  // What initialisation sets up (the display's channels among it) must be there
  // at the first paint, so the window may not be visible while it runs.
  struct InitWatcher : ModelDialog {
    bool OnInitDialog() override {
      // Looks at all top-level windows, since the dialog has no access to its own view here.
      for (QWidget* w : QApplication::topLevelWidgets()) visibleDuringInit |= w->isVisible();
      // The first tick comes from the modal loop, that is after initialisation, when the window
      // must be up. It then ends the dialog.
      SetTimer(1, 10, [this](uintptr_t) {
        for (QWidget* w : QApplication::topLevelWidgets()) visibleAfterwards |= w->isVisible();
        KillTimer(1);
        EndDialog(IDOK);
      });
      return ModelDialog::OnInitDialog();
    }
    bool visibleDuringInit = false, visibleAfterwards = false;
  } dlg;
  backend_->SetPresenter([](CDialog& d) { return std::make_unique<QtDialogView>(d, Qt::gray); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dlg.visibleDuringInit);
  EXPECT_TRUE(dlg.visibleAfterwards);
}

} // namespace
} // namespace ui
