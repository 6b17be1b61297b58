// Probe, volts per division, coupling, inversion, acquisition mode, averages
// and interpolation: what reaches the record, the buffers and the display.
#include "acquisition/SignalConditioning.h"

#include <gtest/gtest.h>

#include "acquisition/ScaleTables.h"
#include "support/RecordingPlotra.h"
#include "ui/HeadlessUi.h"

namespace velmora {
namespace {

// Stands in for both the reporter and the restart hooks of the device access, so one object is
// passed twice and all callbacks do nothing.
class NoReports : public IDeviceReporter, public IRestartHooks {
 public:
  void ReleaseRun() override {}
  void ShowDeviceError(int, const std::string&) override {}
  void ResetAfterGlow() override {}
  void ApplyTimebase() override {}
  void RederiveSpectrumScale() override {}
  void CentreWindow() override {}
};

// Wires settings, device record, display and volts list together as the panel does: a selection in
// list_ calls ChangeVoltsPerDiv through the value-changed callback.
class SignalConditioningTest : public ::testing::Test {
 protected:
  SignalConditioningTest()
      : volts_{MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0)},
        device_(settings_, geometry_, buffers_, flags_, window_, reports_, reports_),
        conditioning_(settings_, buffers_, flags_, device_, display_, volts_) {
    display_.put_ChannelCount(3);
    for (const auto& label : volts_[1].Labels()) list_.AddItem(label);
    list_.SetOnValueChanged([this](const std::string& text) {
      conditioning_.ChangeVoltsPerDiv(1, list_.GetSelectedIndex(), text);
    });
  }

  // Members are built in this order, so the settings, buffers, flags and tables exist before
  // device_ and conditioning_, which take them in the constructor.
  ui::HeadlessUi ui_;
  ui::CWnd window_;
  NoReports reports_;
  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CSignalConditioning::VoltsTables volts_;
  testing::RecordingPlotra display_;
  CDeviceAccess device_;
  CSignalConditioning conditioning_;
  ui::CKxregulatorctrl1 list_;
};

TEST_F(SignalConditioningTest, VoltsPerDivisionSetsTheInputRange) {
  list_.SetSelectedIndex(5);  // 5 В, 2 В, 1 В, 500 мВ, 200 мВ, 100 мВ
  EXPECT_EQ(list_.GetCurrentText(), "100 мВ");
  EXPECT_EQ(settings_.voltsPerDivIndex[1], 5);
  EXPECT_FLOAT_EQ(settings_.voltsPerDiv[1], 0.1f);
  // Ten divisions of 0.1 V make a 1 V range.
  EXPECT_FLOAT_EQ(device_.Current().params.InputRange(1), 1.0f);
  EXPECT_TRUE(flags_.restartPending);
}

TEST_F(SignalConditioningTest, TenTimesProbeRelabelsButKeepsTheDeviceRange) {
  list_.SetSelectedIndex(4);  // 200 мВ at 1x: range 2 V
  flags_.restartPending = false;
  conditioning_.ChangeProbe(1, 1, list_);
  EXPECT_EQ(settings_.probe[1], 1);
  ASSERT_EQ(list_.GetItemCount(), static_cast<int>(volts_[1].Labels().size()));
  EXPECT_EQ(volts_[1].Labels().front(), "50.0 В");
  EXPECT_EQ(volts_[1].Labels().back(), "20.0 мВ");
  // The index survives the relabelling, so 200 мВ turns into 2.00 В. The probe divides the signal
  // by ten, which leaves the device range at 2 V.
  EXPECT_EQ(list_.GetSelectedIndex(), 4);
  EXPECT_EQ(list_.GetCurrentText(), "2.00 В");
  EXPECT_FLOAT_EQ(settings_.voltsPerDiv[1], 2.0f);
  EXPECT_FLOAT_EQ(device_.Current().params.InputRange(1), 2.0f);
  EXPECT_EQ(display_.afterGlowResets, 1);
}

// The sign of the scale carries the inversion. Samples already converted have the old sign, so the
// trace is zeroed, at its full length, and the afterglow is reset.
TEST_F(SignalConditioningTest, InversionFlipsTheScaleAndClearsTheTraces) {
  buffers_.display[2].assign(10, 0.25);
  conditioning_.ChangeInversion(2, true);
  EXPECT_DOUBLE_EQ(buffers_.scale[2], -1.0 / 65536);
  EXPECT_EQ(buffers_.display[2], std::vector<double>(10, 0.0));
  EXPECT_EQ(settings_.inverted[2], 1);
  EXPECT_EQ(display_.afterGlowResets, 1);
  conditioning_.ChangeInversion(2, false);
  EXPECT_DOUBLE_EQ(buffers_.scale[2], 1.0 / 65536);
}

// All three changes are written to the parameter record, but coupling leaves the sweep geometry
// alone, while acquisition mode and averages mark it as changed.
TEST_F(SignalConditioningTest, DeviceSideSettingsReachTheRecordAndAskForARestart) {
  conditioning_.ChangeCoupling(2, 1);
  EXPECT_EQ(device_.Current().params.Coupling(2), 1);
  EXPECT_TRUE(flags_.restartPending);
  EXPECT_FALSE(flags_.geometryChanged);

  conditioning_.ChangeAcquisitionMode(AcquirePeakDetect);
  EXPECT_EQ(device_.Current().params.AcquisitionMode(), AcquirePeakDetect);
  EXPECT_TRUE(flags_.geometryChanged);

  // Cleared so that the check below sees only the effect of the averages. Index 3 stands for 4 ×
  // 2³ = 32.
  flags_.geometryChanged = false;
  conditioning_.ChangeAverages(3);
  EXPECT_EQ(device_.Current().params.Averages(), 32);
  EXPECT_TRUE(flags_.geometryChanged);
}

// The time base is applied through the callback passed in, once per change. Without interpolation
// all three channels use line style 0, with sin(x)/x style 1.
TEST_F(SignalConditioningTest, InterpolationAppliesTheTimebaseAndTheLineStyle) {
  int applied = 0;
  conditioning_.ChangeInterpolation(InterpolationNone, [&] { ++applied; });
  EXPECT_EQ(applied, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(display_.GetChannelStyle(k), 0);
  conditioning_.ChangeInterpolation(InterpolationSinX, [&] { ++applied; });
  for (int k = 0; k < 3; ++k) EXPECT_EQ(display_.GetChannelStyle(k), 1);
  EXPECT_EQ(settings_.interpolation, InterpolationSinX);
  EXPECT_EQ(display_.afterGlowResets, 2);
}

}  // namespace
}  // namespace velmora
