// Access to the measurement module through the acquisition library: finding and
// choosing a module, opening it with its sample ring, starting, restarting and
// stopping acquisition, and writing panel values into its parameter record.
//
// The main window owns one instance. It shares the window's settings, sweep
// geometry, sample buffers and flags, starts the supervision timer (id 4) on the
// window given, and reports errors and restarts through the two interfaces.
// Every call happens on the UI thread.
#ifndef ACQUISITION_CDEVICEACCESS_H
#define ACQUISITION_CDEVICEACCESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/CDeviceInfo.h"
#include "acquisition/IDeviceReporter.h"
#include "acquisition/IRestartHooks.h"
#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "ui/CWnd.h"

namespace velmora {

class CDeviceAccess {
 public:
  static constexpr uintptr_t kSupervisionTimerId = 4;
  static constexpr uint32_t kSupervisionPeriodMs = 100;

  CDeviceAccess(ScopeSettings& settings, SweepGeometry& geometry, SampleBuffers& buffers,
                RunFlags& flags, ui::CWnd& timerWindow, IDeviceReporter& reporter,
                IRestartHooks& hooks);
  CDeviceAccess(const CDeviceAccess&) = delete;
  CDeviceAccess& operator=(const CDeviceAccess&) = delete;

  // Probes type 13, numbers 0 to 29; returns how many answered.
  int EnumerateDevices();
  // The present device with the lowest number becomes the current device;
  // returns its number, or −1 (current type stays −1) when none is present.
  int ChooseDevice();
  // Opens the current device exclusively with its ring, reads its parameters and
  // write position. Reports error 1 on any failure.
  bool OpenDevice();
  // Releases the ring and the ownership; results are not examined.
  void CloseDevice();
  // First half of pressing Run: supervision timer, read position, start.
  // Returns the status of the last library call (0 = success).
  int StartAcquisition();
  // Applies the parameter record: stop, put, get, geometry when it changed, start.
  bool RestartDevice();
  // Stops the supervision timer and the device.
  void StopAcquisition();
  // Releases Run (which stops) and shows the error.
  void ReportDeviceError(int code);
  // Shows the error only (start-up's "not found").
  void ShowDeviceError(int code);

  // Start-up: choose, open, mark the device open and write every panel field into
  // the record. False means the program must close (the error has been shown).
  // Pressing Run afterwards is the window's.
  bool ConnectAtStartup();

  // Run/Stop. Pressed: running = 1, StartAcquisition, RestartDevice, display
  // cleared and the restart flags cleared; returns 0, or the error to report (3
  // when starting failed, 1 when the restart failed). Released: running = 0 and
  // StopAcquisition.
  int RunPressed();
  void RunReleased();
  // Supervision tick: when a restart is pending, write the acquisition window,
  // restart, clear the display and keep the restart pending on failure, which is
  // reported as error 2. Returns false on such a failure.
  bool ApplyPendingRestart();

  // Panel values into the record. All at once after opening, in the device's
  // order; each on its own from the panel handlers (which set RestartPending).
  void WriteAllPanelFields();
  void WriteTriggerDelay();     // 0x180
  void WriteTriggerSource();    // 0x17C
  void WriteWindow();           // 0x174
  void WriteCoupling(int ch);   // 0x160 / 0x162
  void WriteInputRange(int ch); // 0x3C / 0x40
  void WriteTriggerSlope();     // 0x17A
  void WriteTriggerLevel();     // 0x178
  void WriteAcquisitionMode();  // 0x188
  void WriteAverages();         // 0x18C
  void WriteTriggerMode();      // 0x17E

  CDeviceInfo& Current() { return current_; }
  const CDeviceInfo& Current() const { return current_; }
  const std::vector<CDeviceInfo>& Devices() const { return devices_; }
  const std::vector<std::string>& Serials() const { return serials_; }

 private:
  bool ReadGeometry();

  ScopeSettings& settings_;
  SweepGeometry& geometry_;
  SampleBuffers& buffers_;
  RunFlags& flags_;
  ui::CWnd& timerWindow_;
  IDeviceReporter& reporter_;
  IRestartHooks& hooks_;
  std::vector<CDeviceInfo> devices_;
  std::vector<std::string> serials_;
  CDeviceInfo current_;
};

} // namespace velmora

#endif
