// Driver benchmarks: the cached-block copy of LanxGetData_5716 and the round
// trip of a request the owner answers without a module (LanxUnLockCommands_5716
// on a lock nobody holds, answered 17), from an attached process over the pipe
// and inside the owner process, beside a raw round trip over a Unix-domain
// socket pair between two processes (median against median, p99 against p99).
//
// Order matters: the raw round trip runs before the library starts (it forks);
// the process first attaches to an owner in a helper process, then kills it
// and becomes the owner itself.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "device_session.h"
#include "instant_link.h"
#include "lanx5716/lanx5716.h"
#include "peer_process.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_namespace;
double g_rawMedianUs = 0;
double g_rawP99Us = 0;
std::unique_ptr<lanx::testing::PeerProcess> g_owner;

struct Latencies {
  std::vector<double> us;
  void Add(Clock::duration d) { us.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  double Quantile(double q) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))];
  }
};

void BM_RawSocketPairRoundTrip(benchmark::State& state) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {  // echo 8 bytes in, 12 bytes out, like a request and its completion
    close(sv[0]);
    char buf[16] = {};
    for (;;) {
      size_t got = 0;
      while (got < 8) {
        const ssize_t n = read(sv[1], buf + got, 8 - got);
        if (n <= 0) _exit(0);
        got += static_cast<size_t>(n);
      }
      if (write(sv[1], buf, 12) != 12) _exit(0);
    }
  }
  close(sv[1]);
  Latencies lat;
  char buf[16] = {};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (write(sv[0], buf, 8) != 8) break;
    size_t got = 0;
    while (got < 12) {
      const ssize_t n = read(sv[0], buf + got, 12 - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    lat.Add(Clock::now() - t0);
  }
  close(sv[0]);
  waitpid(child, nullptr, 0);
  g_rawMedianUs = lat.Quantile(0.5);
  g_rawP99Us = lat.Quantile(0.99);
  state.counters["median_us"] = g_rawMedianUs;
  state.counters["p99_us"] = g_rawP99Us;
}
BENCHMARK(BM_RawSocketPairRoundTrip)->Iterations(20000)->UseRealTime();

void StartAttached(benchmark::State& state) {
  if (g_owner) return;
  g_owner = std::make_unique<lanx::testing::PeerProcess>(g_namespace, "instant");
  if (g_owner->Call("open 0 127.0.0.1 6000 0 1000") != "0" || LanxOpen_5716(0, 0, 1000, "", 0) != 0) {
    state.SkipWithError("could not attach to the helper owner");
  }
}

void BM_GetDataAttached(benchmark::State& state) {
  StartAttached(state);
  std::vector<uint8_t> block(2048);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LanxGetData_5716(0, 0, block.data()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GetDataAttached)->UseRealTime();

void RoundTrip(benchmark::State& state, bool compareWithRaw) {
  Latencies lat;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int r = LanxUnLockCommands_5716(0);
    lat.Add(Clock::now() - t0);
    if (r != LANX_ERR_LOCKED) {
      state.SkipWithError("unexpected result");
      break;
    }
  }
  const double median = lat.Quantile(0.5), p99 = lat.Quantile(0.99);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  // Tail against tail: the raw pair's own p99 is several times its median
  // on a loaded machine, so a tail measured against a median cannot hold.
  if (compareWithRaw && g_rawMedianUs > 0 && g_rawP99Us > 0) {
    state.counters["median_vs_raw"] = median / g_rawMedianUs;  // target <= 1.5
    state.counters["p99_vs_raw_p99"] = p99 / g_rawP99Us;       // target <= 1.5
  }
}

void BM_AttachedRoundTrip(benchmark::State& state) {
  StartAttached(state);
  RoundTrip(state, true);
}
BENCHMARK(BM_AttachedRoundTrip)->Iterations(20000)->UseRealTime();

void BecomeOwner(benchmark::State& state) {
  if (g_owner) {
    g_owner->Kill();
    g_owner.reset();
    for (int i = 0; i < 500 && LanxGetReady_5716(0) != LANX_LINK_CLOSED; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (LanxGetReady_5716(0) == LANX_LINK_OPEN) return;
  for (int i = 0; i < 100; ++i) {
    if (LanxOpen_5716(0, 0, 1000, "127.0.0.1", 6000) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  state.SkipWithError("could not become the owner");
}

void BM_GetDataOwner(benchmark::State& state) {
  BecomeOwner(state);
  std::vector<uint8_t> block(2048);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LanxGetData_5716(0, 0, block.data()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GetDataOwner)->UseRealTime();

void BM_OwnerRoundTrip(benchmark::State& state) {
  BecomeOwner(state);
  RoundTrip(state, false);
}
BENCHMARK(BM_OwnerRoundTrip)->Iterations(20000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_namespace = lanx::testing::UniqueNamespace("bench");
  setenv("LANX5716_NAMESPACE", g_namespace.c_str(), 1);
  lanx::SetDeviceLinkFactory(&lanx::testing::MakeInstantLink);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_owner.reset();
  return 0;
}
