// The whole program on the simulated module at the fast time bases, where
// frames come within a tick: with the module's sine set to a few periods a
// frame, the spectrum's peak sits at the sine's frequency on the axis within
// one bin, for each kind of interpolation. The ⌊n/2⌋ bins reach a quarter of
// the point rate, so without interpolation the shortest frames (11 points)
// take 1.5 periods.
#include "ProgramFixture.h"

#include <algorithm>
#include <tuple>

#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeEnums.h"

namespace velmora {
namespace {

// (time base index, interpolation)
class SpectrumTimebase : public test::ProgramFixture,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    const float perDiv = MakeSecondsPerDivTable().ValueAtIndex(std::get<0>(GetParam()));
    // The frame spans 11.5 divisions.
    const double periods = std::get<1>(GetParam()) == InterpolationNone ? 1.5 : 3.0;
    frequency_ = periods / (11.5 * perDiv);
    const std::string config = "devices=0; ch1.wave=sine; ch1.amp=1; ch1.freq=" + std::to_string(frequency_);
    ASSERT_EQ(KxSimConfigure(config.c_str()), 0) << KxSimLastConfigError();
  }

  double frequency_ = 0.0;
};

TEST_P(SpectrumTimebase, ThePeakOfTheModulesSineSitsAtItsFrequency) {
  const auto [index, interpolation] = GetParam();
  bool checked = false;
  Run([&](CKxOscillographDlg& d) {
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
  EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(FastTimebases, SpectrumTimebase,
                         ::testing::Combine(::testing::Values(0, 3, 6, 9, 12, 15),
                                            ::testing::Values(InterpolationNone, InterpolationLinear,
                                                              InterpolationSinX)));

} // namespace
} // namespace velmora
