// The whole program with its real extensions on the headless back end and the
// default simulated module, in a temporary folder that is both the
// configuration and the result folder's parent. What it changes (the component
// registry's folder, the module's configuration) is put back afterwards.
#ifndef EXTENSIONS_TESTS_PROGRAMFIXTURE_H
#define EXTENSIONS_TESTS_PROGRAMFIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <kxadc/kxadc_sim.h>

#include "extensions/CProgramExtensions.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelIds.h"
#include "ui/HeadlessUi.h"

namespace velmora::test {

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_ext_record_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* registry = std::getenv("VELMORA_COM_REGISTRY_DIR");
    savedRegistryDir_ = registry ? std::optional<std::string>(registry) : std::nullopt;
    ::setenv("VELMORA_COM_REGISTRY_DIR", (dir_ + "/Tessarin").c_str(), 1);
    ASSERT_EQ(KxSimConfigure(""), 0);
    ui_ = std::make_unique<ui::HeadlessUi>();
    ext_ = std::make_unique<CProgramExtensions>();
  }
  void TearDown() override {
    dlg_.reset();
    ext_.reset();
    ui_.reset();
    KxSimConfigure("");
    if (savedRegistryDir_)
      ::setenv("VELMORA_COM_REGISTRY_DIR", savedRegistryDir_->c_str(), 1);
    else
      ::unsetenv("VELMORA_COM_REGISTRY_DIR");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Starts the program; body plays the user while it is open.
  int Run(std::function<void(CKxOscillographDlg&)> body) {
    plotra::_DPlotra* display = nullptr;
    EXPECT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    PanelEnvironment env;
    env.configDirectory = configDir_.empty() ? dir_ + "/" : configDir_;
    env.resultDirectory = dir_ + "/tavrix/result";
    env.extensions = ext_.get();
    dlg_ = std::make_unique<CKxOscillographDlg>(*display, env);
    display->Release();
    ui_->PushModalScript([body](ui::CDialog& d) { body(static_cast<CKxOscillographDlg&>(d)); });
    return dlg_->DoModal();
  }

  // Ticks until the module's first samples are on the display (it writes in
  // real time).
  void WaitForData(CKxOscillographDlg& d) {
    for (int i = 0; i < 50 && !d.Flags().dataReady; ++i) {
      ::usleep(20000);
      ui_->Advance(100);
    }
    ASSERT_TRUE(d.Flags().dataReady);
  }

  // The module writes in real time; the clock follows it tick by tick.
  void Live(int ms) {
    for (int t = 0; t < ms; t += 100) {
      ::usleep(100000);
      ui_->Advance(100);
    }
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  std::string configDir_; // the configuration folder when not dir_
  std::unique_ptr<ui::HeadlessUi> ui_;
  std::unique_ptr<CProgramExtensions> ext_;
  std::unique_ptr<CKxOscillographDlg> dlg_;

 private:
  std::optional<std::string> savedRegistryDir_;
};

} // namespace velmora::test

#endif
