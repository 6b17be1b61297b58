// lanx-record: records an Ethernet module's channels through the network
// driver into a WAV or CSV file and reports every gap with its position.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "lanclient/LanxApi.h"
#include "lanxrecord/Recorder.h"

namespace {

std::atomic<bool> g_stop{false};

// The handler only sets a flag. Run looks at it once per pass of its loop, so a signal ends the
// recording between two polls and the file is still completed.
void OnSignal(int) { g_stop.store(true); }

void DrawBar(const lanxrecord::Progress& p, double rate) {
  constexpr int kWidth = 30;
  // A length below half a sample rounds to a total of 0; that counts as full and avoids 0/0.
  const double part = p.total == 0 ? 1.0 : static_cast<double>(p.done) / static_cast<double>(p.total);
  // The casts round down: 599 of 1000 gives 17 marks and 59%, so the bar fills only when done
  // reaches total.
  const int filled = static_cast<int>(part * kWidth);
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s  gaps %zu  resyncs %zu ", bar,
               static_cast<int>(part * 100), static_cast<double>(p.done) / rate,
               static_cast<double>(p.total) / rate, p.gaps, p.resyncs);
  std::fflush(stderr);
}

}  // namespace

// Exit status 2 means bad arguments; 1 means no driver interface, a failed or interrupted
// recording or an unwritten side file; 0 means a full recording or the help text.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  lanxrecord::RecorderOptions options;
  bool help = false;
  std::string error;
  if (!lanxrecord::ParseRecorderOptions(args, options, help, error)) {
    std::fprintf(stderr, "lanx-record: %s\n%s", error.c_str(), lanxrecord::RecorderUsage());
    return 2;
  }
  if (help) {
    std::printf("%s", lanxrecord::RecorderUsage());
    return 0;
  }
  const lanclient::LanxApi* api = lanclient::LanxApi::Get(&error);
  if (api == nullptr) {
    std::fprintf(stderr, "lanx-record: %s\n", error.c_str());
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  const bool bar = options.progress && isatty(STDERR_FILENO) == 1;
  lanxrecord::Recorder recorder(*api);
  lanxrecord::RecordingSummary summary;
  // The rate is known once the stream is; Run fills it in before the first report.
  auto drawBar = [&](const lanxrecord::Progress& p) {
    DrawBar(p, summary.layout.sampleRate > 0 ? summary.layout.sampleRate : 1);
  };
  // An empty std::function tests false inside Run, which then skips its reports.
  const bool ok = recorder.Run(options, bar ? std::function<void(const lanxrecord::Progress&)>(drawBar)
                                            : std::function<void(const lanxrecord::Progress&)>(),
                               &g_stop, summary, error);
  if (bar) std::fprintf(stderr, "\n");
  if (!ok) {
    std::fprintf(stderr, "lanx-record: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s", lanxrecord::DescribeRecording(summary, options.output).c_str());
  // Counts all channels together, and the time includes opening the module: 10 s of 2 channels at
  // 1000000 samples/s with 10.5 s of wall time gives 20 / 10.5 = 1.905.
  std::printf("throughput: %.3f M samples/s over %.3f s\n",
              static_cast<double>(summary.samples * static_cast<std::uint64_t>(summary.layout.channels)) /
                  summary.wallSeconds / 1e6,
              summary.wallSeconds);
  const std::string side = options.output + ".txt";
  if (!lanxrecord::WriteSideFile(side, summary, options.output, error)) {
    std::fprintf(stderr, "lanx-record: %s\n", error.c_str());
    return 1;
  }
  return summary.interrupted ? 1 : 0;
}
