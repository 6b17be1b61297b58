// The driver interface in one process: calls without a module, and the owner
// role served by the test link.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device_server.h"
#include "driver.h"
#include "instant_link.h"
#include "lanx5716/lanx5716.h"
#include "owner_event.h"
#include "peer_process.h"
#include "platform_time.h"

namespace lanx {
namespace {

using Clock = std::chrono::steady_clock;

// Initialised ahead of the tests in this source, so the namespace is in place before any of them
// reaches Driver::Get().
const std::string g_namespace = testing::UseUniqueNamespace("api");

// A zeroed block in the form the interface takes it, as a plain pointer to its bytes.
struct Block {
  DeviceInfoBlock b{};
  void* p() { return b.bytes; }
};

// Polls every 5 ms until the server has the wanted role. The last read after the deadline catches
// a change during the final sleep, and means that even a time-out of 0 checks once.
bool WaitForRole(int role, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (Driver::Get().Server().Role() == role) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Driver::Get().Server().Role() == role;
}

// Runs in a separate process, because whether the library has started is a state of the whole
// process and other tests here start it.
TEST(Interface, BadDeviceNumbersFailWithoutStartingTheLibrary) {
  testing::PeerProcess peer(testing::UniqueNamespace("bad"), "tcp");
  ASSERT_TRUE(peer.Running());
  // 137 is the highest valid number, so 138 is the first one past the end. stopdsp fails even for
  // a valid device, and must do so without starting the library as well.
  for (const char* call : {"ready 138", "ready -1", "ready 1000", "open 138 127.0.0.1 5000",
                           "lock 1000", "getinfo 138", "stopdsp 0"}) {
    EXPECT_EQ(peer.Call(call), "2048") << call;
  }
  EXPECT_EQ(peer.Call("getdata -1"), "2048 0 0");
  // Must be asked before the call on device 137, which is valid and therefore starts the library.
  EXPECT_EQ(peer.Call("started"), "0");
  EXPECT_EQ(peer.Call("ready 137"), "1");
  EXPECT_EQ(peer.Call("started"), "1");
}

// The text and port begin with other values, so the call has to write the zero address, its
// terminator and the port itself. Sixteen bytes hold the longest dotted address, 15 characters and
// the NUL.
TEST(Interface, NeverOpenedDeviceReadsClosedAndZeroAddress) {
  EXPECT_EQ(LanxGetReady_5716(0), LANX_LINK_CLOSED);
  char text[16];
  std::memset(text, 'x', sizeof text);
  uint32_t port = 1234;
  EXPECT_EQ(LanxGetReadyExt_5716(0, text, &port), LANX_LINK_CLOSED);
  EXPECT_STREQ(text, "0.0.0.0");
  EXPECT_EQ(port, 0u);
  // Both output pointers may be null; the link state is still returned.
  EXPECT_EQ(LanxGetReadyExt_5716(5, nullptr, nullptr), LANX_LINK_CLOSED);
}

// Neither argument matters: valid, negative and far too large numbers give the same error.
TEST(Interface, StopDspAlwaysFails) {
  for (auto [a, b] : {std::pair<int, int>{0, 0}, {-1, 5}, {137, 1000}, {1 << 30, -7}}) {
    EXPECT_EQ(LanxStopDSP_5716(a, b), LANX_ERR_FAILED);
  }
}

TEST(Interface, OpenWithoutUsableAddressSendsNothing) {
  struct Case {
    const char* address;
    int port;
  };
  // Covers an empty and a null address, port 0, a host name (names are not looked up), an address
  // of three parts, and a port above 65535.
  for (const Case& c : {Case{"", 5000}, Case{nullptr, 5000}, Case{"127.0.0.1", 0}, Case{"localhost", 5000},
                        Case{"1.2.3", 5000}, Case{"127.0.0.1", 70000}}) {
    EXPECT_EQ(LanxOpen_5716(2, 0, 0, c.address, c.port), LANX_ERR_FAILED) << (c.address ? c.address : "null");
  }
  // Nothing reached an owner: this process never took the role nor signalled it.
  EXPECT_EQ(Driver::Get().Server().Role(), kNotOwner);
  // Opens the same event the driver would use, by the driver's own names, to see whether an owner
  // was ever signalled.
  OwnerEvent event;
  ASSERT_TRUE(event.Open(Driver::Get().Names().eventShm, Driver::Get().Names().eventInitLock));
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(LanxGetReady_5716(2), LANX_LINK_CLOSED);
}

// Uses the real TCP link. The 11 seconds are only an upper bound, far above the 500 ms asked for,
// so that a slow machine does not fail the test.
TEST(Interface, OpenToClosedLoopbackPortFailsWithinItsConnectTimeout) {
  SetDeviceLinkFactory(&MakeTcpDeviceLink);
  const int port = testing::ClosedLoopbackPort();
  const auto start = Clock::now();
  EXPECT_EQ(LanxOpen_5716(4, 0, 500, "127.0.0.1", port), LANX_ERR_FAILED);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(11000));
  EXPECT_EQ(LanxGetReady_5716(4), LANX_LINK_CLOSED);
  // A failed open is not counted, so no close has to follow it.
  EXPECT_EQ(Driver::Get().Device(4)->openCount.load(), 0);
  // The role taken for the open ends with its only session.
  EXPECT_TRUE(WaitForRole(kNotOwner, 5000));
}

TEST(Interface, CallsOnAnUnopenedDeviceFail) {
  Block blk;
  uint8_t buffer[512] = {};
  // A valid buffer of full size rules out the buffer errors, which leaves the missing open as the
  // cause of failure.
  blk.b.SetPointer(blk::kBuffer, buffer);
  blk.b.SetU32(blk::kBufferSize, 512);
  using Call = int (*)(int, int, void*);
  // These calls share one signature, so a loop can cover them. The lock calls and the close take
  // other arguments and follow separately.
  const Call calls[] = {LanxGetData_5716,     LanxPutData_5716,         LanxGetInfo_5716,
                        LanxPutInfo_5716,     LanxStart_5716,           LanxFlag_5716,
                        LanxStop_5716,        LanxBuffer_5716,          LanxRemBuffer_5716,
                        LanxBufferSize_5716,  LanxGetDigInput_5716,     LanxSetDigOutput_5716,
                        LanxSetDigOutEnable_5716, LanxSendCommand_5716, LanxReceiveCommand_5716,
                        LanxProcessCommand_5716, LanxConfigSynhrQuartz_5716, LanxGetSynhrTimeQuartz_5716,
                        LanxConfigUART_5716,  LanxReadUART_5716,        LanxWriteUART_5716,
                        LanxSwitchUART_5716,  LanxReadFromUART_5716,    LanxSetRegistratorMode_5716,
                        LanxResetAM_5716,     LanxReadUT_5716,          LanxAsynchrGate_5716};
  int index = 0;
  for (Call call : calls) {
    // Set again on each turn, since a call may change the size field: a refused ReceiveCommand,
    // for one, sets it to zero.
    blk.b.SetU32(blk::kBufferSize, 512);
    EXPECT_EQ(call(7, 100, blk.p()), LANX_ERR_FAILED) << "call " << index;
    ++index;
  }
  EXPECT_EQ(LanxLockCommands_5716(7), LANX_ERR_FAILED);
  EXPECT_EQ(LanxUnLockCommands_5716(7), LANX_ERR_FAILED);
  EXPECT_EQ(LanxClose_5716(7, 0), LANX_ERR_FAILED);
}

// --- the owner role in this process, served by the test link ---

class OwnerProcess : public ::testing::Test {
 protected:
  // No test outside this fixture opens this device.
  static constexpr int kDev = 10;
  // The factory comes first, since an earlier test may have left the TCP one in place, and the
  // hang must be off for the open to be answered. If the open fails, the test body is skipped but
  // TearDown still runs.
  void SetUp() override {
    SetDeviceLinkFactory(&testing::MakeInstantLink);
    testing::g_instantLinkHangs = false;
    ASSERT_EQ(LanxOpen_5716(kDev, 0, 1000, "127.0.0.1", 6000), 0);
  }
  void TearDown() override {
    // A request held by a hang is answered now, which frees the session.
    testing::g_instantLinkHangs = false;
    testing::g_instantLinkDelayMs = 0;
    // A test may leave the device open several times or not at all, so this closes until the count
    // is zero. The limit of 8 keeps a failing close from looping for ever.
    for (int i = 0; i < 8 && Driver::Get().Device(kDev)->openCount.load() > 0; ++i) LanxClose_5716(kDev, 1000);
    // The next test (in the same process) starts without a role.
    EXPECT_TRUE(WaitForRole(kNotOwner, 5000));
  }
  // Each test gets a new fixture object and so starts with a zeroed block.
  Block blk;
};

// SetUp made the first open, so the count goes 1, 2, 1, 0 and the link closes only at the second
// close. A third close has nothing left to end and fails.
TEST_F(OwnerProcess, OpensAreCountedAndClosedByMatchingCloses) {
  EXPECT_EQ(Driver::Get().Server().Role(), kRoleRunning);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_OPEN);
  char text[16];
  uint32_t port = 0;
  EXPECT_EQ(LanxGetReadyExt_5716(kDev, text, &port), LANX_LINK_OPEN);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(port, 6000u);
  EXPECT_EQ(LanxOpen_5716(kDev, 0, 0, "", 0), 0);  // already open: nothing needed
  EXPECT_EQ(LanxClose_5716(kDev, 0), 0);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_OPEN);
  EXPECT_EQ(LanxClose_5716(kDev, 0), 0);
  EXPECT_EQ(LanxGetReady_5716(kDev), LANX_LINK_CLOSED);
  EXPECT_EQ(LanxClose_5716(kDev, 0), LANX_ERR_FAILED);
  EXPECT_TRUE(WaitForRole(kNotOwner, 5000));
}

// Each round closes the only open, which ends the role, and opens again, so the next round and
// TearDown find the device as SetUp left it. Many rounds give the short moment around the end of
// the role a chance to matter.
TEST_F(OwnerProcess, OpenRightAfterTheRoleHasEndedTakesItAgain) {
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(LanxClose_5716(kDev, 1000), 0);
    // Not a sleeping wait: the open follows the end of the role at once.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Driver::Get().Server().Role() != kNotOwner && Clock::now() < end) std::this_thread::yield();
    ASSERT_EQ(LanxOpen_5716(kDev, 0, 1000, "127.0.0.1", 6000), 0) << i;
  }
}

TEST_F(OwnerProcess, GetDataCopiesTheCachedBlockWithStampsOrTime) {
  EXPECT_EQ(LanxGetData_5716(kDev, 0, nullptr), LANX_ERR_FAILED);
  blk.b.SetU32(blk::kStatus, 77);
  // Taken before the call as the lower bound for the stamp. That bound is checked before the
  // difference, because an unsigned subtraction would wrap if the stamp were earlier.
  const uint64_t before = SystemFileTime();
  ASSERT_EQ(LanxGetData_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(blk.b.U16(blk::kAdcChannelCount), 2);
  EXPECT_EQ(blk.b.U32(blk::kStatus), 0u);
  EXPECT_GE(blk.b.U64(blk::kStamp), before);
  // File time counts in units of 100 ns, so 600000000 of them are 60 seconds.
  EXPECT_LT(blk.b.U64(blk::kStamp) - before, 600000000ull);  // within a minute
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 0u);

  const uint8_t marker[4] = {0x00, 0x0A, 0x1E, 0x1F};
  // With these four bytes in the marker field the call fills in the device's serial word and
  // stamps instead of the current time, so the low stamp word is now zero.
  std::memcpy(blk.b.bytes + blk::kStampMarker, marker, 4);
  ASSERT_EQ(LanxGetData_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 0x12345u);  // the device serial word
  EXPECT_EQ(blk.b.U32(blk::kStamp), 0u);
}

TEST_F(OwnerProcess, RingCallsMapByReferenceAndCheckSizes) {
  ASSERT_EQ(LanxBuffer_5716(kDev, 0, blk.p()), 0);
  auto* view = static_cast<int16_t*>(blk.b.Pointer(blk::kAdcRingView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(blk.b.U32(blk::kAdcRingSize), 1048576u);
  EXPECT_EQ(blk.b.U32(blk::kAdcRingViewSlot), 0u);
  // The ring holds 1048576 samples of 16 bits, so this is the last one; a mapping that is too
  // short would fault here.
  view[1048575] = 1234;  // the whole ring is mapped
  // A second Buffer call only adds a reference. It takes two RemBuffer calls to drop the mapping,
  // and after the second one the view pointer must not be used.
  ASSERT_EQ(LanxBuffer_5716(kDev, 0, blk.p()), 0);
  ClientDevice& dev = *Driver::Get().Device(kDev);
  EXPECT_EQ(dev.adcRing.References(), 2);
  EXPECT_EQ(LanxRemBuffer_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(dev.adcRing.References(), 1);
  EXPECT_EQ(LanxRemBuffer_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(dev.adcRing.View(), nullptr);

  blk.b.SetU16(blk::kDirection, 0);
  // The smallest size for direction 0 is 64512, so this is one too few.
  blk.b.SetU32(blk::kAdcRingSize, 64511);
  EXPECT_EQ(LanxBufferSize_5716(kDev, 0, blk.p()), LANX_ERR_OUT_OF_RANGE);
  blk.b.SetU32(blk::kAdcRingSize, 64512);
  EXPECT_EQ(LanxBufferSize_5716(kDev, 0, blk.p()), 0);
  blk.b.SetU16(blk::kDirection, 1);
  // The wanted size goes into the ADC size field for either direction; direction 1 applies it to
  // the DAC ring, as the data read back below shows. That ring may be as small as 2048.
  blk.b.SetU32(blk::kAdcRingSize, 2048);
  EXPECT_EQ(LanxBufferSize_5716(kDev, 0, blk.p()), 0);
  Block data;
  ASSERT_EQ(LanxGetData_5716(kDev, 0, data.p()), 0);
  EXPECT_EQ(data.b.U32(blk::kDacRingSize), 2048u);
  blk.b.SetU32(blk::kAdcRingSize, 1048577);
  EXPECT_EQ(LanxBufferSize_5716(kDev, 0, blk.p()), LANX_ERR_OUT_OF_RANGE);
}

TEST_F(OwnerProcess, StartNeedsAStoppedStreamWithActiveChannels) {
  // Fills the block with the owner's values, so that the later PutInfo differs from them only in
  // the mask.
  ASSERT_EQ(LanxGetData_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(LanxStart_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(blk.b.U16(blk::kAdcRunning), 1);  // the completion copied the owner's block
  EXPECT_EQ(LanxStart_5716(kDev, 0, blk.p()), LANX_ERR_ALREADY_RUNNING);
  // LanxFlag_5716 is refused on a running stream just as a second start is.
  EXPECT_EQ(LanxFlag_5716(kDev, 0, blk.p()), LANX_ERR_ALREADY_RUNNING);
  EXPECT_EQ(LanxStop_5716(kDev, 0, blk.p()), 0);
  blk.b.SetU32(blk::kAdcChannelMask, 0);
  ASSERT_EQ(LanxPutInfo_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(blk.b.U16(blk::kAdcActiveCount), 0);
  // The stream is stopped by now: a start without active channels is refused with the same code as
  // one on a running stream.
  EXPECT_EQ(LanxStart_5716(kDev, 0, blk.p()), LANX_ERR_ALREADY_RUNNING);
}

TEST_F(OwnerProcess, PutInfoAndPutDataGoThroughTheOwnersChecks) {
  ASSERT_EQ(LanxGetData_5716(kDev, 0, blk.p()), 0);
  // Two channels allow masks up to 0x3. The block is read again afterwards, so the refused mask
  // does not travel on with the PutData.
  blk.b.SetU32(blk::kAdcChannelMask, 0x4);  // two channels: too wide
  EXPECT_EQ(LanxPutInfo_5716(kDev, 0, blk.p()), LANX_ERR_OUT_OF_RANGE);
  ASSERT_EQ(LanxGetData_5716(kDev, 0, blk.p()), 0);
  uint8_t local[512];
  blk.b.SetPointer(blk::kBuffer, local);
  blk.b.SetU16(blk::kAdcWordsPerPacket, 100);
  blk.b.SetU16(blk::kAdcPacketsPerRead, 3);
  ASSERT_EQ(LanxPutData_5716(kDev, 0, blk.p()), 0);
  // The owner keeps its 240 words and takes the 3 packets, which makes 720 words per read.
  EXPECT_EQ(blk.b.U16(blk::kAdcWordsPerPacket), 240);
  EXPECT_EQ(blk.b.U32(blk::kAdcWordsPerRead), 720u);
  // A caller that goes on using the same block has to set its buffer address again.
  EXPECT_EQ(blk.b.Pointer(blk::kBuffer), nullptr);  // the owner's copy has no buffer
}

TEST_F(OwnerProcess, CommandBuffersRepliesAndTheQueue) {
  uint8_t command[512];
  for (int i = 0; i < 512; ++i) command[i] = static_cast<uint8_t>(i * 7);
  // A missing buffer is a general failure, while one that is too small has its own code.
  EXPECT_EQ(LanxSendCommand_5716(kDev, 0, blk.p()), LANX_ERR_FAILED);  // no buffer
  blk.b.SetPointer(blk::kBuffer, command);
  blk.b.SetU32(blk::kBufferSize, 100);
  EXPECT_EQ(LanxSendCommand_5716(kDev, 0, blk.p()), LANX_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(LanxReceiveCommand_5716(kDev, 0, blk.p()), LANX_ERR_BUFFER_TOO_SMALL);
  // The refused receive has cleared the size, so it must be set again before the next call.
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 0u);

  blk.b.SetU32(blk::kBufferSize, 4096);
  ASSERT_EQ(LanxSendCommand_5716(kDev, 0, blk.p()), 0);
  // A larger buffer size is accepted, and the call sets the field to the 512 bytes of a command.
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 512u);
  uint8_t reply[512] = {};
  blk.b.SetPointer(blk::kBuffer, reply);
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {  // the echo arrives as NOTE_REPLY after the completion
    {
      // The loop thread fills this queue, so it is read under its lock. The inner scope gives the
      // lock back before the sleep, or the reply could not be queued meanwhile.
      std::lock_guard<std::mutex> lock(Driver::Get().Device(kDev)->queueLock);
      if (!Driver::Get().Device(kDev)->replyQueue.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(LanxReceiveCommand_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(std::memcmp(reply, command, 512), 0);
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 512u);

  // A reply waiting in the queue is dropped by the next submitted request.
  blk.b.SetPointer(blk::kBuffer, command);
  blk.b.SetU32(blk::kBufferSize, 512);
  ASSERT_EQ(LanxSendCommand_5716(kDev, 0, blk.p()), 0);
  // A block of its own, so that the completed GetInfo does not overwrite the buffer address and
  // size in the other one.
  Block info;
  ASSERT_EQ(LanxGetInfo_5716(kDev, 0, info.p()), 0);
  ClientDevice& dev = *Driver::Get().Device(kDev);
  {
    std::lock_guard<std::mutex> lock(dev.queueLock);
    dev.replyQueue.clear();  // an echo that raced past the GetInfo
  }
  blk.b.SetPointer(blk::kBuffer, reply);
  blk.b.SetU32(blk::kBufferSize, 512);
  // With the queue empty the call waits and then times out, which proves that the earlier reply is
  // gone.
  EXPECT_EQ(LanxReceiveCommand_5716(kDev, 100, blk.p()), LANX_ERR_TIMEOUT);

  // ProcessCommand: the reply replaces the command in place.
  uint8_t inout[4096];
  std::memcpy(inout, command, 512);
  blk.b.SetPointer(blk::kBuffer, inout);
  // One byte short of a whole command. The test link echoes what it gets, so after the accepted
  // call the buffer must again hold the command.
  blk.b.SetU32(blk::kBufferSize, 511);
  EXPECT_EQ(LanxProcessCommand_5716(kDev, 0, blk.p()), LANX_ERR_BUFFER_TOO_SMALL);
  blk.b.SetU32(blk::kBufferSize, 4096);
  EXPECT_EQ(LanxProcessCommand_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 512u);
  EXPECT_EQ(std::memcmp(inout, command, 512), 0);
}

// The lock counts for its holder: two locks need two unlocks. An unlock without a lock, before or
// after, gives LANX_ERR_LOCKED.
TEST_F(OwnerProcess, CommandLockCountsAndRefusesAStrayUnlock) {
  EXPECT_EQ(LanxUnLockCommands_5716(kDev), LANX_ERR_LOCKED);
  EXPECT_EQ(LanxLockCommands_5716(kDev), 0);
  EXPECT_EQ(LanxLockCommands_5716(kDev), 0);
  EXPECT_EQ(LanxGetInfo_5716(kDev, 0, blk.p()), 0);  // the holder is served
  EXPECT_EQ(LanxUnLockCommands_5716(kDev), 0);
  EXPECT_EQ(LanxUnLockCommands_5716(kDev), 0);
  EXPECT_EQ(LanxUnLockCommands_5716(kDev), LANX_ERR_LOCKED);
}

TEST_F(OwnerProcess, DigitalInputsAndOutputsLandInBothBlocks) {
  ASSERT_EQ(LanxGetDigInput_5716(kDev, 0, blk.p()), 0);
  // The value the test link reports for its inputs.
  EXPECT_EQ(blk.b.U32(blk::kDigitalInputs), 0x5A5Au);
  blk.b.SetU32(blk::kDigitalOutputs, 0x33);
  ASSERT_EQ(LanxSetDigOutput_5716(kDev, 0, blk.p()), 0);
  blk.b.SetU32(blk::kOutputEnable, 0x0F);
  ASSERT_EQ(LanxSetDigOutEnable_5716(kDev, 0, blk.p()), 0);
  // Read into a fresh block, so the values must come from the owner's block and cannot be left
  // over from the caller's.
  Block data;
  ASSERT_EQ(LanxGetData_5716(kDev, 0, data.p()), 0);
  EXPECT_EQ(data.b.U32(blk::kDigitalOutputs), 0x33u);
  EXPECT_EQ(data.b.U32(blk::kOutputEnable), 0x0Fu);
}

TEST_F(OwnerProcess, AuxiliaryCommandsMoveParametersAndResults) {
  // Mode 3 is refused; mode 2 with a zero second parameter is accepted.
  blk.b.SetU16(blk::kAuxMode, 3);
  EXPECT_EQ(LanxConfigSynhrQuartz_5716(kDev, 0, blk.p()), LANX_ERR_FAILED);
  blk.b.SetU16(blk::kAuxMode, 2);
  blk.b.SetU16(blk::kAuxParamB, 0);
  EXPECT_EQ(LanxConfigSynhrQuartz_5716(kDev, 0, blk.p()), 0);
  uint8_t buffer[1024];
  // Cleared so that the first byte past the copied data can be checked for being untouched.
  std::memset(buffer, 0, sizeof buffer);
  blk.b.SetPointer(blk::kBuffer, buffer);
  blk.b.SetU32(blk::kBufferSize, 1000);
  ASSERT_EQ(LanxReadUART_5716(kDev, 0, blk.p()), 0);  // the test link reports 600 bytes
  // The caller offers 1000 bytes and the link reports 600, yet at most 504 are passed on: byte 503
  // is the last one written.
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 504u);
  EXPECT_EQ(buffer[503], 0xAB);
  EXPECT_EQ(buffer[504], 0);
  // The read has lowered the size to 504, so it is raised again to show that the write is limited
  // as well.
  blk.b.SetU32(blk::kBufferSize, 1000);
  ASSERT_EQ(LanxWriteUART_5716(kDev, 0, blk.p()), 0);
  EXPECT_EQ(blk.b.U32(blk::kBufferSize), 504u);  // the echoed count
  EXPECT_EQ(LanxSwitchUART_5716(kDev, 0, nullptr), LANX_ERR_FAILED);
}

TEST_F(OwnerProcess, LateAnswerNeverWritesIntoTheMemoryOfACallThatTimedOut) {
  // Well past the 1100 ms the call waits, its time-out of 100 plus a second, so the answer has to
  // come after the call returned.
  testing::g_instantLinkDelayMs = 2500;
  auto block = std::make_unique<Block>();
  // A pattern over the whole block makes any late write visible, whichever field it hits.
  std::memset(block->b.bytes, 0xEE, kBlockSize);
  EXPECT_EQ(LanxGetInfo_5716(kDev, 100, block->p()), LANX_ERR_TIMEOUT);
  // The answer arrives well after the call gave up; it still counts
  // as a completion (nothing else completed meanwhile) but the block stays.
  ClientDevice& dev = *Driver::Get().Device(kDev);
  const uint32_t counter = dev.completionCounter.load();
  // Waits up to 6 seconds for the late answer to be counted; without that the check of the block
  // could run before the answer had a chance to write.
  for (int i = 0; i < 600 && dev.completionCounter.load() == counter; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(dev.completionCounter.load(), counter);
  for (size_t i = 0; i < kBlockSize; ++i) ASSERT_EQ(block->b.bytes[i], 0xEE) << i;
  testing::g_instantLinkDelayMs = 0;
  // The same block does get filled by a call that is still waiting.
  EXPECT_EQ(LanxGetInfo_5716(kDev, 0, block->p()), 0);
  EXPECT_EQ(block->b.U16(blk::kAdcChannelCount), 2);
}

// Holds the loop thread inside the broadcast of a device's NOTE_INFO until
// released (bounded), so a call can be handed over while an answer is on its way.
std::atomic<bool> g_holdInfo{false}, g_held{false}, g_release{false};
// Only a NOTE_INFO while holding is on stops the loop thread; other broadcasts pass at once. The
// hold ends by itself after 500 * 10 ms = 5 seconds, so a failed test cannot block the loop for
// good.
void HoldInfoBroadcast(const Message& m) {
  if (!g_holdInfo.load() || m.Type() != NOTE_INFO) return;
  g_held = true;
  for (int i = 0; i < 500 && !g_release.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST_F(OwnerProcess, LateAnswerOfAnotherTypeDoesNotCompleteTheNextCall) {
  // The call gives up after about 1100 ms and the answer comes at about 1500 ms. The time between
  // is used to install the observer that catches it.
  testing::g_instantLinkDelayMs = 1500;
  EXPECT_EQ(LanxGetInfo_5716(kDev, 100, blk.p()), LANX_ERR_TIMEOUT);
  // The late get-info answer reaches the loop just as the next call is
  // handed over: it must not be taken for that call's answer.
  testing::g_instantLinkDelayMs = 0;
  // Set before the observer is installed, so the first NOTE_INFO it sees is already held.
  g_holdInfo = true;
  SetBroadcastObserver(&HoldInfoBroadcast);
  for (int i = 0; i < 300 && !g_held.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Must come before the thread is created: a fatal check between its start and the join would
  // destroy a running thread, which ends the program.
  ASSERT_TRUE(g_held.load());
  std::atomic<int> result{-1};
  // The call blocks until the loop completes it, and the loop is held until this test releases it,
  // so the call needs its own thread.
  std::thread next([&] {
    Block out;
    out.b.SetU32(blk::kDigitalOutputs, 0x1234);
    result = LanxSetDigOutput_5716(kDev, 2000, out.p());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // handed over, the loop still held
  // Holding is switched off before the release, so the NOTE_INFO of the GetInfo below is not held.
  g_holdInfo = false;
  g_release = true;
  next.join();
  SetBroadcastObserver(nullptr);
  EXPECT_EQ(result.load(), 0);
  // Reads the outputs back from the module, since a result of 0 alone would not show that the
  // request was carried out.
  ASSERT_EQ(LanxGetInfo_5716(kDev, 2000, blk.p()), 0);
  EXPECT_EQ(blk.b.U32(blk::kDigitalOutputs), 0x1234u);  // the module got the outputs
}

TEST_F(OwnerProcess, UnansweredRequestTimesOutAfterItsTimeoutPlusASecond) {
  testing::g_instantLinkHangs = true;
  const auto start = Clock::now();
  EXPECT_EQ(LanxGetInfo_5716(kDev, 200, blk.p()), LANX_ERR_TIMEOUT);
  const auto took = Clock::now() - start;
  // The call should take 200 + 1000 ms; 50 ms are left for the coarseness of timers. TearDown ends
  // the hang, so the open request is answered before the closes.
  EXPECT_GE(took, std::chrono::milliseconds(1150));
  EXPECT_EQ(LanxLockCommands_5716(kDev + 1), LANX_ERR_FAILED);  // other devices unaffected
}

}  // namespace
}  // namespace lanx
