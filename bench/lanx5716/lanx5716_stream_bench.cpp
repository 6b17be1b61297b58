// The driver's data path against the module simulator on loopback: a million
// sequence-numbered packets from the module through the owner's session into
// the shared ring, beside the plain libuv reader of the same stream; and the
// round trip of LanxGetInfo_5716.
//
// The simulator runs as a separate process (the lanx-modsim program), so the
// CPU time of this process is the driver's own: its loop thread plus a caller
// that polls LanxGetData_5716 every millisecond.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "device_info_block.h"
#include "lanx5716/lanx5716.h"
#include "modsim/ModuleSimulator.h"
#include "modsim_bench/PlainStreamReader.h"
#include "peer_process.h"
#include "simulator_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kPackets = 1000000;
constexpr uint32_t kWords = 240;
constexpr uint32_t kRing = 1048576;
constexpr int kDev = 0;

double g_plainPacketsPerSecond = 0;

// The lanx-modsim program with a packet limit per start (rate 0: unpaced).
struct Simulator : lanx_bench::SimulatorProcess {
  explicit Simulator(uint64_t limit, uint64_t rate = 0)
      : SimulatorProcess({"--limit", std::to_string(limit), "--rate", std::to_string(rate)}) {}
};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_PlainReader(benchmark::State& state) {
  Simulator sim(kPackets);
  if (sim.Port() == 0) {
    state.SkipWithError("simulator did not start");
    return;
  }
  modsim_bench::PlainReaderResult r;
  for (auto _ : state) {
    modsim_bench::PlainReaderOptions options;
    options.basePort = static_cast<uint16_t>(sim.Port());
    options.packets = kPackets;
    r = modsim_bench::readPlainStream(options);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
  }
  g_plainPacketsPerSecond = r.packetsPerSecond;
  state.counters["packets_per_second"] = r.packetsPerSecond;
  state.counters["cpu_ns_per_packet"] = r.cpuNsPerPacket;
  state.counters["lost"] = static_cast<double>(r.lost + r.outOfOrder);
}
BENCHMARK(BM_PlainReader)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg: adcPacketsPerRead (1 is what a two-channel module starts with).
void BM_DriverStream(benchmark::State& state) {
  Simulator sim(kPackets);
  if (sim.Port() == 0) {
    state.SkipWithError("simulator did not start");
    return;
  }
  if (LanxOpen_5716(kDev, 0, 3000, "127.0.0.1", sim.Port()) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  lanx::DeviceInfoBlock b{};
  LanxBuffer_5716(kDev, 0, b.bytes);
  const int16_t* ring = static_cast<const int16_t*>(b.Pointer(lanx::blk::kAdcRingView));
  LanxGetData_5716(kDev, 0, b.bytes);
  b.SetU16(lanx::blk::kAdcPacketsPerRead, static_cast<uint16_t>(state.range(0)));
  const uint16_t changes = static_cast<uint16_t>(b.U16(lanx::blk::kChangeCounter) + 1);
  if (ring == nullptr || LanxPutInfo_5716(kDev, 2000, b.bytes) != 0) {
    state.SkipWithError("ring or put-info failed");
    LanxClose_5716(kDev, 2000);
    return;
  }
  uint64_t counter = 0;
  double seconds = 0, cpu = 0;
  for (auto _ : state) {
    LanxGetData_5716(kDev, 0, b.bytes);
    b.SetU16(lanx::blk::kDirection, 0);
    if (LanxStart_5716(kDev, 3000, b.bytes) != 0) {
      state.SkipWithError("start failed");
      break;
    }
    // From the first published packet to the last.
    Clock::time_point first{};
    double cpuFirst = 0;
    const auto giveUp = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < giveUp) {
      LanxGetData_5716(kDev, 0, b.bytes);
      counter = b.U64(lanx::blk::kAdcPacketCounter);
      if (counter > 0 && first == Clock::time_point{}) {
        first = Clock::now();
        cpuFirst = ProcessCpuSeconds();
      }
      if (counter >= 2 * kPackets) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seconds = std::chrono::duration<double>(Clock::now() - first).count();
    cpu = ProcessCpuSeconds() - cpuFirst;
    state.SetIterationTime(seconds);
  }
  LanxGetData_5716(kDev, 0, b.bytes);
  // No loss: every counter arrived (2 per packet), no resynchronisation, and
  // the last ring-full holds the module's sequence in order.
  const uint32_t w = b.U32(lanx::blk::kAdcWriteIndex);
  bool ordered = w == (kPackets * kWords) % kRing;
  const uint64_t total = kPackets * kWords;
  for (uint32_t p = 0; ordered && p < kRing; ++p) {
    const uint64_t s = p < w ? total - w + p : total - w - kRing + p;
    ordered = ring[p] == static_cast<int16_t>(s & 0xFFFF);
  }
  const bool lossless = counter == 2 * kPackets && b.U16(lanx::blk::kChangeCounter) == changes + 1 && ordered;
  const double rate = static_cast<double>(kPackets - 1) / seconds;
  state.counters["packets_per_second"] = rate;
  state.counters["cpu_ns_per_packet"] = cpu / static_cast<double>(kPackets) * 1e9;
  state.counters["lost"] = lossless ? 0 : 1;
  if (g_plainPacketsPerSecond > 0) state.counters["vs_plain_reader"] = rate / g_plainPacketsPerSecond;
  if (!lossless) state.SkipWithError("packets lost or out of order");
  b.SetU16(lanx::blk::kDirection, 0);
  LanxStop_5716(kDev, 3000, b.bytes);
  LanxRemBuffer_5716(kDev, 0, b.bytes);
  LanxClose_5716(kDev, 3000);
  for (int i = 0; i < 500 && LanxGetReady_5716(kDev) != LANX_LINK_CLOSED; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the owner role ends
}
BENCHMARK(BM_DriverStream)->Arg(1)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// LanxGetInfo_5716: caller -> loop thread -> status command -> module reply ->
// parsed block -> caller.
void BM_GetInfoRoundTrip(benchmark::State& state) {
  modsim::ModuleSimulator sim;
  if (sim.start(modsim::SimulatorConfig{}) != modsim::SimStatus::Ok ||
      LanxOpen_5716(kDev, 0, 3000, "127.0.0.1", sim.basePort()) != 0) {
    state.SkipWithError("simulator or open failed");
    return;
  }
  std::vector<double> us;
  lanx::DeviceInfoBlock b{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int r = LanxGetInfo_5716(kDev, 2000, b.bytes);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (r != 0) {
      state.SkipWithError("get-info failed");
      break;
    }
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
  LanxClose_5716(kDev, 3000);
}
BENCHMARK(BM_GetInfoRoundTrip)->Iterations(5000)->UseRealTime();

// Several processes share one stream: this process is the owner, the others
// (lanx_test_peer) attach and map the ring. Args: attached processes, module
// rate in packets/s (0: as fast as the owner takes them). While the stream
// runs, one attached process times its LanxGetInfo_5716 calls. Checked:
// no attached process is let go (it would attach again), every one holds
// the module's last ring-full in its own mapping.
void BM_SharedStream(benchmark::State& state) {
  const int attached = static_cast<int>(state.range(0));
  const uint64_t rate = static_cast<uint64_t>(state.range(1));
  const uint64_t packets = rate == 0 ? kPackets : rate * 3 / 2;  // 1.5 s when paced
  Simulator sim(packets, rate);
  if (sim.Port() == 0 || LanxOpen_5716(kDev, 0, 3000, "127.0.0.1", sim.Port()) != 0) {
    state.SkipWithError("simulator or open failed");
    return;
  }
  const char* ns = std::getenv("LANX5716_NAMESPACE");
  std::vector<std::unique_ptr<lanx::testing::PeerProcess>> peers;
  bool ready = true;
  for (int i = 0; i < attached && ready; ++i) {
    peers.push_back(std::make_unique<lanx::testing::PeerProcess>(ns, "tcp"));
    lanx::testing::PeerProcess& p = *peers.back();
    for (int t = 0; t < 500 && p.Call("ready 0") != "0"; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ready = p.Call("open 0") == "0" && p.Call("mapadc 0") == "0";
  }
  if (!ready) {
    state.SkipWithError("a process did not attach");
    LanxClose_5716(kDev, 3000);
    return;
  }
  lanx::DeviceInfoBlock b{};
  double seconds = 0;
  std::string latency;
  for (auto _ : state) {
    LanxGetData_5716(kDev, 0, b.bytes);
    b.SetU16(lanx::blk::kDirection, 0);
    if (LanxStart_5716(kDev, 3000, b.bytes) != 0) {
      state.SkipWithError("start failed");
      break;
    }
    peers[0]->Call("async lat getinfolat 0 200 3");
    std::vector<double> ownUs;
    std::thread own([&] {  // the same calls from the owner process: no pipe in their way
      lanx::DeviceInfoBlock ob{};
      for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        if (LanxGetInfo_5716(kDev, 2000, ob.bytes) != 0) break;
        ownUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    Clock::time_point first{};
    const auto giveUp = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < giveUp) {
      LanxGetData_5716(kDev, 0, b.bytes);
      const uint64_t counter = b.U64(lanx::blk::kAdcPacketCounter);
      if (counter > 0 && first == Clock::time_point{}) first = Clock::now();
      if (counter >= 2 * packets) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    seconds = std::chrono::duration<double>(Clock::now() - first).count();
    state.SetIterationTime(seconds);
    latency = peers[0]->AwaitAsync("lat", 30000);
    own.join();
    std::sort(ownUs.begin(), ownUs.end());
    if (!ownUs.empty()) {
      state.counters["owner_getinfo_p50_us"] = ownUs[ownUs.size() / 2];
      state.counters["owner_getinfo_p99_us"] = ownUs[std::min(ownUs.size() - 1, ownUs.size() * 99 / 100)];
    }
  }
  const uint64_t total = packets * kWords;
  const uint32_t w = static_cast<uint32_t>(total % kRing);
  uint64_t hash = 1469598103934665603ull;
  for (uint32_t p = 0; p < kRing; ++p) {
    const uint64_t s = p < w ? total - w + p : total - w - kRing + p;
    hash = (hash ^ static_cast<uint16_t>(s & 0xFFFF)) * 1099511628211ull;
  }
  const std::string last = std::to_string(w) + " " + std::to_string(2 * packets);
  int dropped = 0, differing = 0;
  for (auto& p : peers) {
    for (int t = 0; t < 500 && p->Call("adcpos 0") != last; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (p->Call("attachments") != "1") ++dropped;
    if (p->Call("ringhash 0 0 " + std::to_string(kRing)) != std::to_string(hash)) ++differing;
  }
  double p50 = 0, p99 = 0;
  if (std::sscanf(latency.c_str(), "%lf %lf", &p50, &p99) != 2) state.SkipWithError(("get-info: " + latency).c_str());
  state.counters["packets_per_second"] = static_cast<double>(packets - 1) / seconds;
  state.counters["dropped"] = dropped;
  state.counters["rings_differing"] = differing;
  state.counters["getinfo_p50_us"] = p50;
  state.counters["getinfo_p99_us"] = p99;  // target < 5000
  b.SetU16(lanx::blk::kDirection, 0);
  LanxStop_5716(kDev, 3000, b.bytes);
  for (auto& p : peers) p->Call("close 0");
  peers.clear();
  LanxClose_5716(kDev, 3000);
  for (int i = 0; i < 500 && LanxGetReady_5716(kDev) != LANX_LINK_CLOSED; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the owner role ends
}
BENCHMARK(BM_SharedStream)
    ->ArgNames({"attached", "rate"})
    ->ArgsProduct({{2, 3}, {0, 200000, 400000, 800000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  static const std::string ns = lanx::testing::UniqueNamespace("streambench");
  setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
