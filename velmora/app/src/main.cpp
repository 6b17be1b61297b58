// The oscilloscope program: the Qt application, the Qt back end of the window
// model, the main window with its views, and the display control created by
// its ProgID.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>

#ifdef VELMORA_HAVE_PLOTRA_WIDGET
#include <plotra/PlotraWidget.h>
#endif


#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DisplayCopyShortcut.h"
#include "DisplayPlaceholder.h"
#include "ScreenshotSetting.h"
#include "analysis/CMeasureDlg.h"
#include "extensions/CProgramExtensions.h"
#include "panel/CAboutDlg.h"
#include "panel/CKxOscillographApp.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelColourScheme.h"
#include "panel/PanelIds.h"
#include "panel/ProgramDirectory.h"
#include "panel/PanelTexts.h"
#include "ui_qt/QtDialogView.h"
#include "ui_qt/QtModelView.h"
#include "ui_qt/QtUiBackend.h"

namespace {

// VELMORA_SCREENSHOT=file.png[:ms] saves the main window once, ms after it
// appears (default 2000), then closes it through its close box: for
// documentation and unattended checks without a display.
void ScheduleScreenshot(QWidget* window, const velmora::ScreenshotSetting& shot) {
  if (shot.path.empty())
    return;
  QTimer::singleShot(shot.delayMs, window, [window, path = shot.path] {
    if (!window->grab().toImage().save(QString::fromStdString(path), "PNG"))
      std::fprintf(stderr, "velmora: cannot write the screenshot %s\n", path.c_str());
    window->close();
  });
}

// The display control and its window. With the Qt host the widget creates the
// control itself, so it is made first and the main window gets its control;
// the main window's view then takes the widget in.
struct DisplayHost {
  std::string libraryPath;
  QPointer<QWidget> widget;
  com::HRESULT failure = com::S_OK;

  plotra::_DPlotra* Create() {
    plotra::_DPlotra* display = nullptr;
    // Registers the control's library on first use.
    failure = velmora::CreateDisplayControl(libraryPath, &display);
    if (failure != com::S_OK || !display)
      return nullptr;
#ifdef VELMORA_HAVE_PLOTRA_WIDGET
    display->Release();
    auto* host = new plotra::PlotraWidget();
    if (!host->control()) {
      delete host;
      failure = com::E_FAIL;
      return nullptr;
    }
    widget = host;
    velmora::InstallDisplayCopyShortcut(host);
    display = host->control();
    display->AddRef();
#endif
    return display;
  }

  QWidget* View() {
    if (widget)
      return widget.data();
    return new velmora::DisplayPlaceholder();
  }
};

} // namespace

int main(int argc, char** argv) {
  // A malformed setting would save nothing and leave the window open, which a
  // script waiting for the picture cannot tell from a hang: refuse it.
  velmora::ScreenshotSetting screenshot;
  if (const char* setting = std::getenv("VELMORA_SCREENSHOT"); setting && *setting) {
    std::string error;
    if (!velmora::ParseScreenshotSetting(setting, &screenshot, &error)) {
      std::fprintf(stderr, "velmora: VELMORA_SCREENSHOT=%s: %s\n", setting, error.c_str());
      return 2;
    }
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora"));
  // The dialog font: a sans face at 8 pt, as the layouts were drawn for.
  QFont dialogFont(QStringLiteral("Liberation Sans"));
  dialogFont.setStyleHint(QFont::SansSerif);
  dialogFont.setPointSize(8);
  QApplication::setFont(dialogFont);
  ui::QtUiBackend backend(dialogFont);

  velmora::PanelEnvironment env;
  for (int i = 1; i < argc; ++i)
    env.arguments.emplace_back(argv[i]);
  env.programDirectory = velmora::ProgramDirectory();
  velmora::CProgramExtensions extensions;
  env.extensions = &extensions;
  DisplayHost display;
  display.libraryPath = velmora::DefaultDisplayLibraryPath(env.programDirectory);

  velmora::CKxOscillographDlg* mainWindow = nullptr;
  backend.SetPresenter([&](ui::CDialog& dlg) -> std::unique_ptr<QWidget> {
    const QColor background = ui::ToQColor(velmora::kWindowBackground);
    if (&dlg == mainWindow) {
      auto view = std::make_unique<ui::QtDialogView>(
          dlg, background,
          [&](ui::CWnd& child) -> QWidget* {
            return child.GetDlgCtrlID() == velmora::kIdDisplay ? display.View() : nullptr;
          },
          QString::fromUtf8(velmora::kStrAboutMenu).remove(QChar('&')));
      ScheduleScreenshot(view.get(), screenshot);
      return view;
    }
    // The measurement dialog paints black behind its widgets.
    if (dynamic_cast<velmora::CMeasureDlg*>(&dlg))
      return std::make_unique<ui::QtDialogView>(dlg, ui::ToQColor(velmora::kMeasureDialogBackground));
    return std::make_unique<ui::QtDialogView>(dlg, background);
  });

  velmora::CKxOscillographApp app(env, [&] { return display.Create(); });
  app.SetRegistryKeyHandler([](const std::string& key) {
    QApplication::setOrganizationName(QString::fromStdString(key));
  });
  app.SetMainWindowHandler([&](velmora::CKxOscillographDlg* dlg) { mainWindow = dlg; });
  app.SetDisplayFailureReason(
      [&] { return velmora::DisplayControlFailure(display.failure, display.libraryPath); });
  return app.InitInstance() < 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
