// The 100 ms acquisition tick: new whole blocks from the module's ring into
// frames, interpolation and combining into the display buffers, the math
// channel, the soft trigger, and what goes to the display control.
//
// Everything runs on the UI thread. The module writes the ring concurrently; a
// tick reads only whole blocks below the write position it read at its start.
#ifndef ACQUISITION_CACQUISITIONCYCLE_H
#define ACQUISITION_CACQUISITIONCYCLE_H

#include <cstdint>
#include <functional>

#include <plotra/DPlotra.h>

#include "acquisition/CDeviceInfo.h"
#include "acquisition/CScaleTable.h"
#include "acquisition/FrameCombiner.h"
#include "acquisition/FrameInterpolator.h"
#include "acquisition/ITickHooks.h"
#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"

namespace velmora {

class CAcquisitionCycle {
 public:
  static constexpr uintptr_t kTickTimerId = 1;
  static constexpr uint32_t kTickPeriodMs = 100;
  // Failed reads of the write position in a row that count as lost data: one
  // second of ticks.
  static constexpr int kLostPositionTicks = 10;

  // Reads the module's write position; KxGetPointerADC unless a test says otherwise.
  using PointerReader = std::function<int(int type, int number, int32_t* position)>;

  CAcquisitionCycle(ScopeSettings& settings, SweepGeometry& geometry, SampleBuffers& buffers,
                    RunFlags& flags, CDeviceInfo& device, const CScaleTable& secondsPerDiv,
                    plotra::_DPlotra& display, ITickHooks& hooks);
  CAcquisitionCycle(const CAcquisitionCycle&) = delete;
  CAcquisitionCycle& operator=(const CAcquisitionCycle&) = delete;

  void SetPointerReader(PointerReader reader) { readPointer_ = std::move(reader); }

  // Timer 1.
  void TickAcquire();
  // One block of b samples of channel ch (1 or 2) into the current frame, or in
  // roll mode into the display buffer at writePosition.
  void CopyBlock(int ch, int b);
  // Screen points, interpolation factor and buffers for the current time base
  // and device geometry; tells the display its point count.
  void ApplyTimebase();
  // The visible window back to the centre of the interpolated frame.
  void CentreWindow();
  // Math channel from the two inputs, in screen heights.
  void ComputeMath();
  // Hands every shown channel's visible window to the display, then one Refresh.
  void FeedDisplay();
  // The window start that puts the trigger crossing under the delay marker.
  int SoftTrigger();

  // Blocks read by the last tick (for tests and benchmarks).
  int LastTickBlocks() const { return lastTickBlocks_; }

 private:
  bool ReadBlocks();
  // The waiting indication on or off (the display is told only of changes).
  void ShowWaiting(bool waiting);
  void ProcessFrames();
  int BlockSamples() const;
  bool FramesReady() const;

  ScopeSettings& settings_;
  SweepGeometry& geometry_;
  SampleBuffers& buffers_;
  RunFlags& flags_;
  CDeviceInfo& device_;
  const CScaleTable& secondsPerDiv_;
  plotra::_DPlotra& display_;
  ITickHooks& hooks_;
  PointerReader readPointer_;
  FrameInterpolator interpolator_;
  FrameCombiner combiner_;
  int lastTickBlocks_ = 0;
  bool waitingShown_ = false;
  int failedPositionReads_ = 0;
};

}  // namespace velmora

#endif
