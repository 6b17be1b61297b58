// Starts the whole main window on the headless back end and the simulated
// module, with the real display control created by its ProgID, and lets a test
// drive it by its widgets while its modal run lasts.
#ifndef PANEL_TESTS_PANELFIXTURE_H
#define PANEL_TESTS_PANELFIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <com/PropertyBag.h>
#include <kxadc/kxadc_sim.h>

#include "panel/CKxOscillographDlg.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelIds.h"
#include "ui/HeadlessUi.h"

namespace velmora::test {

// Records what the panel hands to the parts that come later.
struct RecordingExtensions : IPanelExtensions {
  int measureOpened = 0, spectrumShown = 0, spectrumHidden = 0, signalsWritten = 0,
      coloursEdited = 0, saves = 0, connects = 0;
  bool measureCreatable = true;
  int connectResult = -1;
  std::function<bool(CKxOscillographDlg&)> load;
  int runningWhileWriting = -1;

  bool OpenMeasureDialog(CKxOscillographDlg&) override {
    ++measureOpened;
    return measureCreatable;
  }
  void ShowSpectrum(CKxOscillographDlg&, bool show) override { ++(show ? spectrumShown : spectrumHidden); }
  void WriteSignal(CKxOscillographDlg& d) override {
    ++signalsWritten;
    runningWhileWriting = d.Settings().running;
  }
  void EditColours(CKxOscillographDlg&) override { ++coloursEdited; }
  bool LoadSettings(CKxOscillographDlg& d) override { return load ? load(d) : false; }
  void SaveSettings(CKxOscillographDlg&) override { ++saves; }
  int ConnectDataUnitServer(CKxOscillographDlg&) override {
    ++connects;
    return connectResult;
  }
};

class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_panel_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* registry = std::getenv("VELMORA_COM_REGISTRY_DIR");
    savedRegistryDir_ = registry ? std::optional<std::string>(registry) : std::nullopt;
    ::setenv("VELMORA_COM_REGISTRY_DIR", (dir_ + "/Tessarin").c_str(), 1);
    // Every test starts on the default module, whatever the one before injected.
    Configure(kDefaultModule);
    ui_ = std::make_unique<ui::HeadlessUi>();
  }
  void TearDown() override {
    dlg_.reset();
    ui_.reset();
    KxSimConfigure(kDefaultModule);
    if (savedRegistryDir_)
      ::setenv("VELMORA_COM_REGISTRY_DIR", savedRegistryDir_->c_str(), 1);
    else
      ::unsetenv("VELMORA_COM_REGISTRY_DIR");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // One module at number 0 with the default signals and no injected fault.
  static constexpr const char* kDefaultModule = "";

  // The simulated module for this test (the default: one module at number 0).
  void Configure(const std::string& text) { ASSERT_EQ(KxSimConfigure(text.c_str()), 0) << KxSimLastConfigError(); }

  // Creates the main window; the test then calls Run.
  void Create(std::vector<std::string> args = {}) {
    plotra::_DPlotra* display = nullptr;
    ASSERT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    PanelEnvironment env;
    env.arguments = std::move(args);
    env.configDirectory = dir_;
    env.resultDirectory = dir_ + "/result";
    env.extensions = &ext_;
    dlg_ = std::make_unique<CKxOscillographDlg>(*display, env);
    display->Release();
  }

  // Runs the window modally; body plays the user while it is open. Returns the
  // modal result.
  int Run(std::function<void(CKxOscillographDlg&)> body) {
    if (!dlg_)
      Create();
    ui_->PushModalScript([body](ui::CDialog& d) { body(static_cast<CKxOscillographDlg&>(d)); });
    return dlg_->DoModal();
  }

  // Selects the item with this text as a user does.
  static void Choose(CKxOscillographDlg& d, int id, const std::string& text) {
    ui::CKxregulatorctrl1* l = d.List(id);
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < l->GetItemCount(); ++i)
      if (l->Items()[static_cast<size_t>(i)] == text) {
        ASSERT_TRUE(l->UserSelect(i)) << text;
        return;
      }
    FAIL() << "no item " << text << " in list " << id;
  }

  static std::string Field(CKxOscillographDlg& d, int field);

  std::string dir_;
  std::optional<std::string> savedRegistryDir_;
  std::unique_ptr<ui::HeadlessUi> ui_;
  RecordingExtensions ext_;
  std::unique_ptr<CKxOscillographDlg> dlg_;
};

inline std::string PanelFixture::Field(CKxOscillographDlg& d, int field) {
  return com::ToUtf8(d.Display().GetTextFieldText(field));
}

} // namespace velmora::test

#endif
