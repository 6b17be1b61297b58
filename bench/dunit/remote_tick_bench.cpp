// What remote mode adds to the acquisition tick: the visible waveforms (kind 0,
// 2 × screenPoints values) and the five measurement values (kind 3) sent on
// every tick to a host over the real socket, against the same tick that sends
// nothing, side by side, at the largest screen the time bases produce (chosen
// at start: the time base and interpolation with the most screen points).
//
// The host is a thread that reads and discards everything. Each case also
// times 1000 single ticks: tick_median_us, tick_p99_us, tick_max_us; and
// budget_percent, the median as a share of the 100 ms tick.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/CScaleTable.h"
#include "acquisition/CWaveformExport.h"
#include "acquisition/ITickHooks.h"
#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeConstants.h"
#include "acquisition/ScopeEnums.h"
#include "acquisition/SweepControl.h"
#include "dunit/CDUnitSrv.h"
#include "dunit_testing/TestHost.h"
#include "../../velmora/acquisition/tests/support/TickRig.h"

namespace velmora {
namespace {

// A host that takes the connection and reads everything, on its own thread.
class DrainingHost {
 public:
  DrainingHost() : path_(dir_.Path() + "/dunit.sock"), host_(path_) {
    thread_ = std::thread([this] {
      while (!stop_ && !host_.Accept(50)) {
      }
      std::vector<char> chunk(1 << 20);
      while (!stop_) {
        pollfd p{host_.UnitFd(), POLLIN, 0};
        if (::poll(&p, 1, 50) == 1 && ::recv(p.fd, chunk.data(), chunk.size(), 0) <= 0) break;
      }
    });
  }
  ~DrainingHost() {
    stop_ = true;
    thread_.join();
  }
  const std::string& Path() const { return path_; }

 private:
  dunit_testing::TestDir dir_;
  std::string path_;
  dunit_testing::TestHost host_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The tick's two remote sends, as remote control makes them.
class RemoteSends : public ITickHooks {
 public:
  explicit RemoteSends(dunit::CDUnitSrv& server) : server_(server) {}
  // The waveform export of the rig the sends belong to.
  void Export(CWaveformExport& wave) { wave_ = &wave; }
  void ExportWaveform() override {
    const std::vector<float>& w = wave_->ExportWaveform();
    server_.SendValues(0, static_cast<uint32_t>(w.size()), w.data());
  }
  void SendMeasurements(const std::array<float, kExportValueCount>& v) override {
    server_.SendValues(3, kExportValueCount, v.data());
  }

 private:
  CWaveformExport* wave_ = nullptr;
  dunit::CDUnitSrv& server_;
};

// The tick rig with remote mode's sends to the host, or with remote mode off.
class RemoteTickRig {
 public:
  RemoteTickRig(int secondsIndex, Interpolation kind, bool remote, const std::string& socket)
      : server_(socket),
        sends_(server_),
        rig_(secondsIndex, kind, remote ? static_cast<ITickHooks&>(sends_) : silent_, remote),
        wave_(rig_.Settings(), rig_.Geometry(), rig_.Buffers(), volts_) {
    for (auto& t : volts_) t = MakeVoltsPerDivTable(Probe1x);
    sends_.Export(wave_);
    if (remote) connected_ = server_.Connect() == 0;
  }

  testing::TickRig& Rig() { return rig_; }
  bool Connected() const { return connected_; }
  uint64_t Dropped() const { return server_.DroppedLists(); }

 private:
  CWaveformExport::VoltsTables volts_;
  dunit::CDUnitSrv server_;
  RemoteSends sends_;
  ITickHooks silent_;
  testing::TickRig rig_;
  CWaveformExport wave_;
  bool connected_ = false;
};

// The time base (outside roll mode) and interpolation with the most screen points.
struct LargestScreen {
  int index = 13;
  Interpolation kind = InterpolationLinear;
  int points = 0;
};

const LargestScreen& Largest() {
  static const LargestScreen largest = [] {
    LargestScreen best;
    const CScaleTable seconds = MakeSecondsPerDivTable();
    for (int i = 0; i < seconds.Size(); ++i) {
      // Roll mode's time bases reach no more points (the module's record is
      // the limit there too).
      if (IsRollMode(seconds.ValueAtIndex(i))) continue;
      for (Interpolation kind : {InterpolationNone, InterpolationLinear, InterpolationSinX}) {
        ITickHooks silent;
        testing::TickRig rig(i, kind, silent, false, true);
        if (rig.Geometry().screenPoints > best.points) best = {i, kind, rig.Geometry().screenPoints};
      }
    }
    return best;
  }();
  return largest;
}

void BM_Tick(benchmark::State& state) {
  const bool remote = state.range(0) != 0;
  const LargestScreen& screen = Largest();
  DrainingHost host;
  RemoteTickRig remoteRig(screen.index, screen.kind, remote, host.Path());
  if (remote && !remoteRig.Connected()) {
    state.SkipWithError("no connection to the host");
    return;
  }
  testing::TickRig& rig = remoteRig.Rig();
  rig.Tick();
  for (auto _ : state) rig.Tick();

  const testing::SingleTickTimes us = rig.TimeSingleTicks();
  state.counters["tick_median_us"] = us.median;
  state.counters["tick_p99_us"] = us.p99;
  state.counters["tick_max_us"] = us.max;
  state.counters["budget_percent"] = us.median / 1000.0;
  state.counters["screen_points"] = rig.Geometry().screenPoints;
  state.counters["timebase_index"] = screen.index;
  state.counters["dropped_lists"] = static_cast<double>(remoteRig.Dropped());
  state.SetLabel(remote ? "sends kind 0 and kind 3" : "sends nothing");
}

BENCHMARK(BM_Tick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
