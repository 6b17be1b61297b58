// The measurement dialog on the Qt back end (off-screen platform): a click on
// the "ИЗМЕРЕНИЯ" view runs the dialog as a modal window of its own with
// views of its widgets; a click on a cursor button's view switches the lists,
// and both "Отмена" and the window's close box end it, put the mode back and
// release the button.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "OffscreenApp.h"
#include "analysis/CMeasureDlg.h"
#include "extensions/CProgramExtensions.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelIds.h"
#include "ui_qt/QtDialogView.h"
#include "ui_qt/QtModelView.h"
#include "ui_qt/QtUiBackend.h"

namespace velmora {
namespace {

ui::QtModelView* ViewOf(QWidget* window, int id) {
  for (QWidget* w : window->findChildren<QWidget*>())
    if (auto* v = dynamic_cast<ui::QtModelView*>(w); v && v->Model().GetDlgCtrlID() == id)
      return v;
  return nullptr;
}

TEST(MeasureDialogView, RunsModallyWithItsViewsAndEveryCloseReleasesTheButton) {
  test::OffscreenApp app;
  const std::string dir = app.Folder();
  ASSERT_FALSE(dir.empty());
  {
    ui::QtUiBackend backend(QApplication::font());
    CProgramExtensions extensions;
    plotra::_DPlotra* display = nullptr;
    ASSERT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    PanelEnvironment env;
    env.configDirectory = dir;
    env.extensions = &extensions;
    CKxOscillographDlg dlg(*display, env);
    display->Release();

    QWidget* mainWindow = nullptr;
    std::vector<QWidget*> dialogWindows;
    backend.SetPresenter([&](ui::CDialog& d) -> std::unique_ptr<QWidget> {
      if (&d == &dlg) {
        auto view = std::make_unique<ui::QtDialogView>(d, Qt::darkGray, [](ui::CWnd& child) -> QWidget* {
          return child.GetDlgCtrlID() == kIdDisplay ? new QWidget() : nullptr;
        });
        mainWindow = view.get();
        return view;
      }
      auto view = std::make_unique<ui::QtDialogView>(d, Qt::black);
      dialogWindows.push_back(view.get());
      return view;
    });

    // Each step runs inside the dialog's own event loop, started by a click
    // on the main window's button view.
    int released = 0;
    auto openThen = [&](std::function<void(QWidget*, CMeasureDlg&)> inside) {
      QTimer::singleShot(200, [&, inside] {
        ASSERT_NE(extensions.OpenMeasureDlg(), nullptr);
        inside(dialogWindows.back(), *extensions.OpenMeasureDlg());
      });
      QTest::mouseClick(ViewOf(mainWindow, kIdMeasure), Qt::LeftButton);
      // Back from the modal run: the close message releases the button.
      QApplication::processEvents();
      if (dlg.Button(kIdMeasure)->GetState() == 0) ++released;
    };

    bool checked = false;
    QTimer::singleShot(300, [&] {
      openThen([&](QWidget* window, CMeasureDlg& m) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Измерения"));
        EXPECT_EQ(dlg.Button(kIdMeasure)->GetState(), 1);
        QTest::mouseClick(ViewOf(window, kIdVertCursors), Qt::LeftButton);
        EXPECT_EQ(dlg.MeasureMode(), MeasureVertCursors);
        EXPECT_EQ(m.List(kIdMeasureType)->GetItemCount(), 8);
        QTest::mouseClick(ViewOf(window, kIdMeasureCancel), Qt::LeftButton);
      });
      EXPECT_EQ(dlg.MeasureMode(), MeasureAuto);
      openThen([&](QWidget* window, CMeasureDlg&) {
        QTest::mouseClick(ViewOf(window, kIdHorzCursors), Qt::LeftButton);
        window->close();  // the close box
      });
      EXPECT_EQ(dlg.MeasureMode(), MeasureAuto);
      openThen([&](QWidget* window, CMeasureDlg&) {
        QTest::mouseClick(ViewOf(window, kIdHorzCursors), Qt::LeftButton);
        QTest::mouseClick(ViewOf(window, kIdMeasureApply), Qt::LeftButton);
      });
      EXPECT_EQ(dlg.MeasureMode(), MeasureHorzCursors);
      EXPECT_EQ(dlg.Display().get_VisibleMarkerY(), 1);
      EXPECT_EQ(released, 3);
      EXPECT_EQ(dialogWindows.size(), 3u);
      checked = true;
      mainWindow->close();
    });
    dlg.DoModal();
    EXPECT_TRUE(checked);
    EXPECT_EQ(backend.ActiveTimers(), 0u);
  }
}

}  // namespace
}  // namespace velmora
