// Records a number of seconds of an Ethernet module's channels through the
// network driver, gap-free: every sample position of the stream is written, the
// driver's fills included, so the file keeps its length in time, and every
// gap, resynchronisation, overrun and restart is kept with its position.
#ifndef LANXRECORD_RECORDER_H
#define LANXRECORD_RECORDER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lanclient/LanxApi.h"
#include "lanclient/StreamTracker.h"
#include "lanxrecord/SampleFile.h"

namespace lanxrecord {

struct RecorderOptions {
  std::string host;
  int port = 0;
  int device = 0;
  double seconds = 10;
  double rate = 0;  // 0: the module's top rate, or the rate it already runs at
  enum class Format { Wav, Csv } format = Format::Wav;
  std::string output;
  bool progress = true;  // a bar on the terminal (only when stderr is one)
};

// False with `error` on a bad argument; `help` set for --help.
bool ParseRecorderOptions(const std::vector<std::string>& args, RecorderOptions& options,
                          bool& help, std::string& error);
const char* RecorderUsage();

struct RecordedEvent {
  lanclient::StreamEvent::Kind kind;
  std::uint64_t sample = 0;   // position in the file, samples per channel
  std::uint64_t samples = 0;  // gap: filled; overrun: lost (written as 0)
  std::int64_t counterJump = 0;
};

struct RecordingSummary {
  FileLayout layout;
  std::uint64_t samples = 0;  // per channel, written
  std::uint64_t wanted = 0;
  bool joined = false;        // the stream was running already
  bool interrupted = false;   // stopped before the end (signal or lost module)
  std::string note;           // why it was interrupted, or a rate that was kept
  std::vector<RecordedEvent> events;
  double wallSeconds = 0;
};

struct Progress {
  std::uint64_t done = 0, total = 0;
  std::size_t gaps = 0, resyncs = 0;
};

class Recorder {
 public:
  explicit Recorder(const lanclient::LanxApi& api) : api_(api) {}
  // Opens the module (attaching to its owner process when another program has
  // it), starts its stream or joins the running one, and records. False with
  // `error` when nothing could be recorded; an interruption part-way still
  // completes the file and returns true with `interrupted` set.
  bool Run(const RecorderOptions& options, const std::function<void(const Progress&)>& progress,
           const std::atomic<bool>* stop, RecordingSummary& summary, std::string& error);

 private:
  const lanclient::LanxApi& api_;
};

// The report: one line of totals, then one line per event.
std::string DescribeRecording(const RecordingSummary& summary, const std::string& output);
// The side text file (output + ".txt"): the layout, the scale and the report.
bool WriteSideFile(const std::string& path, const RecordingSummary& summary,
                   const std::string& output, std::string& error);

}  // namespace lanxrecord

#endif
