// The display side as the main window wires it: knobs, captions, the scope
// display, the drag sync and the waveform export over a recording control.
#ifndef VELMORA_TESTS_DISPLAYFIXTURE_H
#define VELMORA_TESTS_DISPLAYFIXTURE_H

#include <gtest/gtest.h>

#include "acquisition/CDeviceAccess.h"
#include "acquisition/CDisplayCaptions.h"
#include "acquisition/CDisplaySync.h"
#include "acquisition/CScopeDisplay.h"
#include "acquisition/CWaveformExport.h"
#include "acquisition/OleText.h"
#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeConstants.h"
#include "support/RecordingPlotra.h"
#include "ui/HeadlessUi.h"

namespace velmora {

// Builds a full set of display objects for each test, all working on the settings, geometry,
// buffers and flags that the fixture holds. A test changes those fields or moves markers on the
// recording display, calls one of the objects, then reads back settings, texts and counters. The
// window callbacks do nothing. StartUp is separate from construction, so a test that needs placed
// traces and markers calls it first.
class SilentWindow : public IDeviceReporter, public IRestartHooks {
 public:
  void ReleaseRun() override {}
  void ShowDeviceError(int, const std::string&) override {}
  void ResetAfterGlow() override {}
  void ApplyTimebase() override {}
  void RederiveSpectrumScale() override {}
  void CentreWindow() override {}
};

// Counts run from construction and so include StartUp: one delay drag after it brings refreshes to
// 2.
class CountingMeasureCaptions : public IMeasureCaptions {
 public:
  void LabelMeasureFields() override { ++labels; }
  void RefreshMeasureFields() override { ++refreshes; }
  int labels = 0, refreshes = 0;
};

class DisplayFixture : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in this list's order, so a member passed to
  // another must be declared above it.
  DisplayFixture()
      : seconds_(MakeSecondsPerDivTable()),
        volts_{MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0)},
        device_(settings_, geometry_, buffers_, flags_, window_, silent_, silent_),
        sweep_(settings_, geometry_, flags_, display_, {}),
        captions_(display_, settings_, seconds_, volts_, knobs_, colours_, window_),
        scope_(display_, settings_, geometry_, flags_, colours_, captions_, sweep_),
        sync_(display_, settings_, flags_, knobs_, scope_, sweep_, captions_, device_),
        export_(settings_, geometry_, buffers_, volts_) {
    // These pointers lead into the fixture itself, so they stay valid as long as it lives.
    for (int k = 0; k < kChannelCount; ++k) knobs_.position[k] = &positionKnobs_[k];
    knobs_.level = &levelKnob_;
    knobs_.horizontal = &horizontalKnob_;
    sync_.SetMeasureCaptions(&measure_);
  }

  // Start-up as the window runs it: set-up, then the stored positions back
  // on their knobs (placed, without a message), delay and level.
  void StartUp(int measureMode = 1) {
    scope_.SetUp(measureMode, &measure_);
    for (int k = 0; k < kChannelCount; ++k) {
      positionKnobs_[k].SetValue(settings_.position[k]);
      scope_.PlaceChannel(k);
    }
    sweep_.PlaceDelayMarker();
    // The level counts from the trigger source's trace: trace at 2.5 and level 3 give (2.5 + 3) /
    // 10 + 0.5 = 1.05.
    sweep_.PlaceLevelMarker();
  }

  std::string Text(int field) { return FromOleString(display_.GetTextFieldText(field)); }

  // Declared first, so it outlives the window and its timers.
  ui::HeadlessUi ui_;
  ui::CWnd window_;
  SilentWindow silent_;
  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CScaleTable seconds_;
  CDisplayCaptions::VoltsTables volts_;
  DisplayColours colours_;
  std::array<ui::CKxindicatorctrl1, kChannelCount> positionKnobs_;
  ui::CKxindicatorctrl1 levelKnob_;
  ui::CKxindicatorctrl1 horizontalKnob_;
  ScopeKnobs knobs_;
  testing::RecordingPlotra display_;
  CountingMeasureCaptions measure_;
  CDeviceAccess device_;
  CSweepControl sweep_;
  CDisplayCaptions captions_;
  CScopeDisplay scope_;
  CDisplaySync sync_;
  CWaveformExport export_;
};

}  // namespace velmora

#endif
