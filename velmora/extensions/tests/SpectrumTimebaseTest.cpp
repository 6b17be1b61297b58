// The whole program on the simulated module at the fast time bases, where
// frames come within a tick: with the module's sine set to a few periods a
// frame, the spectrum's peak sits at the sine's frequency on the axis within
// one bin, for each kind of interpolation. The ⌊n/2⌋ bins reach a quarter of
// the point rate, so without interpolation the shortest frames (11 points)
// take 1.5 periods.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include <kxadc/kxadc_sim.h>

#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeEnums.h"
#include "extensions/CProgramExtensions.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/DisplayControlFactory.h"
#include "panel/PanelIds.h"
#include "ui/HeadlessUi.h"

namespace velmora {
namespace {

// (time base index, interpolation)
class SpectrumTimebase : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_spectrum_tb_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("VELMORA_COM_REGISTRY_DIR", (dir_ + "/Tessarin").c_str(), 1);
    const float perDiv = MakeSecondsPerDivTable().ValueAtIndex(std::get<0>(GetParam()));
    // The frame spans 11.5 divisions.
    const double periods = std::get<1>(GetParam()) == InterpolationNone ? 1.5 : 3.0;
    frequency_ = periods / (11.5 * perDiv);
    const std::string config = "devices=0; ch1.wave=sine; ch1.amp=1; ch1.freq=" + std::to_string(frequency_);
    ASSERT_EQ(KxSimConfigure(config.c_str()), 0) << KxSimLastConfigError();
    ui_ = std::make_unique<ui::HeadlessUi>();
    ext_ = std::make_unique<CProgramExtensions>();
    plotra::_DPlotra* display = nullptr;
    ASSERT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    PanelEnvironment env;
    env.configDirectory = dir_;
    env.resultDirectory = dir_ + "/result";
    env.extensions = ext_.get();
    dlg_ = std::make_unique<CKxOscillographDlg>(*display, env);
    display->Release();
  }
  void TearDown() override {
    dlg_.reset();
    ext_.reset();
    ui_.reset();
    KxSimConfigure("devices=0");
    ::unsetenv("VELMORA_COM_REGISTRY_DIR");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void Live(int ms) {
    for (int t = 0; t < ms; t += 100) {
      ::usleep(100000);
      ui_->Advance(100);
    }
  }

  std::string dir_;
  double frequency_ = 0.0;
  std::unique_ptr<ui::HeadlessUi> ui_;
  std::unique_ptr<CProgramExtensions> ext_;
  std::unique_ptr<CKxOscillographDlg> dlg_;
};

TEST_P(SpectrumTimebase, ThePeakOfTheModulesSineSitsAtItsFrequency) {
  const auto [index, interpolation] = GetParam();
  bool checked = false;
  ui_->PushModalScript([&](ui::CDialog& w) {
    auto& d = static_cast<CKxOscillographDlg&>(w);
    Live(200);
    ASSERT_TRUE(d.List(kIdInterpolation)->UserSelect(interpolation));
    ASSERT_TRUE(d.List(kIdTimebase)->UserSelect(index));
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    Live(800);
    ASSERT_EQ(d.Settings().secondsPerDivIndex, index);
    CSpectrDlg& spectrum = ext_->SpectrumWindow();
    const ui::CGridgl& g = *spectrum.Graph(kChannel1);
    ASSERT_EQ(static_cast<size_t>(g.PointCount()), spectrum.Calc().Output(kChannel1).size());
    ASSERT_EQ(g.PointCount(), SpectrumOutputLength(d.Geometry().interpFrameLength));
    const auto& pts = g.Points();
    const int peak = static_cast<int>(std::max_element(pts.begin(), pts.end()) - pts.begin());
    ASSERT_GT(pts[static_cast<size_t>(peak)], 100.0f); // a spectrum came
    const FrequencyAxis& axis = spectrum.Axis();
    EXPECT_NEAR(g.PointX(peak) * axis.unitScale, frequency_, axis.binHz)
        << "n " << d.Geometry().interpFrameLength << " factor " << d.Geometry().interpFactor
        << " unit " << axis.unitLabel;
    checked = true;
  });
  dlg_->DoModal();
  EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(FastTimebases, SpectrumTimebase,
                         ::testing::Combine(::testing::Values(0, 3, 6, 9, 12, 15),
                                            ::testing::Values(InterpolationNone, InterpolationLinear,
                                                              InterpolationSinX)));

} // namespace
} // namespace velmora
