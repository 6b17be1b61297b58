// The whole program on an Ethernet module: device 0 mapped to the module
// simulator on 127.0.0.1 through the network driver; the program, unchanged,
// measures the simulator's 1 kHz, 1 V sine.
#ifdef VELMORA_TESTS_WITH_MODULE_SIMULATOR

#include <unistd.h>

#include <com/PropertyBag.h>
#include <kxadc/kxadc_lan.h>

#include "ProgramFixture.h"
#include "modsim/ModuleSimulator.h"

namespace velmora::test {
namespace {

constexpr int kFrequencyField = 2;  // measurement field 0: frequency of channel 1
constexpr int kPeakToPeakField = 11;  // measurement field 3: peak to peak of channel 1

class EthernetModuleProgram : public ProgramFixture {
 protected:
  static void SetUpTestSuite() {
    const std::string ns = "vext" + std::to_string(::getpid());
    ::setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
  }
  void SetUp() override {
    ProgramFixture::SetUp();
    modsim::SimulatorConfig config;
    config.signal.kind = modsim::SignalKind::Scope;
    ASSERT_EQ(sim_.start(config), modsim::SimStatus::Ok);
    const std::string map = "0=127.0.0.1:" + std::to_string(sim_.basePort());
    ASSERT_EQ(KxLanConfigure(map.c_str()), 0) << KxLanLastConfigError();
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    EXPECT_EQ(KxLanConfigure(""), 0);
    sim_.stop();
  }
  static std::string Field(CKxOscillographDlg& d, int field) {
    return com::ToUtf8(d.Display().GetTextFieldText(field));
  }
  // Ticks in real time until done() or a few seconds.
  template <typename Done>
  bool TickUntil(Done done) {
    for (int i = 0; i < 60; ++i) {
      ::usleep(50000);
      ui_->Advance(100);
      if (done()) return true;
    }
    return false;
  }

  modsim::ModuleSimulator sim_;
};

TEST_F(EthernetModuleProgram, MeasuresTheModulesSine) {
  Run([&](CKxOscillographDlg& d) {
    EXPECT_TRUE(ui_->MessageBoxes().empty());
    EXPECT_EQ(d.Settings().running, 1);
    EXPECT_TRUE(TickUntil([&] {
      return Field(d, kFrequencyField) == "1.00 кГц" && Field(d, kPeakToPeakField) == "2.00 В";
    })) << Field(d, kFrequencyField) << " " << Field(d, kPeakToPeakField);
    KxLanStats stats{};
    ASSERT_EQ(KxLanGetStats(0, &stats), 0);
    EXPECT_GT(stats.framesSent, 0u);
    EXPECT_EQ(stats.framesDropped, 0u);
  });
}

}  // namespace
}  // namespace velmora::test

#endif
