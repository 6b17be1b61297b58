#pragma once
// A plain libuv reader of the simulator's ADC stream: the yardstick for the
// driver's data path. It connects the command and data channels of a module
// at 127.0.0.1:basePort, eats the greetings, starts the ADC with one
// parameter command and counts 1024-byte packets by their counters, with no
// copy of the samples. It runs its own loop on the calling thread.

#include <cstdint>
#include <string>

namespace modsim_bench {

struct PlainReaderOptions {
  std::uint16_t basePort = 0;
  std::uint64_t packets = 1000000; // stop after this many
  std::uint16_t wordsPerPacket = 240;
  int timeoutMs = 120000; // for the whole run
};

struct PlainReaderResult {
  bool ok = false;
  std::string error;
  std::uint64_t packets = 0;    // received
  std::uint64_t lost = 0;       // packets missing by the counters
  std::uint64_t outOfOrder = 0; // counters that went backwards
  double seconds = 0;           // first packet to last
  double cpuSeconds = 0;        // of the reader's thread over the same span
  double packetsPerSecond = 0;
  double cpuNsPerPacket = 0;
};

PlainReaderResult readPlainStream(const PlainReaderOptions& options);

} // namespace modsim_bench
