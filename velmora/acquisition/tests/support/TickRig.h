// One complete acquisition tick at a real time base of the simulated module,
// on a ring the rig fills itself and hands over as many blocks per tick as the
// module's 200 frames per second deliver in 100 ms: what the tick benchmarks
// time, with whatever the tick's hooks add to it.
#ifndef ACQUISITION_TESTS_SUPPORT_TICKRIG_H
#define ACQUISITION_TESTS_SUPPORT_TICKRIG_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CDeviceInfo.h"
#include "acquisition/CScaleTable.h"
#include "acquisition/ITickHooks.h"
#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeEnums.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "kxadc/kxadc_sim.h"
#include "ModuleGeometry.h"
#include "RecordingPlotra.h"

namespace velmora::testing {

// Median, 99th percentile and largest of a run of single ticks, in µs.
struct SingleTickTimes {
  double median = 0, p99 = 0, max = 0;
};

class TickRig {
 public:
  static constexpr int kBlocksPerTick = 20;  // 200 frames/s × 100 ms

  // hooks: the tick's work for the other parts of the program, with remote
  // mode on if remote. probe: only the geometry, the ring left unread.
  TickRig(int secondsIndex, Interpolation kind, ITickHooks& hooks, bool remote = false, bool probe = false)
      : seconds_(MakeSecondsPerDivTable()),
        ring_(kRingSamples),
        cycle_(settings_, geometry_, buffers_, flags_, device_, seconds_, display_, hooks) {
    display_.put_ChannelCount(3);
    settings_.secondsPerDivIndex = secondsIndex;
    settings_.secondsPerDiv = seconds_.ValueAtIndex(secondsIndex);
    settings_.interpolation = kind;
    settings_.channelOn = {1, 1, 1};
    settings_.triggerLevel = 0.0f;
    settings_.running = 1;
    KxSimConfigure("devices=0");  // the module's answer from a module of its own
    TakeModuleGeometry(AskModule(settings_.secondsPerDiv), geometry_);
    flags_.remoteMode = remote;
    cycle_.ApplyTimebase();
    if (probe) return;

    FillTriggeredRing(ring_, geometry_);
    device_.type = 13;
    device_.number = 0;
    device_.ringBuffer = ring_.data();
    device_.ringSize = kRingSamples;
    flags_.deviceOpen = true;
    cycle_.SetPointerReader([this](int, int, int32_t* p) {
      written_ = (written_ + 2 * kBlocksPerTick * geometry_.blockSize) % kRingSamples;
      *p = written_;
      return 0;
    });
  }
  TickRig(const TickRig&) = delete;
  TickRig& operator=(const TickRig&) = delete;

  void Tick() { cycle_.TickAcquire(); }

  // Times `count` single ticks one by one.
  SingleTickTimes TimeSingleTicks(int count = 1000) {
    std::vector<double> us(static_cast<size_t>(count));
    for (double& t : us) {
      const auto t0 = std::chrono::steady_clock::now();
      Tick();
      t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
  }

  const ScopeSettings& Settings() const { return settings_; }
  const SweepGeometry& Geometry() const { return geometry_; }
  SampleBuffers& Buffers() { return buffers_; }

 private:
  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CDeviceInfo device_;
  CScaleTable seconds_;
  RecordingPlotra display_;
  std::vector<int16_t> ring_;
  int32_t written_ = 0;
  CAcquisitionCycle cycle_;
};

}  // namespace velmora::testing

#endif
