// The lanx-modsim program as a separate process: ports on standard output,
// control lines on standard input, a clean end on SIGINT and SIGTERM.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.h"
#include "modsim/ByteOrder.h"

// POSIX leaves this declaration to the program. The constructor passes it to posix_spawn so that
// the child inherits the environment of the test.
extern char** environ;

namespace modsim {
namespace {

// Upper limit for one wait, not a fixed delay: the calls return as soon as the awaited thing
// happens.
constexpr int kWaitMs = 5000;

// Owns one child process and the test's ends of two pipes, named from the child's side: in_ feeds
// its standard input, out_ carries its standard output. Tests write lines, read the answers and
// collect the exit code; the destructor ends a child that was not collected.
class Program {
 public:
  // Failure is not thrown: pid_ stays at or returns to -1, and started() then reports false.
  explicit Program(std::vector<std::string> args) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the test's pipe ends. If it held in[1] itself,
    // closeInput() would never give it an end of input. The copies made by dup2 do not carry the
    // flag, so its standard streams survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The program name has to go in before the pointers are collected, since an insert moves the
    // strings they point to.
    args.insert(args.begin(), LANX_MODSIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, LANX_MODSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    // After the spawn the parent gives up the child's two ends. With out[1] still open here, a
    // read would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }

  ~Program() {
    // May follow an explicit closeInput(); the second call finds -1 and does nothing.
    closeInput();
    if (out_ >= 0)
      ::close(out_);
    // Once waitExit() has collected the child, its process number may belong to another process,
    // so it must not be signalled again.
    if (pid_ > 0 && exitCode_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool writeLine(const std::string& line) {
    const std::string text = line + "\n";
    // A partial write counts as failure.
    return ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  void closeInput() {
    if (in_ >= 0)
      ::close(in_);
    in_ = -1;
  }

  // The next line of standard output, or nothing after the time-out.
  std::optional<std::string> readLine(int timeoutMs) {
    // The deadline covers the whole line, however many reads it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Look in the buffer first. One read can bring several lines, and those after the first wait
      // here for later calls.
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      pollfd p{out_, POLLIN, 0};
      // The remaining time is tested before poll, because a negative time-out would make poll wait
      // without limit.
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
        return std::nullopt;
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      // 0 means the child closed its output. Text without a final newline stays in the buffer and
      // is not returned.
      if (n <= 0)
        return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The exit code, or -1 when it has not ended in time (or died by a signal).
  int waitExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG makes this a check, not a wait, which lets the loop keep its deadline by looking
      // again after 5 ms.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Storing the result also tells the destructor that the child is collected, even when it
        // died by a signal and the value is -1.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  // Outside the exit codes 0 to 255 and different from the -1 for a death by signal.
  static constexpr int kRunning = -1000;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int exitCode_ = kRunning;
  std::string buffer_;
};

// Skips the eight characters of "command=" and reads digits up to the first other character:
// "command=41000 data=41001" gives 41000. Without the key it returns 0, which the callers can tell
// from a real port.
std::uint16_t commandPortOf(const std::string& banner) {
  const auto at = banner.find("command=");
  if (at == std::string::npos)
    return 0;
  return static_cast<std::uint16_t>(std::stoul(banner.substr(at + 8)));
}

TEST(Program, ServesControlsAndEndsCleanlyOnSignals) {
  // A new process for each signal, since the first one ends its program.
  for (const int signal : {SIGTERM, SIGINT}) {
    // Port 0 lets the system pick free ports, so the test has to learn them from the banner. The
    // type=7 fault must already be active in the first status reply.
    Program program({"--port", "0", "--greeting", "8", "--fault", "type=7"});
    ASSERT_TRUE(program.started());
    const auto banner = program.readLine(kWaitMs);
    ASSERT_TRUE(banner.has_value());
    const std::uint16_t port = commandPortOf(*banner);
    ASSERT_NE(port, 0) << *banner;
    EXPECT_NE(banner->find("data=" + std::to_string(port + 1)), std::string::npos) << *banner;
    EXPECT_NE(banner->find("dac=" + std::to_string(port + 2)), std::string::npos) << *banner;

    test::LoopbackClient client;
    ASSERT_TRUE(client.connect(port));
    auto greeting = client.readGreeting(kWaitMs);
    ASSERT_TRUE(greeting.has_value());
    EXPECT_EQ(greeting->size(), 8u);
    ASSERT_TRUE(client.sendCommand(test::statusCommand()));
    auto reply = client.readUnit(kWaitMs);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(readU32(ConstBytes{reply->data(), reply->size()}, field::kDeviceType), 7u);

    ASSERT_TRUE(program.writeLine("stats"));
    const auto stats = program.readLine(kWaitMs);
    ASSERT_TRUE(stats.has_value());
    // One connection on the command channel and none on data and DAC.
    EXPECT_NE(stats->find("accepted=1,0,0"), std::string::npos) << *stats;
    EXPECT_NE(stats->find("commands=1"), std::string::npos) << *stats;
    // An unknown line is answered with an error but does not end the program: the next command
    // still works.
    ASSERT_TRUE(program.writeLine("frobnicate"));
    const auto error = program.readLine(kWaitMs);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("error: unknown command", 0), 0u) << *error;
    ASSERT_TRUE(program.writeLine("drop"));
    EXPECT_EQ(program.readLine(kWaitMs).value_or(""), "ok");
    EXPECT_TRUE(client.waitClosed(kWaitMs));

    ASSERT_EQ(::kill(program.pid(), signal), 0);
    EXPECT_EQ(program.waitExit(kWaitMs), 0) << signal;
    // The farewell can be read after the exit because the pipe keeps what was written before it.
    EXPECT_EQ(program.readLine(kWaitMs).value_or(""), "lanx-modsim: stopped");
  }
}

TEST(Program, EndOfInputKeepsItRunningAndQuitEndsIt) {
  Program program({});
  ASSERT_TRUE(program.started());
  const auto banner = program.readLine(kWaitMs);
  ASSERT_TRUE(banner.has_value());
  program.closeInput();
  // Still serving after its standard input is gone.
  test::LoopbackClient client;
  ASSERT_TRUE(client.connect(commandPortOf(*banner)));
  EXPECT_TRUE(client.readGreeting(kWaitMs).has_value());
  // With its input closed the program cannot receive "quit" any more, so a signal ends it.
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  EXPECT_EQ(program.waitExit(kWaitMs), 0);

  Program quitting({});
  ASSERT_TRUE(quitting.readLine(kWaitMs).has_value());
  ASSERT_TRUE(quitting.writeLine("quit"));
  EXPECT_EQ(quitting.waitExit(kWaitMs), 0);
}

TEST(Program, BadOptionsAndBusyPortsFail) {
  Program bad({"--port", "70000"});
  ASSERT_TRUE(bad.started());
  // Exit code 2 stands for bad options, here a port above 65535. Ports that cannot be opened give
  // 1, as checked below.
  EXPECT_EQ(bad.waitExit(kWaitMs), 2);

  Program first({});
  const auto banner = first.readLine(kWaitMs);
  ASSERT_TRUE(banner.has_value());
  // The first program is still alive and holds the port until the end of the test.
  Program second({"--port", std::to_string(commandPortOf(*banner))});
  EXPECT_EQ(second.waitExit(kWaitMs), 1);
}

} // namespace
} // namespace modsim
