// The measurement fields on a running scope: the simulated module with a 1 kHz
// sine on channel 1 and a 1 kHz square on channel 2, the acquisition cycle
// ticked in real time for a second, the display set up as at start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CDeviceAccess.h"
#include "acquisition/CDisplayCaptions.h"
#include "acquisition/CScopeDisplay.h"
#include "acquisition/OleText.h"
#include "acquisition/ScaleTables.h"
#include "analysis/CMeasureReader.h"
#include "analysis/MeasureMode.h"
#include "analysis/MeasureType.h"
#include "kxadc/kxadc_sim.h"
#include "support/RecordingPlotra.h"
#include "ui/HeadlessUi.h"

namespace velmora {
namespace {

constexpr double kSineVolts = 0.8;    // 4 divisions peak at 0.2 V/div
constexpr double kSquareVolts = 0.2;  // ±1 division
constexpr double kCodeVolts = 2.0 / 65536.0;  // one code step of the 2 V range

// The parts of the main window the measurements need, wired as it wires them.
class LiveScope : public ui::CWnd, public IDeviceReporter, public IRestartHooks, public ITickHooks {
 public:
  LiveScope()
      : seconds(MakeSecondsPerDivTable()),
        volts{MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0)},
        fields(MakeMeasureFieldTable()),
        device(settings, geometry, buffers, flags, *this, *this, *this),
        cycle(settings, geometry, buffers, flags, device.Current(), seconds, display, *this),
        sweep(settings, geometry, flags, display, {}),
        captions(display, settings, seconds, volts, knobs, colours, *this),
        scope(display, settings, geometry, flags, colours, captions, sweep),
        reader(fields, mode, calc, settings, geometry, buffers, seconds, volts, display, colours) {}

  bool Start() {
    scope.SetUp(mode, &reader);
    flags.restartPending = flags.geometryChanged = true;
    if (!device.ConnectAtStartup()) return false;
    return device.RunPressed() == 0;
  }
  ~LiveScope() override {
    device.RunReleased();
    device.CloseDevice();
  }

  void RunFor(int ms) {
    for (int t = 0; t < ms; t += 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cycle.TickAcquire();
    }
  }

  std::string ValueText(int field) {
    return FromOleString(display.GetTextFieldText(fields[field].valueField));
  }

  // IDeviceReporter, IRestartHooks.
  void ReleaseRun() override { device.RunReleased(); }
  void ShowDeviceError(int code, const std::string&) override { errors.push_back(code); }
  void ResetAfterGlow() override { display.ResetAfterGlow(); }
  void ApplyTimebase() override { cycle.ApplyTimebase(); }
  void RederiveSpectrumScale() override {}
  void CentreWindow() override { cycle.CentreWindow(); }
  // ITickHooks: the measurement fields.
  float MeasureField(int i) override {
    ++measured;
    return reader.MeasureField(i);
  }

  ui::HeadlessUi ui;
  ScopeSettings settings;
  SweepGeometry geometry;
  SampleBuffers buffers;
  RunFlags flags;
  CScaleTable seconds;
  CDisplayCaptions::VoltsTables volts;
  DisplayColours colours;
  ScopeKnobs knobs;
  testing::RecordingPlotra display;
  int32_t mode = MeasureAuto;
  CMeasureCalc calc;
  MeasureFieldTable fields;
  CDeviceAccess device;
  CAcquisitionCycle cycle;
  CSweepControl sweep;
  CDisplayCaptions captions;
  CScopeDisplay scope;
  CMeasureReader reader;
  std::vector<int> errors;
  int measured = 0;
};

class LiveMeasurementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KxSimConfigure("devices=0; ch1.wave=sine; ch1.freq=1000; ch1.amp=0.8;"
                             "ch2.wave=square; ch2.freq=1000; ch2.amp=0.2"),
              0);
  }
  void TearDown() override { KxSimConfigure("devices=0"); }
};

TEST_F(LiveMeasurementsTest, DefaultFieldsAndSquareLevelsAfterOneSecond) {
  LiveScope s;
  ASSERT_TRUE(s.Start());
  s.RunFor(1000);
  ASSERT_TRUE(s.errors.empty());
  ASSERT_TRUE(s.flags.dataReady);
  ASSERT_GE(s.measured, 5);

  // The five default fields: frequency, period, mean, peak-to-peak, RMS of
  // channel 1, as the last tick left them in the export values.
  const auto& v = s.buffers.exportValues;
  EXPECT_NEAR(v[0], 1000.0, 10.0);
  EXPECT_NEAR(v[1], 1e-3, 1e-5);
  EXPECT_NEAR(v[3], 2.0 * kSineVolts, 0.01 * 2.0 * kSineVolts);
  // 2.5 periods on screen: RMS and mean of a part period, only roughly.
  EXPECT_NEAR(v[4], kSineVolts / std::sqrt(2.0), 0.05 * kSineVolts);
  EXPECT_LT(std::fabs(v[2]), 0.15 * kSineVolts);
  EXPECT_EQ(s.ValueText(0).substr(s.ValueText(0).size() - 6), "кГц");
  EXPECT_EQ(s.ValueText(1).substr(s.ValueText(1).size() - 4), "мс");

  // Channel 2's square: extremes to the code; top and base are the lower
  // edges of their histogram bins (1.1/256 screen heights wide here, the base
  // bin starting at the minimum itself).
  auto read = [&](int type) { return s.reader.ReadAuto(1, type).value; };
  EXPECT_NEAR(read(MeasureMaximum), kSquareVolts, 2 * kCodeVolts);
  EXPECT_NEAR(read(MeasureMinimum), -kSquareVolts, 2 * kCodeVolts);
  EXPECT_NEAR(read(MeasureBase), -kSquareVolts, 2 * kCodeVolts);
  const double bin = 2.0 * 1.1 / 256.0;  // volts
  EXPECT_LE(read(MeasureTop), kSquareVolts + 2 * kCodeVolts);
  EXPECT_GE(read(MeasureTop), kSquareVolts - bin);
  EXPECT_NEAR(read(MeasureFrequency), 1000.0, 10.0);
  // The square goes high where the sine crosses zero rising: in phase.
  EXPECT_NEAR(s.reader.ReadAuto(0, MeasurePhaseType).value, 0.0, 1.0);
}

}  // namespace
}  // namespace velmora
