// The application object: the registry key, the main window run modally, and
// a main window that cannot be created.
#include "PanelFixture.h"

#include "panel/CKxOscillographApp.h"

namespace velmora::test {
namespace {

using App = PanelFixture;

// A whole normal run: the window opens, Exit ends it with IDOK, and the settings and the device
// are checked afterwards.
TEST_F(App, SetsTheRegistryKeyAndRunsTheMainWindowUntilExit) {
  PanelEnvironment env;
  env.configDirectory = dir_;
  env.extensions = &ext_;
  CKxOscillographApp app(env, [] {
    plotra::_DPlotra* display = nullptr;
    return CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display) == com::S_OK ? display : nullptr;
  });
  std::string key;
  std::vector<bool> windows;
  app.SetRegistryKeyHandler([&](const std::string& k) { key = k; });
  app.SetMainWindowHandler([&](CKxOscillographDlg* d) { windows.push_back(d != nullptr); });
  // Queued before InitInstance, which runs the dialog modally and returns only after it has
  // closed.
  ui_->PushModalScript([](ui::CDialog& d) {
    static_cast<CKxOscillographDlg&>(d).Button(kIdExit)->Click();
  });
  EXPECT_EQ(app.InitInstance(), ui::IDOK);
  EXPECT_EQ(key, "Tessarin");
  // The handler hears of the window twice: with a pointer once it exists, and with null when it is
  // gone.
  EXPECT_EQ(windows, (std::vector<bool>{true, false}));
  EXPECT_EQ(ext_.saves, 1);
  // The simulated device must be closed again when the program ends.
  EXPECT_EQ(KxSimDeviceState(0) & KXSIM_STATE_OPEN, 0);
}

// Every start-up failure says why and ends the program as failed (the shell
// turns that into a non-zero exit status).
TEST_F(App, StartUpFailuresShowTheirErrorAndFail) {
  // The first row leaves no device to find and has its own message. The others make one device
  // call fail, and all three share the connection message.
  const struct {
    const char* module;
    const char* message;
  } cases[] = {
      {"devices=", "Устройство не найдено"},
      {"fail=KxExclusive2Open@1", "Невозможно подключиться к устройству"},
      {"fail=KxSetBufferSizeADC@1", "Невозможно подключиться к устройству"},
      {"fail=KxGetData@1", "Невозможно подключиться к устройству"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    Configure(c.module);
    // The cases share one ui_, so boxes left by the previous case would break the count of one
    // below.
    ui_->ClearMessageBoxes();
    PanelEnvironment env;
    env.configDirectory = dir_;
    env.extensions = &ext_;
    CKxOscillographApp app(env, [] {
      plotra::_DPlotra* display = nullptr;
      return CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display) == com::S_OK ? display : nullptr;
    });
    EXPECT_EQ(app.InitInstance(), CKxOscillographApp::kStartupFailed);
    // ASSERT rather than EXPECT, because the next check reads element 0.
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, c.message);
    // Also holds for the rows that fail in a call after the open: the device must not stay open.
    EXPECT_EQ(KxSimDeviceState(0) & KXSIM_STATE_OPEN, 0);
  }
}

// A factory that returns null gives the general message alone, as no reason handler is set here,
// and the modal loop is never entered.
TEST_F(App, WithoutADisplayControlTheDialogCannotBeCreated) {
  CKxOscillographApp app(PanelEnvironment{}, [] { return static_cast<plotra::_DPlotra*>(nullptr); });
  EXPECT_EQ(app.InitInstance(), CKxOscillographApp::kStartupFailed);
  ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
  EXPECT_EQ(ui_->MessageBoxes()[0].text,
            "Не удалось создать диалог. Перезапустите программу и попробуйте снова.");
  EXPECT_EQ(ui_->ModalRuns(), 0u);
}

TEST_F(App, AComponentRegistryThatCannotBeReadIsNamedWithItsReason) {
  // A directory where the registry file belongs: registration cannot write it.
  const std::string registry = dir_ + "/Tessarin/com-registry";
  ASSERT_EQ(std::system(("mkdir -p '" + registry + "'").c_str()), 0);
  // Declared outside both lambdas and captured by reference, so the reason handler sees the result
  // that the factory stored.
  com::HRESULT hr = com::S_OK;
  CKxOscillographApp app(PanelEnvironment{}, [&] {
    plotra::_DPlotra* display = nullptr;
    hr = CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display);
    return hr == com::S_OK ? display : nullptr;
  });
  app.SetDisplayFailureReason([&] { return DisplayControlFailure(hr, PLOTRA_LIBRARY_PATH); });
  EXPECT_EQ(app.InitInstance(), -1);
  ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
  // The general message, a blank line, then the reason. DisplayControlFailure takes its registry
  // branch here, so the text has the registry path and the system's reason but no hex code.
  EXPECT_EQ(ui_->MessageBoxes()[0].text,
            "Не удалось создать диалог. Перезапустите программу и попробуйте снова.\n\n"
            "Реестр компонентов " + registry + ": Is a directory");
}

} // namespace
} // namespace velmora::test
