// dunit-host as people and scripts run it: a separate process, its input and
// output lines, with the server control of the program as the unit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>

#include "dunit/CDUnitSrv.h"
#include "dunit/DUnitWire.h"
#include "dunit_testing/TestHost.h"

extern char** environ;

namespace {

// The host program with pipes to its input, output and errors.
class HostProcess {
 public:
  // Spawns the program with three pipes as its standard streams. When a step fails pid_ stays or
  // becomes -1, which Started reports.
  explicit HostProcess(const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child drops the pipe descriptors once they are duplicated. If it kept its own copy of
    // in[1], it would never see the end of its input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // These pointers refer to the strings in args, which have to stay alive until posix_spawn
    // returns. The closing null pointer ends the list.
    std::vector<char*> argv = {const_cast<char*>(DUNIT_HOST_PROGRAM)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, DUNIT_HOST_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent keeps only its own ends. With the child's ends closed here, reading gives end of
    // file once the host exits, not a wait for the time-out.
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~HostProcess() {
    // The test for a positive pid matters: kill with -1 would signal every process the user may
    // reach. A process already reaped by Wait is left out because its number may have been reused.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) ::close(fd);
  }
  bool Started() const { return pid_ > 0; }
  void Type(const std::string& line) {
    const std::string l = line + "\n";
    // A line this short goes into the pipe in one write, so a partial write counts as a failure.
    ASSERT_EQ(::write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  // The next line of output (or of errors), "" after a time-out.
  std::string Line() { return ReadLine(out_, outBuf_); }
  std::string ErrorLine() { return ReadLine(err_, errBuf_); }
  // The next output line that starts with prefix, skipping the others.
  std::string LineStarting(const std::string& prefix) {
    for (int i = 0; i < 1000; ++i) {
      const std::string l = Line();
      if (l.empty() || l.rfind(prefix, 0) == 0) return l;
    }
    return {};
  }
  // Exit status, -1 when it did not end within the time.
  int Wait(int timeoutMs = 3000) {
    // Polls every 10 ms, so the default allows about 3 seconds and a hanging host fails the test
    // without blocking it. An end by signal gives 128 plus its number, as shells do: 137 for
    // SIGKILL.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  pid_t Pid() const { return pid_; }

 private:
  // Returns one line without its newline and leaves later bytes in buf for the next call, since
  // one read may bring several lines. The time-out of 3 seconds applies to each wait; a time-out,
  // end of file and a read error all give "".
  static std::string ReadLine(int fd, std::string& buf) {
    for (int rounds = 0; rounds < 1000; ++rounds) {
      const size_t nl = buf.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf.substr(0, nl);
        buf.erase(0, nl + 1);
        return line;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 3000) != 1) return {};
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return {};
      buf.append(chunk, static_cast<size_t>(n));
    }
    return {};
  }
  pid_t pid_ = -1;
  // Set once Wait has reaped the child, so the destructor neither signals nor waits for it again.
  bool exited_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
  // Output and errors are buffered apart, so a test can read them in either order without losing
  // lines.
  std::string outBuf_, errBuf_;
};

// GoogleTest builds a new fixture for each test, so each one has its own directory object and the
// socket path is formed from it.
class HostProgram : public ::testing::Test {
 protected:
  std::string Socket() const { return dir_.Path() + "/host.sock"; }
  // Connects the unit once the host listens (bounded).
  bool ConnectUnit(dunit::CDUnitSrv& unit) {
    // The host starts in parallel and its socket may not exist yet, so the attempt is repeated up
    // to 300 times, 10 ms apart.
    for (int i = 0; i < 300; ++i) {
      if (unit.Connect() == dunit::CDUnitSrv::kOk) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A peer that is no server control: a plain socket connected to the host,
  // -1 when it could not connect.
  int RawPeer() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short, so the path stays terminated.
    std::strncpy(addr.sun_path, Socket().c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
  }
  dunit_testing::TestDir dir_;
};

// Follows one session from start to end: events from the unit to standard output, typed commands
// to the unit, then an orderly quit.
TEST_F(HostProgram, PrintsTheUnitsEventsAndSendsTypedCommands) {
  HostProcess host({"--socket", Socket()});
  ASSERT_TRUE(host.Started());
  dunit::CDUnitSrv unit(Socket());
  std::mutex m;
  int notes = 0;
  // The callback and the waiting loop below both use the counter, hence the mutex.
  unit.SetNotify([&] {
    std::lock_guard<std::mutex> l(m);
    ++notes;
  });
  ASSERT_TRUE(ConnectUnit(unit));
  EXPECT_EQ(host.Line(), "connected");

  const float five[5] = {1000.0f, 0.001f, 0.25f, 2.0f, 0.5f};
  const float wave[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(unit.SendValues(3, 5, five), 0);
  ASSERT_EQ(unit.SendValues(0, 3, wave), 0);
  ASSERT_EQ(unit.Report(2, 3.0f), 0);
  EXPECT_EQ(host.Line(), "values 3 5 1000 0.00100000005 0.25 2 0.5");
  // Without --full only the kind and the count of a kind 0 frame are printed.
  EXPECT_EQ(host.Line(), "values 0 3");
  EXPECT_EQ(host.Line(), "report 2 3");

  host.Type("21 0.0013");
  host.Type("not a command");
  host.Type("show");
  // "not a command" has three words, so it gets as far as the code check and fails there. The host
  // goes on to the next line after the error.
  EXPECT_NE(host.ErrorLine().find("dunit-host:"), std::string::npos);
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard<std::mutex> l(m);
      // Two notices are expected, one for the command and one for the show request. The refused
      // line sends nothing to the unit.
      if (notes >= 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int32_t size = 0;
  ASSERT_EQ(unit.GetPendingSize(&size), 0);
  // A command without a type is sent as f64, so its value takes 8 bytes.
  EXPECT_EQ(size, 8);
  uint8_t buffer[8];
  dunit::DUnitCommandRecord record;
  record.buffer = buffer;
  record.capacity = 8;
  ASSERT_EQ(unit.ReadCommand(&record), 0);
  EXPECT_EQ(record.command, 21);
  EXPECT_EQ(record.valueType, 5);
  double v;
  std::memcpy(&v, buffer, 8);
  EXPECT_DOUBLE_EQ(v, 0.0013);
  bool show = false;
  ASSERT_TRUE(unit.TakeShowRequest(&show));
  EXPECT_TRUE(show);

  host.Type("quit");
  EXPECT_EQ(host.Line(), "disconnected");
  // Waiting for the exit has to come before the lstat below, because the socket file is removed in
  // the host's destructor, after "disconnected" is printed.
  EXPECT_EQ(host.Wait(), 0);
  struct stat st {};
  EXPECT_NE(::lstat(Socket().c_str(), &st), 0) << "the socket is removed";
}

// With --full the values of kind 0 are printed too. The unit that came first keeps its place when
// another one connects.
TEST_F(HostProgram, FullPrintsKindZeroValuesAndASecondUnitIsRefused) {
  HostProcess host({"--socket", Socket(), "--full"});
  dunit::CDUnitSrv unit(Socket());
  ASSERT_TRUE(ConnectUnit(unit));
  EXPECT_EQ(host.Line(), "connected");
  const float wave[2] = {-1.5f, 4.0f};
  ASSERT_EQ(unit.SendValues(0, 2, wave), 0);
  EXPECT_EQ(host.Line(), "values 0 2 -1.5 4");
  dunit::CDUnitSrv second(Socket());
  // Connecting succeeds although the host will refuse: the kernel completes it from the listen
  // queue, and the refusal shows only on the host's error output.
  ASSERT_EQ(second.Connect(), 0);
  EXPECT_EQ(host.ErrorLine(), "dunit-host: refused a second unit");
  unit.Disconnect();
  EXPECT_EQ(host.Line(), "disconnected");
}

TEST_F(HostProgram, AUnitSendingGarbageIsDroppedAndTheHostListensOn) {
  HostProcess host({"--socket", Socket()});
  dunit::CDUnitSrv probe(Socket());
  // RawPeer tries only once, so a unit connects first to make sure the host is listening. Its two
  // event lines are then read away.
  ASSERT_TRUE(ConnectUnit(probe));
  probe.Disconnect();
  EXPECT_EQ(host.Line(), "connected");
  EXPECT_EQ(host.Line(), "disconnected");
  // A raw peer: an oversized frame header.
  const int fd = RawPeer();
  ASSERT_GE(fd, 0);
  const uint8_t bad[8] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 5, 0, 0};
  ASSERT_EQ(::write(fd, bad, 8), 8);
  // The parser rejects the header before any hello is looked for, so the message names a malformed
  // frame and not the missing greeting.
  EXPECT_NE(host.ErrorLine().find("malformed"), std::string::npos);
  ::close(fd);
  dunit::CDUnitSrv unit(Socket());
  ASSERT_TRUE(ConnectUnit(unit));
  // This is the very next output line: the dropped peer never said hello, so it left neither
  // "connected" nor "disconnected" behind.
  EXPECT_EQ(host.Line(), "connected");
}

TEST_F(HostProgram, OnlyAPeerThatSaysHelloIsAUnit) {
  HostProcess host({"--socket", Socket()});
  dunit::CDUnitSrv probe(Socket());
  ASSERT_TRUE(ConnectUnit(probe));  // the host listens
  probe.Disconnect();
  EXPECT_EQ(host.Line(), "connected");
  EXPECT_EQ(host.Line(), "disconnected");
  // A second host finds the first alive by connecting to it; to the first
  // that is no unit coming and going.
  HostProcess second({"--socket", Socket()});
  EXPECT_NE(second.ErrorLine().find("another host listens"), std::string::npos);
  // Listen fails in the second host and main returns 1. Its destructor must not remove the socket
  // file, which the later connection to the first host depends on.
  EXPECT_EQ(second.Wait(), 1);
  // Nor is a peer whose first frame is anything but hello.
  const int fd = RawPeer();
  ASSERT_GE(fd, 0);
  const auto report = dunit::EncodeReport(2, 1.0f);
  // The frame itself is well formed, so the drop comes from the hello rule and not from the
  // parser.
  ASSERT_EQ(::write(fd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  EXPECT_NE(host.ErrorLine().find("hello"), std::string::npos);
  ::close(fd);
  dunit::CDUnitSrv unit(Socket());
  ASSERT_TRUE(ConnectUnit(unit));
  // Had the second host or the raw peer been taken for a unit, extra event lines would stand
  // before this one.
  EXPECT_EQ(host.Line(), "connected");
  ASSERT_EQ(unit.Report(2, 5.0f), 0);
  EXPECT_EQ(host.Line(), "report 2 5");
}

TEST_F(HostProgram, AUnitOfAnotherUserIsRefused) {
  // Only root can switch to another user id in the child, so the test is skipped for ordinary
  // users.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // The other user has to be able to pass through the directory to reach the socket.
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  HostProcess host({"--socket", Socket()});
  dunit::CDUnitSrv probe(Socket());
  ASSERT_TRUE(ConnectUnit(probe));  // the host listens
  probe.Disconnect();
  EXPECT_EQ(host.Line(), "connected");
  EXPECT_EQ(host.Line(), "disconnected");
  // The host makes its socket user-only; opened up here so the other user gets
  // as far as the host's own check of the peer.
  ASSERT_EQ(::chmod(Socket().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves through _exit so that no destructors run in it; that of HostProcess would
    // kill the host under test. Status 3 means the user could not be changed, 4 that the
    // connection failed.
    if (::setuid(65534) != 0) ::_exit(3);
    ::_exit(RawPeer() >= 0 ? 0 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Reaching the socket is a condition of the test: without it the refusal would come from file
  // permissions and the host's own check would go untested.
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user reached the socket";
  EXPECT_EQ(host.ErrorLine(), "dunit-host: refused a unit of user 65534");
}

// The pipe has no writer, so a program that opened it for reading would hang and Wait would give
// -1 in place of 1.
TEST_F(HostProgram, ResourcesOfAnythingButAPlainFileAreRefused) {
  const std::string fifo = dir_.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir_.Path(), fifo}) {
    HostProcess host({"--resources", path});
    EXPECT_NE(host.ErrorLine().find("not a plain file"), std::string::npos) << path;
    EXPECT_EQ(host.Wait(), 1) << path;
  }
}

TEST_F(HostProgram, RefusesAPathThatIsNoSocketAndLeavesItAlone) {
  const std::string file = dir_.Path() + "/plain";
  // Creates an empty plain file at the path the host is then told to use.
  std::fclose(std::fopen(file.c_str(), "w"));
  HostProcess host({"--socket", file});
  EXPECT_NE(host.ErrorLine().find("not a socket"), std::string::npos);
  EXPECT_EQ(host.Wait(), 1);
  struct stat st {};
  // The host has ended by now, so this covers its destructor as well as Listen: neither may unlink
  // a path that the host did not bind.
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << "the file is left alone";
}

}  // namespace
