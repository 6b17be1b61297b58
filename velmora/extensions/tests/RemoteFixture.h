// The whole program started with "-u" on the headless back end, the simulated
// module and the real display control, with the test as the larger system: a
// host on a real socket that the program's data-unit server connects to.
#ifndef EXTENSIONS_TESTS_REMOTEFIXTURE_H
#define EXTENSIONS_TESTS_REMOTEFIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <kxadc/kxadc_sim.h>

#include "dunit/DUnitWire.h"
#include "dunit_testing/TestHost.h"
#include "extensions/CProgramExtensions.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelIds.h"
#include "ui/HeadlessUi.h"

namespace velmora::test {

class RemoteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    for (const char* name : {"VELMORA_DUNIT_SOCKET", "VELMORA_COM_REGISTRY_DIR"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    ::setenv("VELMORA_DUNIT_SOCKET", SocketPath().c_str(), 1);
    ::setenv("VELMORA_COM_REGISTRY_DIR", (dir_.Path() + "/Tessarin").c_str(), 1);
    ASSERT_EQ(KxSimConfigure(""), 0);
    host_ = std::make_unique<dunit_testing::TestHost>(SocketPath());
    ASSERT_TRUE(host_->Listening());
    ui_ = std::make_unique<ui::HeadlessUi>();
  }
  void TearDown() override {
    dlg_.reset();
    ui_.reset();
    host_.reset();
    KxSimConfigure("");
    for (const auto& [name, v] : saved_)
      v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
  }

  std::string SocketPath() const { return dir_.Path() + "/dunit.sock"; }
  void Configure(const std::string& text) { ASSERT_EQ(KxSimConfigure(text.c_str()), 0) << KxSimLastConfigError(); }

  // Runs the program with "-u"; body plays the larger system while it is open,
  // after the host (unless the test removed it) took the connection and its
  // hello.
  int Run(std::function<void(CKxOscillographDlg&)> body) {
    plotra::_DPlotra* display = nullptr;
    EXPECT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    if (!display)
      return -1;
    PanelEnvironment env;
    env.arguments = {"-u"};
    env.configDirectory = dir_.Path();
    env.resultDirectory = dir_.Path() + "/result";
    env.extensions = &ext_;
    dlg_ = std::make_unique<CKxOscillographDlg>(*display, env);
    display->Release();
    ui_->PushModalScript([this, body](ui::CDialog& d) {
      auto& dlg = static_cast<CKxOscillographDlg&>(d);
      if (host_) {
        ASSERT_TRUE(host_->Accept());
        dunit::Frame hello;
        ASSERT_TRUE(host_->Read(&hello));
        ASSERT_EQ(hello.type, dunit::FrameType::Hello);
      }
      body(dlg);
    });
    return dlg_->DoModal();
  }

  // Waits (bounded) until the server's reader thread has posted 0x498, then
  // delivers it as the message loop would.
  bool DeliverRemote() {
    for (int i = 0; i < 2000 && ui_->PendingMessages() == 0; ++i)
      ::usleep(1000);
    return ui_->DeliverPosted() > 0;
  }

  // The host sends a command; the program handles it.
  void Command(uint32_t code, double value, int type = dunit::kValueF64) {
    std::vector<uint8_t> bytes;
    if (type == dunit::kValueI32) {
      const int32_t v = static_cast<int32_t>(value);
      bytes.assign(reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    } else if (type == dunit::kValueF32) {
      const float v = static_cast<float>(value);
      bytes.assign(reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    } else {
      bytes.assign(reinterpret_cast<const uint8_t*>(&value), reinterpret_cast<const uint8_t*>(&value) + 8);
    }
    RawCommand(code, type, bytes);
  }
  void RawCommand(uint32_t code, uint32_t type, const std::vector<uint8_t>& value) {
    ASSERT_TRUE(host_->Write(dunit::EncodeCommand(type, code, value.data(), static_cast<uint32_t>(value.size()))));
    ASSERT_TRUE(DeliverRemote()) << "command " << code << " announced";
  }

  // Ticks (the module writes in real time) until data is ready, bounded.
  static bool TickUntilData(ui::HeadlessUi& ui, CKxOscillographDlg& d) {
    for (int i = 0; i < 50 && !d.Flags().dataReady; ++i) {
      ::usleep(20000);
      ui.Advance(100);
    }
    return d.Flags().dataReady;
  }

  // The next values frame of a kind from the program, bounded.
  bool NextValues(int32_t kind, std::vector<float>* values) {
    dunit::Frame f;
    for (int i = 0; i < 200 && host_->Read(&f, 500); ++i)
      if (f.type == dunit::FrameType::Values && f.values.kind == kind) {
        *values = f.values.values;
        return true;
      }
    return false;
  }

  dunit_testing::TestDir dir_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  std::unique_ptr<dunit_testing::TestHost> host_;
  std::unique_ptr<ui::HeadlessUi> ui_;
  CProgramExtensions ext_;
  std::unique_ptr<CKxOscillographDlg> dlg_;
};

} // namespace velmora::test

#endif
