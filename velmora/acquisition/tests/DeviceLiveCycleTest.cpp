// The whole acquisition path with the simulated module in the loop: open, Run,
// real-time ticks, and what reaches the display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CDeviceAccess.h"
#include "acquisition/ScaleTables.h"
#include "kxadc/kxadc_sim.h"
#include "support/RecordingPlotra.h"
#include "ui/HeadlessUi.h"

namespace velmora {
namespace {

// The parts of the main window the tick needs, wired as the window wires them.
class LiveScope : public ui::CWnd, public IDeviceReporter, public IRestartHooks {
 public:
  LiveScope()
      : seconds(MakeSecondsPerDivTable()),
        device(settings, geometry, buffers, flags, *this, *this, *this),
        cycle(settings, geometry, buffers, flags, device.Current(), seconds, display, tickHooks) {
    display.put_ChannelCount(3);
  }

  bool Start() {
    flags.restartPending = flags.geometryChanged = true;
    if (!device.ConnectAtStartup()) return false;
    return device.RunPressed() == 0;
  }
  ~LiveScope() override {
    device.RunReleased();
    device.CloseDevice();
  }

  // Ticks in real time until the display has had `frames` fed frames of data.
  void RunTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cycle.TickAcquire();
    }
  }

  void ReleaseRun() override { device.RunReleased(); }
  void ShowDeviceError(int code, const std::string&) override { errors.push_back(code); }
  void ResetAfterGlow() override { display.ResetAfterGlow(); }
  void ApplyTimebase() override { cycle.ApplyTimebase(); }
  void RederiveSpectrumScale() override {}
  void CentreWindow() override { cycle.CentreWindow(); }

  ui::HeadlessUi ui;
  ScopeSettings settings;
  SweepGeometry geometry;
  SampleBuffers buffers;
  RunFlags flags;
  CScaleTable seconds;
  testing::RecordingPlotra display;
  ITickHooks tickHooks;
  CDeviceAccess device;
  CAcquisitionCycle cycle;
  std::vector<int> errors;
};

// Index of the sample under the delay marker in what the display received.
int MarkerIndex(const LiveScope& s) {
  return static_cast<int>(s.geometry.screenPoints * 0.5);
}

class LiveCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 1 kHz sine of 0.4 V peak on channel 1 (2 divisions at 0.2 V/div).
    ASSERT_EQ(KxSimConfigure("devices=0; ch1.wave=sine; ch1.freq=1000; ch1.amp=0.4;"
                             "ch2.wave=square; ch2.freq=1000; ch2.amp=0.2"),
              0);
  }
  void TearDown() override { KxSimConfigure("devices=0"); }
};

TEST_F(LiveCycleTest, SineAt250usPerDivSitsOnTheTriggerUnderTheDelayMarker) {
  LiveScope s;
  s.settings.secondsPerDivIndex = 13;  // 250 µs/div
  s.settings.secondsPerDiv = 0.00025f;
  s.settings.triggerLevel = 1.0f;  // 0.2 V: half the sine's amplitude
  ASSERT_TRUE(s.Start());
  ASSERT_EQ(s.geometry.frameCount, 1);

  const double level = s.settings.triggerLevel / 10.0;
  int checked = 0;
  for (int tick = 0; tick < 20 && checked < 5; ++tick) {
    s.RunTicks(1);
    const auto& shown = s.display.channels[kChannel1].lastFrame;
    if (s.cycle.LastTickBlocks() == 0 || shown.empty()) continue;
    ASSERT_EQ(static_cast<int>(shown.size()), s.geometry.screenPoints);
    // The rising crossing of the level is the sample under the marker, tick after tick.
    const int m = MarkerIndex(s);
    EXPECT_GE(shown[m], level - 1.0 / 65536) << "tick " << tick;
    EXPECT_LT(shown[m - 1], level) << "tick " << tick;
    // One period is 4 divisions at 250 µs/div: the sine repeats 1/2.5 screen later.
    const int period = static_cast<int>(s.geometry.screenPoints / 2.5);
    EXPECT_NEAR(shown[m + period], shown[m], 0.01);
    // Channel 2's square wave is in screen heights too: ±0.2 V over 2 V = ±0.1.
    const auto& square = s.display.channels[kChannel2].lastFrame;
    EXPECT_NEAR(std::abs(square[m + period / 4]), 0.1, 2.0 / 65536);
    ++checked;
  }
  EXPECT_GE(checked, 3);
  EXPECT_TRUE(s.errors.empty());
}

TEST_F(LiveCycleTest, FastTimebaseCombinesTenFramesAndSlidesTheWindowOntoTheCrossing) {
  ASSERT_EQ(KxSimConfigure("devices=0; ch1.wave=sine; ch1.freq=200000; ch1.amp=0.4"), 0);
  LiveScope s;
  s.settings.secondsPerDivIndex = 6;  // 1 µs/div
  s.settings.secondsPerDiv = 1e-6f;
  s.settings.triggerLevel = 1.0f;
  s.settings.interpolation = InterpolationLinear;
  ASSERT_TRUE(s.Start());
  ASSERT_EQ(s.geometry.frameCount, 10);
  ASSERT_GT(s.geometry.interpFactor, 1);

  const double level = s.settings.triggerLevel / 10.0;
  int checked = 0;
  for (int tick = 0; tick < 20 && checked < 3; ++tick) {
    s.RunTicks(1);
    const auto& shown = s.display.channels[kChannel1].lastFrame;
    if (s.cycle.LastTickBlocks() == 0 || shown.empty()) continue;
    const int m = MarkerIndex(s);
    EXPECT_GE(shown[m], level - 0.01) << "tick " << tick;
    EXPECT_LT(shown[m - 1], level) << "tick " << tick;
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

}  // namespace
}  // namespace velmora
