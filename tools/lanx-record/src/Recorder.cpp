/*
 * Opens the module, maps the driver's ring, starts the stream or joins a running one, and copies
 * samples to a file until the wanted length is reached. Run polls the driver's state and gives it
 * to the tracker, which calls FileSink with words and events; the sink places them by stream
 * position, batches them and passes them to the file's own thread. Settings must be put before the
 * start, and the file is opened after it, with the layout then in force. The report and the side
 * file are made from the summary that Run and the sink fill.
 */
#include "lanxrecord/Recorder.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "lanclient/DriverBlock.h"
#include "lanclient/ModuleRates.h"
#include "lanxrecord/BackgroundFile.h"

namespace lanxrecord {
namespace {

using lanclient::DriverBlock;
using lanclient::StreamEvent;
namespace block = lanclient::block;

constexpr int kConnectTimeoutMs = 3000;
constexpr int kOpenAttempts = 3;
constexpr int kDriverFailed = 0x800;
constexpr int kTimeoutMs = 2000;
constexpr std::uint32_t kRingSamples = 0x100000;
constexpr std::uint16_t kWordsPerPacket = 256;
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr auto kStall = std::chrono::seconds(5);  // no sample for this long: the stream has stopped

// Everything the tracker hands over goes to the file, in stream order, up to
// the wanted length; a stretch an overrun lost is written as zeros so later
// samples stay at their time.
class FileSink : public lanclient::StreamSink {
 public:
  FileSink(SampleFile& file, int channels, std::uint64_t wantedFrames, RecordingSummary& summary)
      : file_(file), channels_(static_cast<std::uint64_t>(channels)),
        wantedWords_(wantedFrames * channels_), summary_(summary) {}

  void OnWords(std::uint64_t first, const std::int16_t* words, std::size_t count) override {
    if (failed_) return;
    // Positions count words over all channels. With 65536 words written, 10 pending and first =
    // 65600, 54 zeros go in before the new words; without them all later samples would move to an
    // earlier time.
    while (written_ + pending_.size() < first && written_ + pending_.size() < wantedWords_)
      pending_.push_back(0);
    for (std::size_t i = 0; i < count && written_ + pending_.size() < wantedWords_; ++i)
      pending_.push_back(words[i]);
    Flush(false);
  }

  void OnEvent(const StreamEvent& e) override {
    // An event past the end has no place in the file. For the others, word positions become
    // samples per channel: word 2001 of a 2-channel stream is sample 1000.
    if (e.word >= wantedWords_) return;
    summary_.events.push_back(
        RecordedEvent{e.kind, e.word / channels_, e.words / channels_, e.counterJump});
  }

  void Flush(bool all) {
    // Only whole instants leave: with 2 channels, 65537 pending words send 65536 and keep 1.
    // Unless forced, a batch below 65536 words waits for more, except the one that reaches the
    // wanted length.
    const std::size_t whole = pending_.size() / channels_ * channels_;
    if (whole == 0 || (!all && whole < 65536 && written_ + whole < wantedWords_)) return;
    if (!file_.Write(pending_.data(), whole / channels_)) {
      failed_ = true;
      return;
    }
    written_ += whole;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  }

  bool Done() const { return written_ + pending_.size() >= wantedWords_; }
  bool Failed() const { return failed_; }
  // Pending words count, so Run sees progress while a batch is still filling. At 100 samples/s a
  // batch of 2 channels takes over 5 minutes, and counting written words alone would look like a
  // stalled stream.
  std::uint64_t Frames() const { return (written_ + pending_.size()) / channels_; }

 private:
  SampleFile& file_;
  std::uint64_t channels_;
  // Computed from channels_ in the constructor, so it must stay declared after it: members are
  // initialised in the order of declaration.
  std::uint64_t wantedWords_;
  RecordingSummary& summary_;
  std::vector<std::int16_t> pending_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace

bool Recorder::Run(const RecorderOptions& o, const std::function<void(const Progress&)>& progress,
                   const std::atomic<bool>* stop, RecordingSummary& summary, std::string& error) {
  const auto began = std::chrono::steady_clock::now();
  summary = RecordingSummary{};
  const int dev = o.device;
  // An open refused at once can meet this process's owner role still ending
  // from an earlier close: a few tries a moment apart.
  int rc = 0;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const auto tried = std::chrono::steady_clock::now();
    rc = api_.Open(dev, kConnectTimeoutMs, kTimeoutMs, o.host.c_str(), o.port);
    // Only a refusal at once; a module that does not answer is not asked again.
    if (rc != kDriverFailed || std::chrono::steady_clock::now() - tried > std::chrono::milliseconds(100)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (rc != 0) {
    error = "cannot reach the module at " + o.host + ":" + std::to_string(o.port) +
            " (driver result " + std::to_string(rc) + ")";
    return false;
  }
  // Declared before the file and the sink, so it is destroyed after them. On each return from here
  // on, errors included, the ring is given back if it was mapped, and then the module is closed.
  struct Closer {
    const lanclient::LanxApi& api;
    int dev;
    bool mapped = false;
    ~Closer() {
      DriverBlock b;
      if (mapped) api.RemBuffer(dev, kTimeoutMs, b.Data());
      api.Close(dev, kTimeoutMs);
    }
  } closer{api_, dev};

  DriverBlock b;
  b.Set<std::uint32_t>(block::kAdcRingSize, kRingSamples);
  if (api_.BufferSize(dev, kTimeoutMs, b.Data()) != 0 || api_.Buffer(dev, kTimeoutMs, b.Data()) != 0 ||
      b.AdcRing() == nullptr) {
    error = "cannot map the driver's sample ring";
    return false;
  }
  closer.mapped = true;
  const std::int16_t* ring = b.AdcRing();
  const std::uint32_t ringWords = b.Get<std::uint32_t>(block::kAdcRingSize);

  // Code 0 is used when no rate was asked for, and a negative code means the module has no such
  // rate. Only a stream started here uses the code; a joined one keeps its own.
  const int wantedCode = o.rate > 0 ? lanclient::RateCodeOf(o.rate) : 0;
  if (wantedCode < 0) {
    error = "the module has no rate of " + std::to_string(o.rate) + " samples per second";
    return false;
  }
  if (api_.GetData(dev, 0, b.Data()) != 0) {
    error = "the driver gives no module state";
    return false;
  }
  bool running = b.Get<std::uint16_t>(block::kAdcRunning) != 0;
  if (!running) {
    const std::uint16_t count = b.Get<std::uint16_t>(block::kAdcChannelCount);
    b.Set<std::uint16_t>(block::kDirection, 0);
    // One bit per channel: 2 channels give 0x3. Shifting a 32-bit value by 32 is undefined, hence
    // the separate case.
    b.Set<std::uint32_t>(block::kAdcChannelMask, count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u);
    b.Set<std::uint32_t>(block::kRateCode, static_cast<std::uint32_t>(wantedCode));
    b.Set<std::uint16_t>(block::kAdcWordsPerPacket, kWordsPerPacket);
    if (api_.PutInfo(dev, kTimeoutMs, b.Data()) != 0) {
      error = "the module refused the settings";
      return false;
    }
    rc = api_.Start(dev, kTimeoutMs, b.Data());
    if (rc != 0) {
      // Another program may have started it meanwhile; then join.
      if (api_.GetData(dev, 0, b.Data()) != 0 || b.Get<std::uint16_t>(block::kAdcRunning) == 0) {
        error = "the module did not start (driver result " + std::to_string(rc) + ")";
        return false;
      }
      running = true;
    }
  }
  // Read again after a start or a join, as the layout below must come from the settings the stream
  // runs with, and those of a joined stream may differ from the options.
  if (api_.GetData(dev, 0, b.Data()) != 0) {
    error = "the driver gives no module state";
    return false;
  }
  summary.joined = running;
  const int code = static_cast<int>(b.Get<std::uint32_t>(block::kRateCode) & 0xFFFF);
  // A code past the end of the table takes the last entry instead of reading outside it.
  summary.layout.sampleRate =
      lanclient::kModuleRates[static_cast<size_t>(std::min<int>(code, lanclient::kModuleRates.size() - 1))];
  if (running && o.rate > 0 && summary.layout.sampleRate != o.rate)
    summary.note = "the module already streamed at its own rate, which the file keeps";
  summary.layout.channels = std::max<int>(1, b.Get<std::uint16_t>(block::kAdcActiveCount));
  summary.layout.voltsPerCode = b.Get<double>(block::kAdcScale);
  // Rounded, not cut: 0.29 * 100 is 28.999999999999996 in doubles, which truncation would turn
  // into 28 samples.
  summary.wanted = static_cast<std::uint64_t>(std::llround(o.seconds * summary.layout.sampleRate));

  std::unique_ptr<SampleFile> opened =
      o.format == RecorderOptions::Format::Wav ? OpenWav(o.output, summary.layout, summary.wanted, error)
                                               : OpenCsv(o.output, summary.layout, error);
  if (!opened) return false;
  auto file = std::make_unique<BackgroundFile>(std::move(opened), summary.layout.channels);

  lanclient::StreamTracker tracker(ringWords, b.Get<std::uint16_t>(block::kAdcWordsPerPacket));
  if (running) {
    tracker.Begin(b.Get<std::uint32_t>(block::kAdcWriteIndex), b.Get<std::uint64_t>(block::kAdcPacketCounter),
                  b.Get<std::uint16_t>(block::kChangeCounter));
  } else {
    // Started here: the file begins with the stream's first sample, however
    // much came before this look.
    tracker.Begin(0, 0, b.Get<std::uint16_t>(block::kChangeCounter));
  }
  FileSink sink(*file, summary.layout.channels, summary.wanted, summary);

  auto lastData = std::chrono::steady_clock::now();
  auto lastReport = lastData;
  std::uint64_t lastFrames = 0;
  std::uint64_t polledFrames = 0;
  while (!sink.Done() && !sink.Failed()) {
    if (stop != nullptr && stop->load()) {
      summary.interrupted = true;
      summary.note = "stopped by request";
      break;
    }
    // A short wait when little came: a stream faster than the ring holds in
    // one wait is followed without pause.
    if (sink.Frames() - polledFrames < ringWords / 16 / static_cast<std::uint64_t>(summary.layout.channels))
      std::this_thread::sleep_for(kPoll);
    // Remembered before the update, so the next pass sees what this poll alone brought. With a
    // ring of 1048576 words and 2 channels, fewer than 1048576 / 16 / 2 = 32768 new samples per
    // channel lead to a pause.
    polledFrames = sink.Frames();
    if (api_.GetData(dev, 0, b.Data()) != 0) {
      summary.interrupted = true;
      summary.note = "the module was lost";
      break;
    }
    tracker.Update(b.Get<std::uint32_t>(block::kAdcWriteIndex), b.Get<std::uint64_t>(block::kAdcPacketCounter),
                   b.Get<std::uint16_t>(block::kChangeCounter), ring, sink);
    const auto now = std::chrono::steady_clock::now();
    // Only new samples renew the time limit, so a slow stream is not cut off: even 100 samples/s
    // bring one every 10 ms, far inside kStall.
    if (sink.Frames() != lastFrames) {
      lastFrames = sink.Frames();
      lastData = now;
    } else if (now - lastData > kStall) {
      summary.interrupted = true;
      summary.note = "the module stopped streaming";
      break;
    }
    if (progress && now - lastReport >= std::chrono::milliseconds(100)) {
      lastReport = now;
      Progress p;
      p.done = sink.Frames();
      p.total = summary.wanted;
      for (const RecordedEvent& e : summary.events) {
        if (e.kind == StreamEvent::Kind::Gap) ++p.gaps;
        if (e.kind == StreamEvent::Kind::Resync) ++p.resyncs;
      }
      progress(p);
    }
  }
  // A stop can leave a batch below 65536 words pending. It must be forced out before Finish, after
  // which the worker takes no more blocks.
  sink.Flush(true);
  summary.samples = sink.Frames();
  summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (sink.Failed() || !file->Finish()) {
    error = file->Error().empty() ? "cannot write " + o.output : file->Error();
    return false;
  }
  if (progress) {
    Progress p;
    p.done = summary.samples;
    p.total = summary.wanted;
    progress(p);
  }
  return true;
}

namespace {

// Six decimals resolve one sample at 1000000 samples/s: sample 1500 prints as 0.001500 s.
std::string Seconds(std::uint64_t sample, double rate) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(sample) / rate);
  return text;
}

}  // namespace

// Counts first, as the totals precede the event lines. Overruns and restarts share one count and
// are told apart in the lines below, which keep the order in which the sink received the events.
std::string DescribeRecording(const RecordingSummary& s, const std::string& output) {
  std::size_t gaps = 0, resyncs = 0, others = 0;
  for (const RecordedEvent& e : s.events) {
    if (e.kind == StreamEvent::Kind::Gap) ++gaps;
    else if (e.kind == StreamEvent::Kind::Resync) ++resyncs;
    else ++others;
  }
  char head[512];
  std::snprintf(head, sizeof head,
                "%llu samples per channel (%.6f s at %.0f samples/s, %d channels) in %s%s\n"
                "%zu gaps, %zu resynchronisations, %zu overruns or restarts\n",
                static_cast<unsigned long long>(s.samples),
                static_cast<double>(s.samples) / s.layout.sampleRate, s.layout.sampleRate,
                s.layout.channels, output.c_str(), s.interrupted ? " (incomplete)" : "", gaps,
                resyncs, others);
  std::string text = head;
  if (!s.note.empty()) text += "note: " + s.note + "\n";
  for (const RecordedEvent& e : s.events) {
    const std::string at = "at sample " + std::to_string(e.sample) + " (" +
                           Seconds(e.sample, s.layout.sampleRate) + ")";
    switch (e.kind) {
      case StreamEvent::Kind::Gap:
        text += "gap " + at + ": " + std::to_string(e.samples) +
                " samples lost on the link, filled with 0 by the driver\n";
        break;
      case StreamEvent::Kind::Resync:
        text += "resynchronisation " + at + ": the packet counter jumped by " +
                std::to_string(e.counterJump) + "\n";
        break;
      case StreamEvent::Kind::Overrun:
        text += "overrun " + at + ": " + std::to_string(e.samples) +
                " samples overwritten before they were read, written as 0\n";
        break;
      case StreamEvent::Kind::Restart:
        text += "restart " + at + ": the stream was started again (by another program)\n";
        break;
    }
  }
  return text;
}

bool WriteSideFile(const std::string& path, const RecordingSummary& s, const std::string& output,
                   std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    error = "cannot create " + path;
    return false;
  }
  std::fprintf(f, "file: %s\nsample rate: %.0f samples/s per channel\nchannels: %d\n",
               output.c_str(), s.layout.sampleRate, s.layout.channels);
  // 17 significant digits are enough to read the same double back.
  std::fprintf(f, "volts per code: %.17g\nvolts per WAV unit: %.17g (unit = code / 32768)\n",
               s.layout.voltsPerCode, VoltsPerUnit(s.layout));
  std::fprintf(f, "%s", DescribeRecording(s, output).c_str());
  // Buffered text may fail only when it is flushed or closed, so both results count, and fclose
  // runs even after an error to release the file.
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) error = "cannot write " + path;
  return ok && closed;
}

}  // namespace lanxrecord
