// The parts of the main window the measurements need, wired as it wires
// them, on the simulated module of kxadc ticked in real time.
#ifndef ANALYSIS_TESTS_LIVESCOPE_H
#define ANALYSIS_TESTS_LIVESCOPE_H

#include <chrono>
#include <thread>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CDeviceAccess.h"
#include "acquisition/CDisplayCaptions.h"
#include "acquisition/CScopeDisplay.h"
#include "acquisition/OleText.h"
#include "acquisition/ScaleTables.h"
#include "analysis/CMeasureReader.h"
#include "analysis/MeasureMode.h"
#include "kxadc/kxadc_sim.h"
#include "support/RecordingPlotra.h"
#include "ui/HeadlessUi.h"

namespace velmora::test {

// Builds the scope's parts around one shared set of settings, geometry, buffers and flags, and
// stands in for the window that receives their callbacks. Start must come first: it sets up the
// display, connects the device and starts the run. Each tick then sleeps in real time, so that the
// simulated module can gather samples, and calls the cycle, whose measurement hook comes back here
// and goes on to the reader. Tests read the public members directly.
class LiveScope : public ui::CWnd, public IDeviceReporter, public IRestartHooks, public ITickHooks {
 public:
  // Members are built in the order of their declarations, so device must stay declared above
  // cycle, which takes device.Current(). The parts receive *this while later members do not exist
  // yet; a hook such as ApplyTimebase must not run before cycle is built.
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
  // Stops the run before closing the device, while all members still exist. Runs after a failed
  // Start too.
  ~LiveScope() override {
    device.RunReleased();
    device.CloseDevice();
  }

  // Time base of the table's step at index, before Start.
  void SetTimebase(int index) {
    settings.secondsPerDivIndex = index;
    settings.secondsPerDiv = static_cast<float>(seconds.ValueAtIndex(index));
  }

  // One tick after `ms` of real time.
  void TickAfter(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    cycle.TickAcquire();
  }

  // Rounds up to whole steps of 100 ms: 250 gives three ticks, 0 gives none.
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
  // Empty because this scope has no spectrum window to rescale.
  void RederiveSpectrumScale() override {}
  void CentreWindow() override { cycle.CentreWindow(); }
  // ITickHooks: the measurement fields.
  float MeasureField(int i) override {
    // Counts single field readings, not ticks.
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

}  // namespace velmora::test

#endif
