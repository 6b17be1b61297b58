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
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CWaveformExport.h"
#include "acquisition/DeviceParamBlock.h"
#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeConstants.h"
#include "acquisition/SweepControl.h"
#include "dunit/CDUnitSrv.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"
#include "../../velmora/acquisition/tests/support/ModuleGeometry.h"
#include "../../velmora/acquisition/tests/support/RecordingPlotra.h"

namespace velmora {
namespace {

constexpr int kBlocksPerTick = 20;  // 200 frames/s × 100 ms

// The module's answer for a time base, from a module of its own.
testing::ModuleGeometry AskModule(float secondsPerDiv) {
  KxSimConfigure("devices=0");
  return testing::AskModule(secondsPerDiv);
}

// A host that takes the connection and reads everything, on its own thread.
class DrainingHost {
 public:
  DrainingHost() {
    char dir[] = "/tmp/remote-bench-XXXXXX";
    dir_ = ::mkdtemp(dir) ? dir : "/tmp";
    path_ = dir_ + "/dunit.sock";
    listen_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 1);
    thread_ = std::thread([this] {
      int fd = -1;
      while (!stop_ && fd < 0) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 50) == 1) fd = ::accept(listen_, nullptr, nullptr);
      }
      std::vector<char> chunk(1 << 20);
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) == 1 && ::recv(fd, chunk.data(), chunk.size(), 0) <= 0) break;
      }
      ::close(fd);
    });
  }
  ~DrainingHost() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string dir_, path_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The tick's two remote sends, as remote control makes them.
class RemoteSends : public ITickHooks {
 public:
  RemoteSends(CWaveformExport& wave, dunit::CDUnitSrv& server) : wave_(wave), server_(server) {}
  void ExportWaveform() override {
    const std::vector<float>& w = wave_.ExportWaveform();
    server_.SendValues(0, static_cast<uint32_t>(w.size()), w.data());
  }
  void SendMeasurements(const std::array<float, kExportValueCount>& v) override {
    server_.SendValues(3, kExportValueCount, v.data());
  }

 private:
  CWaveformExport& wave_;
  dunit::CDUnitSrv& server_;
};

class TickRig {
 public:
  // probe: only the geometry, no samples and no connection.
  TickRig(int secondsIndex, Interpolation kind, bool remote, const std::string& socket, bool probe = false)
      : seconds_(MakeSecondsPerDivTable()),
        ring_(kRingSamples),
        server_(socket),
        wave_(settings_, geometry_, buffers_, volts_),
        sends_(wave_, server_),
        cycle_(settings_, geometry_, buffers_, flags_, device_, seconds_, display_,
               remote ? static_cast<ITickHooks&>(sends_) : silent_) {
    for (auto& t : volts_) t = MakeVoltsPerDivTable(Probe1x);
    display_.put_ChannelCount(3);
    settings_.secondsPerDivIndex = secondsIndex;
    settings_.secondsPerDiv = seconds_.ValueAtIndex(secondsIndex);
    settings_.interpolation = kind;
    settings_.channelOn = {1, 1, 1};
    settings_.triggerLevel = 0.0f;
    settings_.running = 1;
    const testing::ModuleGeometry m = AskModule(settings_.secondsPerDiv);
    testing::TakeModuleGeometry(m, geometry_);
    flags_.remoteMode = remote;
    cycle_.ApplyTimebase();
    if (probe) return;
    if (remote) connected_ = server_.Connect() == 0;

    testing::FillTriggeredRing(ring_, geometry_);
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

  void Tick() { cycle_.TickAcquire(); }
  const SweepGeometry& Geometry() const { return geometry_; }
  bool Connected() const { return connected_; }
  uint64_t Dropped() const { return server_.DroppedLists(); }

 private:
  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CDeviceInfo device_;
  CScaleTable seconds_;
  CWaveformExport::VoltsTables volts_;
  testing::RecordingPlotra display_;
  std::vector<int16_t> ring_;
  int32_t written_ = 0;
  dunit::CDUnitSrv server_;
  CWaveformExport wave_;
  RemoteSends sends_;
  ITickHooks silent_;
  bool connected_ = false;
  CAcquisitionCycle cycle_;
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
        TickRig rig(i, kind, false, "", true);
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
  TickRig rig(screen.index, screen.kind, remote, host.Path());
  if (remote && !rig.Connected()) {
    state.SkipWithError("no connection to the host");
    return;
  }
  rig.Tick();
  for (auto _ : state) rig.Tick();

  std::vector<double> us(1000);
  for (double& t : us) {
    const auto t0 = std::chrono::steady_clock::now();
    rig.Tick();
    t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  std::sort(us.begin(), us.end());
  state.counters["tick_median_us"] = us[500];
  state.counters["tick_p99_us"] = us[990];
  state.counters["tick_max_us"] = us.back();
  state.counters["budget_percent"] = us[500] / 1000.0;
  state.counters["screen_points"] = rig.Geometry().screenPoints;
  state.counters["timebase_index"] = screen.index;
  state.counters["dropped_lists"] = static_cast<double>(rig.Dropped());
  state.SetLabel(remote ? "sends kind 0 and kind 3" : "sends nothing");
}

BENCHMARK(BM_Tick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
