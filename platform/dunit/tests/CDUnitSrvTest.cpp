// The server control against a real socket, with the test as the host.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>

#include "dunit_testing/TestHost.h"
#include "dunit/CDUnitSrv.h"
#include "dunit/DUnitSocketPlace.h"
#include "dunit/DUnitWire.h"

namespace {

using dunit::CDUnitSrv;
using dunit_testing::TestDir;
using dunit_testing::TestHost;

// Counts the control's notifications and waits for them with a bound.
class Notifications {
 public:
  // The callback holds a plain pointer to this object, so it must not be called once the object is
  // gone. The count changes under the lock, so a waiter cannot miss it between its test and its
  // sleep.
  std::function<void()> Callback() {
    return [this] {
      std::lock_guard<std::mutex> l(m_);
      ++count_;
      cv_.notify_all();
    };
  }
  // Waits for a running total and not for n new calls: after two notifications, WaitFor(2) returns
  // at once, and a third needs WaitFor(3). False means three seconds passed first.
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(3), [&] { return count_ >= n; });
  }
  int Count() {
    std::lock_guard<std::mutex> l(m_);
    return count_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_ = 0;
};

// Gives each test its own directory, a listening host and a server control aimed at the same path.
// The host listens from SetUp on, so a test only has to call Connect before it exchanges frames.
class ServerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    host_ = std::make_unique<TestHost>(Path());
    ASSERT_TRUE(host_->Listening());
    server_.SetNotify(notes_.Callback());
  }
  std::string Path() const { return dir_.Path() + "/dunit.sock"; }
  // Works on one thread because the kernel completes a Unix socket connection from the listen
  // queue, before Accept is called. The Hello frame is read here, so the first frame a test reads
  // afterwards is one it caused itself.
  void Connect() {
    ASSERT_EQ(server_.Connect(), CDUnitSrv::kOk) << server_.LastError();
    ASSERT_TRUE(host_->Accept());
    dunit::Frame hello;
    ASSERT_TRUE(host_->Read(&hello));
    ASSERT_EQ(hello.type, dunit::FrameType::Hello);
  }

  // Has to stay above server_, whose initializer calls Path() and so needs the directory name
  // already made.
  TestDir dir_;
  std::unique_ptr<TestHost> host_;
  CDUnitSrv server_{Path()};
  Notifications notes_;
};

TEST_F(ServerLink, CommandsAreAnnouncedQueuedAndReadIntoTheCallersRecord) {
  Connect();
  const uint8_t wide[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const int32_t seven = 7;
  // Two commands share value type and bytes and differ in the number alone, 299 and 300, so the
  // later check can tell which of them was dropped.
  ASSERT_TRUE(host_->Write(dunit::EncodeCommand(9, 299, wide, 16)));
  ASSERT_TRUE(host_->Write(dunit::EncodeCommand(9, 300, wide, 16)));
  ASSERT_TRUE(host_->Write(dunit::EncodeCommand(3, 1, reinterpret_cast<const uint8_t*>(&seven), 4)));
  ASSERT_TRUE(notes_.WaitFor(3));

  int32_t size = -1;
  // Asking for the size leaves the command in the queue: further down, size 4 is reported first
  // and the same command is then read.
  ASSERT_EQ(server_.GetPendingSize(&size), CDUnitSrv::kOk);
  EXPECT_EQ(size, 16);
  uint8_t buffer[16] = {};
  dunit::DUnitCommandRecord record;
  record.buffer = buffer;
  // Eight bytes cannot hold the 16-byte value, so command 299 is lost and the next read has to
  // yield 300.
  record.capacity = 8;
  // Too small a record drops that command: each announcement stays one command.
  EXPECT_EQ(server_.ReadCommand(&record), CDUnitSrv::kBufferTooSmall);
  record.capacity = 16;
  ASSERT_EQ(server_.ReadCommand(&record), CDUnitSrv::kOk);
  EXPECT_EQ(record.valueType, 9);
  EXPECT_EQ(record.command, 300);
  EXPECT_EQ(std::memcmp(buffer, wide, 16), 0);

  ASSERT_EQ(server_.GetPendingSize(&size), CDUnitSrv::kOk);
  EXPECT_EQ(size, 4);
  ASSERT_EQ(server_.ReadCommand(&record), CDUnitSrv::kOk);
  EXPECT_EQ(record.valueType, 3);
  EXPECT_EQ(record.command, 1);
  EXPECT_EQ(record.size, 4u);
  EXPECT_EQ(server_.GetPendingSize(&size), CDUnitSrv::kNoCommand);
  EXPECT_EQ(server_.ReadCommand(&record), CDUnitSrv::kNoCommand);
}

// Two opposite requests show that they are queued and not merged into the latest state; a third
// take finds nothing and returns false.
TEST_F(ServerLink, ShowAndHideRequestsArriveInOrder) {
  Connect();
  ASSERT_TRUE(host_->Write(dunit::EncodeShow(true)));
  ASSERT_TRUE(host_->Write(dunit::EncodeShow(false)));
  ASSERT_TRUE(notes_.WaitFor(2));
  bool show = false;
  ASSERT_TRUE(server_.TakeShowRequest(&show));
  EXPECT_TRUE(show);
  ASSERT_TRUE(server_.TakeShowRequest(&show));
  EXPECT_FALSE(show);
  EXPECT_FALSE(server_.TakeShowRequest(&show));
}

TEST_F(ServerLink, ValuesAndReportsReachTheHost) {
  Connect();
  // 20000 floats are 80000 bytes, more than the 65536 the test host takes in one recv, so the
  // frame has to be put together from several reads. Halves are exact in a float and each element
  // differs, so the comparison can be exact and would show a shifted list.
  std::vector<float> wave(20000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>(i) * 0.5f;
  // Both sends must return before the host reads anything, since the same thread does the reading
  // afterwards.
  ASSERT_EQ(server_.SendValues(0, static_cast<uint32_t>(wave.size()), wave.data()), CDUnitSrv::kOk);
  ASSERT_EQ(server_.Report(2, 3.0f), CDUnitSrv::kOk);
  dunit::Frame f;
  ASSERT_TRUE(host_->Read(&f));
  EXPECT_EQ(f.type, dunit::FrameType::Values);
  EXPECT_EQ(f.values.kind, 0);
  EXPECT_EQ(f.values.values, wave);
  ASSERT_TRUE(host_->Read(&f));
  EXPECT_EQ(f.type, dunit::FrameType::Report);
  EXPECT_EQ(f.kind, 2);
  EXPECT_EQ(f.value, 3.0f);
  // A count of 1 without data is refused as an argument error although the link is up.
  EXPECT_EQ(server_.SendValues(0, 1, nullptr), CDUnitSrv::kBadArgument);
}

TEST_F(ServerLink, AHostThatStopsReadingCostsBoundedMemoryAndNoBlocking) {
  Connect();
  std::vector<float> wave(500000, 1.0f);  // 2 MB a list
  int dropped = 0;
  // 40 lists come to 80 MB and nobody reads, so the queue has to refuse some. Each refusal is
  // counted here to be compared with the control's own counter.
  for (int i = 0; i < 40; ++i)
    if (server_.SendValues(0, static_cast<uint32_t>(wave.size()), wave.data()) == CDUnitSrv::kQueueFull) ++dropped;
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(server_.DroppedLists(), static_cast<uint64_t>(dropped));
  // A full queue costs lists but does not end the link.
  EXPECT_TRUE(server_.IsConnected());
  // Once the host reads again the queued lists arrive whole.
  dunit::Frame f;
  ASSERT_TRUE(host_->Read(&f));
  EXPECT_EQ(f.values.values.size(), wave.size());
}

TEST_F(ServerLink, AHostThatReadsSlowerThanTheUnitSendsCostsBoundedMemory) {
  Connect();
  // The host keeps reading, but half as fast as lists are made: the queue
  // never runs empty, and what it already sent must not pile up behind it.
  std::vector<float> wave(1 << 18, 1.0f);  // 1 MiB a list
  // Half a list is read per round, so the backlog grows by about 512 KiB each time and passes 16
  // MiB after some 32 of the 200 rounds.
  std::vector<uint8_t> sink(1 << 19);
  for (int i = 0; i < 200; ++i) {
    server_.SendValues(0, static_cast<uint32_t>(wave.size()), wave.data());
    for (size_t got = 0; got < sink.size();) {
      pollfd p{host_->UnitFd(), POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) break;
      // The request shrinks with what has arrived, so a round never takes more than its half list.
      // Each recv overwrites the start of the sink, as the contents do not matter here.
      const ssize_t n = ::recv(host_->UnitFd(), sink.data(), sink.size() - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  EXPECT_TRUE(server_.IsConnected());
  EXPECT_GT(server_.DroppedLists(), 0u);
  // At most 16 MiB waiting, and no more already sent than waits.
  EXPECT_LE(server_.HeldSendBytes(), 2 * ((16u << 20) + sizeof(float) * wave.size() + 64));
}

TEST_F(ServerLink, AHostThatGoesAwayEndsSendingQuietly) {
  Connect();
  host_->CloseUnit();
  // Waiting first matters: until the control has noticed the closed socket, the checks below could
  // still find it connected.
  ASSERT_TRUE(notes_.WaitFor(1));  // told once that the link ended
  EXPECT_FALSE(server_.IsConnected());
  const float v[5] = {};
  EXPECT_EQ(server_.SendValues(3, 5, v), CDUnitSrv::kNotConnected);
  EXPECT_EQ(server_.Report(2, 1.0f), CDUnitSrv::kNotConnected);
  EXPECT_FALSE(server_.LastError().empty());
  // Disconnecting a link that has already ended must not notify again, so the count stays at 1.
  server_.Disconnect();
  EXPECT_EQ(notes_.Count(), 1);
}

TEST_F(ServerLink, SendingWhileTheHostVanishesRaisesNoSignal) {
  Connect();
  host_->CloseUnit();
  const float v[5] = {1, 2, 3, 4, 5};
  // Whether the first send or the reader notices first, no SIGPIPE ends the test.
  for (int i = 0; i < 100; ++i) server_.SendValues(3, 5, v);
  ASSERT_TRUE(notes_.WaitFor(1));
  EXPECT_FALSE(server_.IsConnected());
}

TEST_F(ServerLink, MalformedTruncatedOrRandomFramesCloseTheLinkAndNothingElse) {
  // The fixed seed gives the same random frames on each run, so a failure can be repeated.
  std::mt19937 gen(5);
  const std::vector<std::vector<uint8_t>> streams = [&] {
    std::vector<std::vector<uint8_t>> s;
    // Read as little-endian, the length is 0x7FFFFFFF.
    s.push_back({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 0, 0});  // oversized
    // Length 8, type 3 and value 1 would make a valid Show frame; the version byte 7 is its single
    // defect.
    s.push_back({8, 0, 0, 0, 7, 3, 0, 0, 1, 0, 0, 0});  // wrong version
    for (int i = 0; i < 4; ++i) {
      std::vector<uint8_t> r(64);
      for (auto& b : r) b = static_cast<uint8_t>(gen());
      s.push_back(r);
    }
    return s;
  }();
  // The notification count runs on across connections, so each round waits for one more: 1 to 6
  // for the streams, then 7 for the cut frame.
  int told = 0;
  for (const auto& bytes : streams) {
    Connect();
    ASSERT_TRUE(host_->Write(bytes));
    EXPECT_TRUE(host_->SeesClose()) << "the unit drops the connection";
    ASSERT_TRUE(notes_.WaitFor(++told)) << "and tells the program";
    EXPECT_FALSE(server_.IsConnected());
    int32_t size = 0;
    EXPECT_EQ(server_.GetPendingSize(&size), CDUnitSrv::kNoCommand);
    // Both ends are closed so that the next Connect starts a fresh link with the same control and
    // listening socket.
    server_.Disconnect();
    host_->CloseUnit();
  }
  // A frame cut off by the host's end is no command either.
  Connect();
  // The frame is 28 bytes: 8 of header, 12 of fields and 8 of value. Without its last 3 the header
  // still announces the full length, so the command stays incomplete.
  const auto whole = dunit::EncodeCommand(5, 21, reinterpret_cast<const uint8_t*>("\0\0\0\0\0\0\xF0\x3F"), 8);
  ASSERT_TRUE(host_->Write(std::vector<uint8_t>(whole.begin(), whole.end() - 3)));
  host_->CloseUnit();
  ASSERT_TRUE(notes_.WaitFor(++told));
  int32_t size = 0;
  EXPECT_EQ(server_.GetPendingSize(&size), CDUnitSrv::kNoCommand);
}

TEST(ServerConnect, WithoutAHostConnectFailsWithAReason) {
  TestDir dir;
  CDUnitSrv server(dir.Path() + "/none.sock");
  EXPECT_EQ(server.Connect(), CDUnitSrv::kNoHost);
  // The message has to name the socket path, so that a user can see where a host was expected.
  EXPECT_NE(server.LastError().find("none.sock"), std::string::npos);
  EXPECT_FALSE(server.IsConnected());
}

// Another user's processes are needed for these: they run as root only.
bool CanActAsAnotherUser() { return ::geteuid() == 0; }
// Has to differ from 0, the user these tests run as, or the ownership checks would see no
// difference.
constexpr uid_t kOtherUser = 65534;

TEST(ServerConnect, AHostOfAnotherUserIsRefused) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to start a host as another user";
  TestDir dir;
  // mkdtemp makes the directory with mode 0700; it is opened up so that the child can create its
  // socket there after giving up root.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string path = dir.Path() + "/dunit.sock";
  // The child reports through this pipe once it listens, so the parent does not try to connect too
  // early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The user changes before the socket is made, so the listening side carries the other user's
    // id. The child stays in Accept until the parent connects or three seconds pass, and leaves by
    // _exit to skip the test program's own cleanup.
    if (::setuid(kOtherUser) != 0) ::_exit(3);
    TestHost host(path);
    const char c = host.Listening() ? 'y' : 'n';
    [[maybe_unused]] ssize_t w = ::write(ready[1], &c, 1);
    host.Accept(3000);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  CDUnitSrv server(path);
  // kRefused, unlike kNoHost, shows that a host was there and was turned down.
  EXPECT_EQ(server.Connect(), CDUnitSrv::kRefused);
  EXPECT_FALSE(server.IsConnected());
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

class SocketDirectory : public ::testing::Test {
 protected:
  // Sets the path but creates nothing, so each test decides what it finds there.
  void SetUp() override { dirPath_ = dir_.Path() + "/velmora"; }
  TestDir dir_;
  std::string dirPath_;
};

TEST_F(SocketDirectory, IsCreatedUserOnlyAndNarrowedWhenWider) {
  std::string why;
  // The create flag matters only for a missing directory: without it the call fails here, yet
  // further down an existing 0755 directory is still narrowed to 0700.
  EXPECT_FALSE(dunit::SecureSocketDirectory(dirPath_, false, &why));
  ASSERT_TRUE(dunit::SecureSocketDirectory(dirPath_, true, &why)) << why;
  struct stat st {};
  ASSERT_EQ(::stat(dirPath_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod(dirPath_.c_str(), 0755), 0);
  ASSERT_TRUE(dunit::SecureSocketDirectory(dirPath_, false, &why)) << why;
  ASSERT_EQ(::stat(dirPath_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SocketDirectory, ALinkOrAFileIsRefused) {
  std::string why;
  // The target is a directory this user owns, so the link itself is the one reason to refuse it.
  ASSERT_EQ(::symlink(dir_.Path().c_str(), dirPath_.c_str()), 0);
  EXPECT_FALSE(dunit::SecureSocketDirectory(dirPath_, true, &why));
  EXPECT_NE(why.find("link"), std::string::npos);
  ::unlink(dirPath_.c_str());
  std::fclose(std::fopen(dirPath_.c_str(), "w"));
  EXPECT_FALSE(dunit::SecureSocketDirectory(dirPath_, true, &why));
}

TEST_F(SocketDirectory, OneOwnedByAnotherUserIsRefused) {
  if (!CanActAsAnotherUser()) GTEST_SKIP() << "needs root to give a directory away";
  // Type and mode are already right, which leaves the owner as the one thing to object to.
  ASSERT_EQ(::mkdir(dirPath_.c_str(), 0700), 0);
  ASSERT_EQ(::chown(dirPath_.c_str(), kOtherUser, kOtherUser), 0);
  std::string why;
  EXPECT_FALSE(dunit::SecureSocketDirectory(dirPath_, true, &why));
  EXPECT_NE(why.find("another user"), std::string::npos);
}

// Restores the two variables the default place reads.
class DefaultPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VELMORA_DUNIT_SOCKET", "XDG_RUNTIME_DIR"}) {
      const char* v = std::getenv(name);
      // An unset variable is kept as nullopt, apart from an empty one, so TearDown can unset it
      // again instead of setting it to nothing.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, v] : saved_)
      v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DefaultPlace, ExplicitSocketThenRuntimeDirectoryThenTmp) {
  ::setenv("VELMORA_DUNIT_SOCKET", "/x/y.sock", 1);
  EXPECT_EQ(dunit::DefaultSocketPlace().path, "/x/y.sock");
  // An explicit path returns early with no directory set, as the user chose the place.
  EXPECT_EQ(dunit::DefaultSocketPlace().directory, "");
  ::unsetenv("VELMORA_DUNIT_SOCKET");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
  // The directory need not exist: the place is only put together as text.
  EXPECT_EQ(dunit::DefaultSocketPlace().path, "/run/user/7/velmora/dunit.sock");
  EXPECT_EQ(dunit::DefaultSocketPlace().directory, "/run/user/7/velmora");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(dunit::DefaultSocketPlace().path, "/tmp/velmora-" + std::to_string(::getuid()) + "/dunit.sock");
}

}  // namespace
