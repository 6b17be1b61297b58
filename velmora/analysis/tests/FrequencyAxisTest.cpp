// The frequency axis: its unit choice, and for every geometry the simulated
// module gives (each time base, each kind of interpolation) the axis value at
// the peak of a known sine equals the sine's frequency within one bin.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/DeviceParamBlock.h"
#include "acquisition/FrameInterpolator.h"
#include "acquisition/ScaleTables.h"
#include "analysis/FrequencyWindowDlg.h"
#include "analysis/FrequencyAxis.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"
#include "support/ModuleGeometry.h"
#include "support/RecordingPlotra.h"
#include "ui/HeadlessUi.h"

namespace velmora {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(FrequencyAxisUnits, LargestUnitNotAboveTheBinOrTheNextAboveHalfOfIt) {
  const CScaleTable table = MakeFrequencyTable();
  struct Case {
    int n;
    double dt;
    double bin; // 1 / (d dt)
    const char* unit;
  } cases[] = {
      {512, 1e-3, 0.9765625, "Гц"},  // below every unit: the first
      {1024, 2e-6, 244.140625, "Гц"},
      {512, 1e-6, 976.5625, "кГц"},  // above half a kilohertz
      {256, 1e-8, 195312.5, "кГц"},
      {1000, 1e-9, 488281.25, "кГц"}, // d = 2048: just below half a megahertz
      {512, 1e-9, 976562.5, "МГц"},
      {256, 1e-9, 1953125.0, "МГц"},  // the largest unit
  };
  for (const Case& c : cases) {
    const FrequencyAxis a = MakeFrequencyAxis(100, c.n, c.dt, table);
    EXPECT_NEAR(a.binHz, c.bin, 1e-9 * c.bin) << c.n << " " << c.dt;
    EXPECT_EQ(a.unitLabel, c.unit) << c.n << " " << c.dt;
    EXPECT_NEAR(a.maximum * a.unitScale, 100 * c.bin, 1e-9 * 100 * c.bin);
  }
  EXPECT_EQ(MakeFrequencyAxis(100, 0, 1e-6, table).binHz, 0.0);
  EXPECT_EQ(MakeFrequencyAxis(100, 512, 0.0, table).maximum, 0.0);
}

using testing::GeometryAt;

class FrequencyAxisGeometries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KxSimConfigure("devices=0"), 0); }
  void TearDown() override { KxSimConfigure("devices=0"); }
};

TEST_F(FrequencyAxisGeometries, ThePeakOfAKnownSineSitsAtItsFrequency) {
  ui::HeadlessUi ui;
  ui::CDialog owner;
  CSpectrDlg dlg;
  ASSERT_TRUE(dlg.Show(&owner));
  const CScaleTable seconds = MakeSecondsPerDivTable();
  std::set<std::tuple<int, int, float>> seen;
  std::vector<std::pair<SweepGeometry, int>> geometries;
  for (int index = 0; index < seconds.Size(); ++index)
    for (int kind : {InterpolationNone, InterpolationLinear, InterpolationSinX}) {
      const SweepGeometry g = GeometryAt(seconds, index, kind);
      ASSERT_GT(g.frameLength, 1) << index;
      if (seen.insert({g.frameLength, g.interpFactor, g.windowSeconds}).second)
        geometries.emplace_back(g, kind);
    }
  // The module's records are never a power of two long (126-sample packets,
  // interpolated records end on a raw point); two such records as another
  // module could give them, where the transform pads by exactly two.
  for (int length : {1024, 4096}) {
    SweepGeometry g;
    g.frameLength = g.interpFrameLength = length;
    g.windowSeconds = 1e-3f;
    geometries.emplace_back(g, InterpolationNone);
  }
  int powersOfTwo = 0, others = 0;
  for (const auto& [g, kind] : geometries) {
      const int n = g.interpFrameLength;
      ((n & (n - 1)) == 0 ? powersOfTwo : others)++;

      // The module's sine of ten raw points a period, as the display gets it
      // after interpolation.
      const double rawDt = static_cast<double>(g.windowSeconds) / g.frameLength;
      const double f = 0.1 / rawDt;
      std::vector<double> raw(static_cast<size_t>(g.frameLength));
      for (size_t i = 0; i < raw.size(); ++i) raw[i] = 0.3 * std::sin(2 * kPi * f * rawDt * i);
      SampleBuffers b;
      for (auto& d : b.display) d.assign(static_cast<size_t>(n), 0.0);
      FrameInterpolator interp;
      ASSERT_TRUE(interp.InterpolateFrame(raw, b.display[kChannel1], g.interpFactor,
                                          static_cast<Interpolation>(kind)));

      dlg.ResizeSpectrumBuffers(n);
      dlg.UpdateFrequencyAxis(g);
      dlg.ComputeSpectra(b, {1.0f, 1.0f, 1.0f});
      const std::vector<float>& out = dlg.Calc().Output(kChannel1);
      const int peak = static_cast<int>(std::max_element(out.begin(), out.end()) - out.begin());
      const ui::CGridgl& graph = *dlg.Graph(kChannel1);
      ASSERT_EQ(graph.PointCount(), static_cast<int>(out.size()));
      const double atPeak = graph.PointX(peak) * dlg.Axis().unitScale;
      const double bin = dlg.Axis().binHz;
      // The bins as defined: j / (d × dt) with dt the real display spacing.
      EXPECT_NEAR(bin, 1.0 / (SpectrumTransformLength(n) * rawDt / g.interpFactor), 1e-9 * bin);
      EXPECT_NEAR(atPeak, f, bin) << "kind " << kind << " n " << n << " factor " << g.interpFactor
                                  << " window " << g.windowSeconds;
  }
  EXPECT_EQ(powersOfTwo, 2);
  EXPECT_GT(others, 0);
}

} // namespace
} // namespace velmora
