// The recorder: its options, the WAV layout read back independently, and
// recordings through the network driver from the module simulator on
// 127.0.0.1 (clean at the top rate, with injected faults, and beside an
// oscilloscope in another process).
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lanclient/LanxApi.h"
#include "lanxrecord/Recorder.h"
#include "modsim/ModuleSimulator.h"
#include "modsim/ScopeSignal.h"

// Handed to posix_spawn, so the recorder program inherits the variables that SetUpTestSuite sets.
extern char** environ;

namespace lanxrecord {
namespace {

// A file that cannot be opened gives an empty vector, which ParseWav rejects as too short.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, size_t o) {
  // Little-endian. The top byte is widened to unsigned first, because shifting it by 24 as an int
  // could reach the sign bit. The caller makes sure that four bytes are there.
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, size_t o) {
  return static_cast<std::uint16_t>(b[o] | (b[o + 1] << 8));
}

// A WAV file taken apart chunk by chunk, without the writer's code.
struct Wav {
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::string comment;
  std::vector<float> data;
  bool ok = false;
};
// Walks the chunks by their sizes and leaves ok false if the outer header or a chunk's size does
// not fit the file. Fields read before such a chunk keep their values, so tests look at ok first.
Wav ParseWav(const std::vector<std::uint8_t>& b) {
  Wav w;
  // The RIFF size must match the file exactly, so a file still carrying the provisional header of
  // zero data bytes fails here once samples follow it.
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0 ||
      U32(b, 4) + 8 != b.size())
    return w;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
    const std::uint32_t size = U32(b, at + 4);
    const size_t body = at + 8;
    if (body + size > b.size()) return w;
    if (id == "fmt ") {
      w.format = U16(b, body);
      w.channels = U16(b, body + 2);
      w.rate = U32(b, body + 4);
      w.bits = U16(b, body + 14);
    } else if (id == "LIST" && std::memcmp(b.data() + body, "INFO", 4) == 0) {
      // The text starts 12 bytes into the body, after INFO, ICMT and the ICMT size, and ends at
      // its terminating zero.
      if (std::memcmp(b.data() + body + 4, "ICMT", 4) == 0)
        w.comment = std::string(reinterpret_cast<const char*>(b.data() + body + 12));
    } else if (id == "data") {
      w.data.resize(size / 4);
      std::memcpy(w.data.data(), b.data() + body, size);
    }
    // A chunk of odd size is followed by a padding byte that its size does not count.
    at = body + size + (size % 2);
  }
  w.ok = true;
  return w;
}

// The process id keeps test runs going on at the same time from sharing a file.
std::string TempPath(const std::string& name) {
  return "/tmp/lanx-record-test-" + std::to_string(getpid()) + "-" + name;
}

TEST(RecorderOptionsTest, ReadsTheCommandLineAndRefusesBadValues) {
  RecorderOptions o;
  bool help = false;
  std::string error;
  ASSERT_TRUE(ParseRecorderOptions({"--module", "127.0.0.1:6000", "--seconds", "2.5", "--rate",
                                    "100000", "--device", "4", "out.csv", "--no-progress"},
                                   o, help, error))
      << error;
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 6000);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.rate, 100000.0);
  EXPECT_EQ(o.device, 4);
  // No --format was given: the format follows from the .csv ending of the output name.
  EXPECT_EQ(o.format, RecorderOptions::Format::Csv);
  EXPECT_FALSE(o.progress);
  // Missing module, duration or output, a host name instead of an address, values out of range or
  // unknown, a second output, and an option without its value.
  const std::vector<std::vector<std::string>> bad = {
      {"--seconds", "1", "out.wav"},
      {"--module", "127.0.0.1:6000", "out.wav"},
      {"--module", "127.0.0.1:6000", "--seconds", "1"},
      {"--module", "host:6000", "--seconds", "1", "o.wav"},
      {"--module", "127.0.0.1:70000", "--seconds", "1", "o.wav"},
      {"--module", "127.0.0.1:6000", "--seconds", "0", "o.wav"},
      {"--module", "127.0.0.1:6000", "--seconds", "1", "--format", "mp3", "o.wav"},
      {"--module", "127.0.0.1:6000", "--seconds", "1", "--device", "138", "o.wav"},
      // Not one of the module's rates: wrong use, told before the module is touched.
      {"--module", "127.0.0.1:6000", "--seconds", "1", "--rate", "12345", "o.wav"},
      {"--module", "127.0.0.1:6000", "--seconds", "1", "a.wav", "b.wav"},
      {"--module", "127.0.0.1:6000", "--seconds"}};
  for (const auto& args : bad) {
    RecorderOptions x;
    // Each row gets fresh options, so nothing carries over from the row before. A failure prints
    // just the number of words in the row.
    EXPECT_FALSE(ParseRecorderOptions(args, x, help, error)) << args.size();
  }
}

TEST(SampleFileTest, WavHoldsFloatsOfTheCodesAndTheScale) {
  const std::string path = TempPath("layout.wav");
  // Two channels at 50 kHz, 10 V / 32768 per code, so a WAV unit of 32768 codes is 10 V, the
  // number expected in the comment below.
  FileLayout layout{2, 50000, 10.0 / 32768.0};
  std::string error;
  auto file = OpenWav(path, layout, 3, error);
  ASSERT_TRUE(file) << error;
  // Three frames of two channels, with both ends of the code range and values next to zero.
  const std::int16_t codes[] = {0, -32768, 16384, 32767, -1, 5};
  ASSERT_TRUE(file->Write(codes, 3));
  ASSERT_TRUE(file->Finish());
  const Wav w = ParseWav(ReadFile(path));
  std::remove(path.c_str());
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.format, 3);  // IEEE float
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.bits, 32);
  EXPECT_EQ(w.rate, 50000u);
  EXPECT_NE(w.comment.find("volts per unit 10 "), std::string::npos) << w.comment;
  ASSERT_EQ(w.data.size(), 6u);
  // Compared without a tolerance: 32768 is a power of two and a 16-bit code fits a float's
  // mantissa, so the division is undone exactly.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.data[i] * 32768.0f, static_cast<float>(codes[i])) << i;
  // Too long for a RIFF file: refused up front, nothing created.
  EXPECT_FALSE(OpenWav(path, layout, 600000000, error));
  // The first file was removed above, so a file here could only come from the refused call.
  // 600000000 frames of 8 bytes are 4.8e9, past the 32-bit limit.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

class RecordingTest : public ::testing::Test {
 protected:
  // Runs once before the first SetUp calls LanxApi::Get, so the variables are in place by then.
  // The process id in the namespace separates concurrent test runs.
  static void SetUpTestSuite() {
    const std::string ns = "lrec" + std::to_string(getpid());
    setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
    setenv("VELMORA_LANX5716_LIBRARY", LANX5716_LIBRARY_PATH, 1);
  }
  void SetUp() override {
    config.signal.kind = modsim::SignalKind::Scope;
    std::string why;
    // The parsed signal stays in config, from which Sent computes the expected codes; changing
    // config after sim.start would break the comparison.
    ASSERT_TRUE(modsim::parseScopeSignal("ch1.noise=0.02; ch2.wave=triangle; ch2.freq=333", config.signal.scope, why));
    ASSERT_EQ(sim.start(config), modsim::SimStatus::Ok);
    std::string error;
    api = lanclient::LanxApi::Get(&error);
    ASSERT_NE(api, nullptr) << error;
    options.host = "127.0.0.1";
    // Read after sim.start, so that it is the port of the running simulator.
    options.port = sim.basePort();
    options.output = TempPath("rec.wav");
  }
  // Removes whatever options.output names at the end, so a test that changes the path still has
  // its recording deleted.
  void TearDown() override {
    sim.stop();
    std::remove(options.output.c_str());
  }

  // The code the simulator sent for channel `ch` at per-channel sample `j`.
  std::int16_t Sent(int ch, std::uint64_t j) const {
    modsim::ScopeSignalConfig s = config.signal.scope;
    // The channel is counted from 0, so 0 is ch1 of the signal text. The fixed 1e6 is the rate per
    // channel: Sent fits only recordings made at 1 MHz, which these tests get by leaving
    // options.rate alone.
    return modsim::scopeCode(s, ch, j, 1e6);
  }

  modsim::SimulatorConfig config;
  modsim::ModuleSimulator sim;
  const lanclient::LanxApi* api = nullptr;
  RecorderOptions options;
};

TEST_F(RecordingTest, TenSecondsAtTheTopRateWithoutAGapAndAsSent) {
  options.seconds = 10;
  Recorder recorder(*api);
  RecordingSummary summary;
  std::string error;
  ASSERT_TRUE(recorder.Run(options, nullptr, nullptr, summary, error)) << error;
  EXPECT_FALSE(summary.interrupted) << summary.note;
  EXPECT_TRUE(summary.events.empty()) << DescribeRecording(summary, options.output);
  // 10 s at 1 MHz, counted per channel; the file holds twice as many values.
  EXPECT_EQ(summary.samples, 10000000u);
  EXPECT_EQ(summary.layout.sampleRate, 1e6);
  const Wav w = ParseWav(ReadFile(options.output));
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(w.data.size(), 2u * 10000000u);
  // Channel ch of sample j is at 2 * j + ch. ASSERT ends the test at the first wrong value, where
  // EXPECT could print millions of lines.
  for (std::uint64_t j = 0; j < 10000000u; ++j)
    for (int ch = 0; ch < 2; ++ch)
      ASSERT_EQ(static_cast<int>(w.data[2 * j + static_cast<std::uint64_t>(ch)] * 32768.0f), Sent(ch, j))
          << j << " " << ch;
}

TEST_F(RecordingTest, GapsAndJumpsAreNamedAtTheirPositionsAndTheFileKeepsItsLength) {
  // Both faults are set before the recording starts, since their positions count packets.
  ASSERT_EQ(sim.injectCounterGap(5, 2000), modsim::SimStatus::Ok);
  ASSERT_EQ(sim.injectCounterJump(300, 5000), modsim::SimStatus::Ok);
  options.seconds = 1;
  options.format = RecorderOptions::Format::Csv;
  // Replaces the fixture's WAV name before Run, and TearDown then removes this file instead.
  options.output = TempPath("rec.csv");
  Recorder recorder(*api);
  RecordingSummary summary;
  std::string error;
  ASSERT_TRUE(recorder.Run(options, nullptr, nullptr, summary, error)) << error;
  // The filled samples count too: a second stays 1000000 samples long in spite of the lost
  // packets.
  EXPECT_EQ(summary.samples, 1000000u);
  const std::string report = DescribeRecording(summary, options.output);
  // 128 pairs a packet: the 5 lost before packet 2000, then the jump at the
  // 5000th packet sent, which lies 5 packets later in time.
  EXPECT_NE(report.find("gap at sample 256000 (0.256000 s): 640 samples"), std::string::npos) << report;
  // (5000 + 5) * 128 = 640640. The jump of 300 is in the counter alone and must not be taken for
  // 300 lost packets.
  EXPECT_NE(report.find("resynchronisation at sample 640640 (0.640640 s): the packet counter jumped by 300"),
            std::string::npos)
      << report;
  // The packet the driver dropped at the jump, filled in its place.
  EXPECT_NE(report.find("gap at sample 640640 (0.640640 s): 128 samples"), std::string::npos) << report;
  // The gap of 640 samples, the resynchronisation and the gap of 128 samples, with nothing else
  // reported.
  EXPECT_EQ(summary.events.size(), 3u) << report;

  // Every line keeps its time; outside the fills the samples are the signal
  // at that time.
  std::ifstream in(options.output);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "sample,time_s,ch1_V,ch2_V");
  std::uint64_t n = 0;
  while (std::getline(in, line)) {
    unsigned long long j = 0;
    double t = 0, v1 = 0, v2 = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%llu,%lf,%lf,%lf", &j, &t, &v1, &v2), 4) << line;
    ASSERT_EQ(j, n);
    // Half-open ranges taken from the report: 256000 + 640 = 256640 and 640640 + 128 = 640768.
    const bool filled = (j >= 256000 && j < 256640) || (j >= 640640 && j < 640768);
    const double volts = 10.0 / 32768.0;
    if (filled) {
      ASSERT_EQ(v1, 0.0) << j;
    } else if (j % 997 == 0) {
      // The volts come back from decimal text, so they are rounded to the nearest code. Checking
      // every 997th line saves time, and as 997 shares no factor with 128 the checked lines fall
      // at changing places within a packet. Matches after 640768 show that the jump did not shift
      // the time.
      ASSERT_EQ(std::lround(v1 / volts), Sent(0, j)) << j;
      ASSERT_EQ(std::lround(v2 / volts), Sent(1, j)) << j;
    }
    ++n;
  }
  EXPECT_EQ(n, 1000000u);
}

TEST_F(RecordingTest, TheProgramRecordsBesideAnotherProgramOnTheModule) {
  // This process holds the module, as the oscilloscope would; the recorder
  // program attaches through the driver's owner process.
  ASSERT_EQ(api->Open(7, 3000, 2000, "127.0.0.1", sim.basePort()), 0);
  const std::string port = std::to_string(sim.basePort());
  const std::string out = TempPath("beside.wav");
  // Device 7 is the number this process has just opened, so both programs use the same module.
  std::vector<std::string> args = {LANX_RECORD_PROGRAM, "--module", "127.0.0.1:" + port, "--device", "7",
                                   "--seconds", "0.5", "--no-progress", out};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn is done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end; its error output still goes to the
  // test's own.
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end open, the read loop below would never see the end of the
  // output.
  close(pipeFd[1]);
  std::string output;
  char buf[512];
  // Reads to the end before waitpid: a child blocked on a full pipe would never exit.
  for (ssize_t r; (r = read(pipeFd[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(r));
  close(pipeFd[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  // 0.5 s at 1 MHz.
  EXPECT_NE(output.find("500000 samples per channel"), std::string::npos) << output;
  EXPECT_NE(output.find("0 gaps, 0 resynchronisations"), std::string::npos) << output;
  // The program also writes a text file beside the recording, named after it with .txt added.
  const std::vector<std::uint8_t> side = ReadFile(out + ".txt");
  EXPECT_NE(std::string(side.begin(), side.end()).find("volts per WAV unit: 10"), std::string::npos);
  EXPECT_EQ(ParseWav(ReadFile(out)).data.size(), 2u * 500000u);
  std::remove(out.c_str());
  std::remove((out + ".txt").c_str());
  // Closed only after the child has ended, so the device was open here during its whole recording.
  api->Close(7, 2000);
}

}  // namespace
}  // namespace lanxrecord
