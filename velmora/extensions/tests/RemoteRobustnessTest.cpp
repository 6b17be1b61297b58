// Bad input from the larger system: garbage, cut frames, a host that vanishes
// while the program sends, a host of another user. The program keeps running
// as a normal front panel every time.
#include "RemoteFixture.h"

#include <sys/wait.h>

#include <random>

namespace velmora::test {
namespace {

class RemoteRobustness : public RemoteFixture {
 protected:
  // Remote mode has ended quietly; the panel is the user's again and the
  // acquisition goes on.
  void ExpectNormalFrontPanel(CKxOscillographDlg& d) {
    EXPECT_FALSE(d.Flags().remoteMode);
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_TRUE(d.Buffers().exportWaveform.empty());
    d.Flags().dataReady = false;
    EXPECT_TRUE(TickUntilData(*ui_, d));
    EXPECT_EQ(d.Settings().running, 1);
    ASSERT_TRUE(d.Button(kIdChannel2)->Click());
    EXPECT_EQ(d.Settings().channelOn[2], 0);
    EXPECT_TRUE(ui_->MessageBoxes().empty());
  }
  // The program tells the end of the link by 0x498 as well.
  void DeliverEnd(CKxOscillographDlg& d) {
    for (int i = 0; i < 100 && d.Flags().remoteMode; ++i)
      DeliverRemote();
  }
};

TEST_F(RemoteRobustness, RandomBytesEndRemoteModeAndNothingElse) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(TickUntilData(*ui_, d));
    std::mt19937 gen(99);
    std::vector<uint8_t> junk(256);
    for (auto& b : junk) b = static_cast<uint8_t>(gen());
    const ScopeSettings before = d.Settings();
    ASSERT_TRUE(host_->Write(junk));
    EXPECT_TRUE(host_->SeesClose());
    DeliverEnd(d);
    EXPECT_EQ(d.Settings(), before);
    ExpectNormalFrontPanel(d);
  });
}

TEST_F(RemoteRobustness, AFrameCutOffByTheHostIsNoCommand) {
  Run([&](CKxOscillographDlg& d) {
    const double value = 0.0013;
    const auto frame = dunit::EncodeCommand(5, 21, reinterpret_cast<const uint8_t*>(&value), 8);
    ASSERT_TRUE(host_->Write(std::vector<uint8_t>(frame.begin(), frame.end() - 4)));
    host_->CloseUnit();
    DeliverEnd(d);
    EXPECT_FLOAT_EQ(d.Settings().secondsPerDiv, 0.00025f);
    ExpectNormalFrontPanel(d);
  });
}

TEST_F(RemoteRobustness, CommandsSentJustBeforeTheHostQuitsAreAllCarriedOut) {
  Run([&](CKxOscillographDlg& d) {
    // A script's last lines: set a few things, then end the host at once.
    std::vector<uint8_t> bytes;
    auto add = [&](uint32_t code, int32_t n, uint32_t type = dunit::kValueI32) {
      const auto f = dunit::EncodeCommand(type, code, reinterpret_cast<const uint8_t*>(&n), 4);
      bytes.insert(bytes.end(), f.begin(), f.end());
    };
    add(29, 3);  // averages
    add(0, 2);   // channel 2
    add(21, 0, 9);  // a value type the program does not take: dropped alone
    add(3, 1);   // its coupling: AC
    add(24, 1);  // falling edge
    ASSERT_TRUE(host_->Write(bytes));
    host_->CloseUnit();
    // The server has taken all of it and seen the end before the program looks.
    for (int i = 0; i < 2000 && ext_.Remote()->Server().IsConnected(); ++i)
      ::usleep(1000);
    ASSERT_FALSE(ext_.Remote()->Server().IsConnected());
    for (int i = 0; i < 100 && ui_->PendingMessages() > 0; ++i)
      ui_->DeliverPosted();
    EXPECT_EQ(d.Settings().averagesIndex, 3);
    EXPECT_EQ(d.Settings().coupling[2], 1);
    EXPECT_EQ(d.Settings().triggerSlope, 1);
    ExpectNormalFrontPanel(d);
  });
}

TEST_F(RemoteRobustness, AnOversizedFrameIsRefusedBeforeItArrives) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(host_->Write({0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 0, 0}));
    EXPECT_TRUE(host_->SeesClose());
    DeliverEnd(d);
    ExpectNormalFrontPanel(d);
  });
}

TEST_F(RemoteRobustness, AHostThatVanishesMidStreamEndsSendingQuietly) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(TickUntilData(*ui_, d));
    std::vector<float> wave;
    ASSERT_TRUE(NextValues(kRemoteWaveform, &wave));  // the stream runs
    host_->CloseUnit();
    // Ticks go on sending into the closed link until the program notices.
    for (int i = 0; i < 10; ++i) {
      ::usleep(10000);
      ui_->Advance(100);
    }
    DeliverEnd(d);
    ExpectNormalFrontPanel(d);
    // Errors are the user's again: a message box, not a report.
    d.Device().ReportDeviceError(3);
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u);
  });
}

TEST_F(RemoteRobustness, AHostOfAnotherUserIsRefusedAndTheProgramRunsNormally) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a host as another user";
  host_.reset();
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setuid(65534) != 0) ::_exit(3);
    dunit_testing::TestHost other(SocketPath());
    const char c = other.Listening() ? 'y' : 'n';
    [[maybe_unused]] ssize_t w = ::write(ready[1], &c, 1);
    other.Accept(5000);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Run([&](CKxOscillographDlg& d) {
    EXPECT_FALSE(d.Flags().remoteMode);
    EXPECT_TRUE(d.IsWindowVisible());
  });
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

} // namespace
} // namespace velmora::test
