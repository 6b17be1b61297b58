// The main window on the Qt back end (off-screen platform, the display's
// placeholder): its views follow the model through a resize and the enlarged
// layout, a click on a view runs the panel's handler, and the close box ends
// the program with everything closed.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include <kxadc/kxadc_sim.h>

#include "OffscreenApp.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelIds.h"
#include "ui_qt/QtButtonView.h"
#include "ui_qt/QtDialogView.h"
#include "ui_qt/QtModelView.h"
#include "ui_qt/QtUiBackend.h"

namespace velmora {
namespace {

TEST(MainWindowView, FollowsTheModelAndClosesCleanly) {
  test::OffscreenApp app;
  const std::string dir = app.Folder();
  ASSERT_FALSE(dir.empty());
  int result = 0;
  {
    ui::QtUiBackend backend(QApplication::font());
    plotra::_DPlotra* display = nullptr;
    ASSERT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    PanelEnvironment env;
    env.configDirectory = dir;
    CKxOscillographDlg dlg(*display, env);
    display->Release();

    ui::QtDialogView* window = nullptr;
    backend.SetPresenter([&](ui::CDialog& d) {
      auto view = std::make_unique<ui::QtDialogView>(d, Qt::darkGray, [](ui::CWnd& child) -> QWidget* {
        return child.GetDlgCtrlID() == kIdDisplay ? new QWidget() : nullptr;
      });
      window = view.get();
      return view;
    });
    auto viewOf = [&](int id) {
      // The views carry no meta-object of their own: find them by their C++ type.
      for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<ui::QtModelView*>(w); v && v->Model().GetDlgCtrlID() == id)
          return v;
      return static_cast<ui::QtModelView*>(nullptr);
    };
    bool checked = false;
    QTimer::singleShot(300, [&] {
      const ui::Rect client = dlg.GetWindowRect();
      window->resize(client.Width() * 2, client.Height());
      QApplication::processEvents();
      const ui::Rect r = dlg.Control(kIdTimebase)->GetWindowRect();
      EXPECT_EQ(viewOf(kIdTimebase)->geometry(), QRect(r.left, r.top, r.Width(), r.Height()));

      QTest::mouseClick(viewOf(kIdExpand), Qt::LeftButton);
      EXPECT_EQ(dlg.Settings().fullPanel, 0);
      EXPECT_FALSE(viewOf(kIdChannel1)->isVisible());
      EXPECT_TRUE(viewOf(kIdExit)->isVisible());
      EXPECT_EQ(viewOf(kIdDisplay)->geometry().right() + 1, window->width());
      if (const char* shot = std::getenv("VELMORA_TEST_SHOT"))
        window->grab().save(shot);
      QTest::mouseClick(viewOf(kIdExpand), Qt::LeftButton);
      EXPECT_TRUE(viewOf(kIdChannel1)->isVisible());
      checked = true;
      window->close();
    });
    result = dlg.DoModal();
    EXPECT_TRUE(checked);
    EXPECT_EQ(dlg.ShutdownCount(), 1);
    EXPECT_EQ(backend.ActiveTimers(), 0u);
  }
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(KxSimDeviceState(0) & (KXSIM_STATE_OPEN | KXSIM_STATE_RUNNING), 0);
}

} // namespace
} // namespace velmora
