// The simulator's stream through a plain libuv reader, and the command round
// trip through a plain blocking client: the yardsticks for the driver.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "modsim/ByteOrder.h"
#include "modsim/ModuleSimulator.h"
#include "modsim_bench/PlainStreamReader.h"

namespace {

// The simulator runs inside this process while readPlainStream drives its own loop on the
// benchmark thread. A failed start or run returns before any counter is set.
void BM_PlainLibuvReader(benchmark::State& state) {
  modsim::ModuleSimulator sim;
  if (sim.start(modsim::SimulatorConfig{}) != modsim::SimStatus::Ok) {
    state.SkipWithError("simulator did not start");
    return;
  }
  modsim_bench::PlainReaderResult r;
  for (auto _ : state) {
    modsim_bench::PlainReaderOptions options;
    options.basePort = sim.basePort();
    options.packets = static_cast<std::uint64_t>(state.range(0));
    r = modsim_bench::readPlainStream(options);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    // Manual time takes only the span from first packet to last, so connecting and the greetings
    // do not dilute the rate.
    state.SetIterationTime(r.seconds);
  }
  if (r.lost != 0 || r.outOfOrder != 0)
    state.SkipWithError("packets lost");
  state.counters["packets_per_second"] = r.packetsPerSecond;
  state.counters["cpu_ns_per_packet"] = r.cpuNsPerPacket;
  state.counters["lost"] = static_cast<double>(r.lost);
  state.SetItemsProcessed(static_cast<std::int64_t>(r.packets) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(r.packets * modsim::kUnitBytes) *
                          state.iterations());
}
BENCHMARK(BM_PlainLibuvReader)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// TCP may deliver a message in pieces, so this loops until n bytes are in. A closed connection (0)
// and an error (-1) both give false.
bool readAll(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// One status command and its reply, as LanxGetInfo_5716 causes on the wire.
void BM_StatusRoundTrip(benchmark::State& state) {
  modsim::ModuleSimulator sim;
  if (sim.start(modsim::SimulatorConfig{}) != modsim::SimStatus::Ok) {
    state.SkipWithError("simulator did not start");
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(sim.basePort());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With Nagle's algorithm on, a command could wait for the acknowledgement of earlier data, and
  // that wait would count as latency.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::array<std::uint8_t, modsim::kUnitBytes> unit{};
  std::uint8_t length[4];
  // The greeting is a 4-byte length and then that many bytes. It must be drained here, or its
  // bytes would be taken for the first reply.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      !readAll(fd, length, 4) ||
      !readAll(fd, unit.data(), modsim::readU32(modsim::ConstBytes{length, 4}, 0))) {
    state.SkipWithError("no connection");
    ::close(fd);
    return;
  }
  for (auto _ : state) {
    std::array<std::uint8_t, modsim::kUnitBytes> command{};
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that ends the
    // process. Reading exactly one unit back keeps the next exchange aligned.
    if (::send(fd, command.data(), command.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(command.size()) ||
        !readAll(fd, unit.data(), unit.size())) {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(unit);
  }
  ::close(fd);
}
BENCHMARK(BM_StatusRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
