// The call contract of the module functions against the simulated module:
// presence, serials, openings, ring set-up, the parameter record and injected faults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RecordBytes.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"

using namespace kxtest;

namespace {

constexpr int kType = 13;
constexpr int32_t kRing = 0x100000;

class DeviceAccessTest : public ::testing::Test {
 protected:
  // The simulated module keeps its configuration between tests, so each one ends by configuring it
  // afresh, which also closes whatever the test left open.
  void TearDown() override { ASSERT_EQ(KxSimConfigure(""), 0); }

  void Configure(const std::string& text) {
    ASSERT_EQ(KxSimConfigure(text.c_str()), 0) << KxSimLastConfigError();
  }

  // The program's OpenDevice sequence.
  void OpenLikeProgram(int n) {
    // The result is not checked here; an absent device shows up at the exclusive opening that
    // follows. A failed assertion in this helper only leaves the helper, and the calling test goes
    // on with its next line.
    KxOpen(kType, n);
    ASSERT_EQ(KxExclusive2Open(kType, n), 0);
    ASSERT_EQ(KxSetBufferSizeADC(kType, n, kRing), 0);
    ASSERT_EQ(KxGetBufferADC(kType, n, &ring, &ringSize), 0);
    ASSERT_EQ(KxGetData(kType, n, record.data()), 0);
    int32_t p = -1;
    ASSERT_EQ(KxGetPointerADC(kType, n, &p), 0);
    EXPECT_EQ(p, 0);
  }

  std::vector<int> Answering() {
    std::vector<int> found;
    for (int n = 0; n < 30; ++n) {
      // Each number that answers is closed again at once, so the probe itself leaves no device
      // open.
      if (KxOpen(kType, n) == 0) {
        found.push_back(n);
        EXPECT_EQ(KxClose(kType, n), 0);
      }
    }
    return found;
  }

  int16_t* ring = nullptr;
  int32_t ringSize = 0;
  Record record{};
};

TEST_F(DeviceAccessTest, PresenceFollowsConfiguration) {
  struct Case {
    const char* text;
    std::vector<int> numbers;
  } cases[] = {
      {"", {0}},
      {"devices=3,7", {3, 7}},
      {"devices=12", {12}},
      {"devices=", {}},
      {"devices= 29 , 0,29", {0, 29}},
  };
  for (const Case& c : cases) {
    // Answering counts upwards, so the numbers come out ascending whatever their order in the
    // text; blanks are ignored and the repeated 29 counts once.
    Configure(c.text);
    EXPECT_EQ(Answering(), c.numbers) << c.text;
  }
}

TEST_F(DeviceAccessTest, SerialsDefaultAndConfigured) {
  Configure("devices=3,7;serial.7=123456");
  uint32_t serial = 0;
  ASSERT_EQ(KxOpen(kType, 3), 0);
  ASSERT_EQ(KxGetSerialNumberDSP(kType, 3, &serial), 0);
  // Without an entry of its own a device reports 1000 plus its number, here 1003.
  EXPECT_EQ(serial, 1003u);
  ASSERT_EQ(KxOpen(kType, 7), 0);
  ASSERT_EQ(KxGetSerialNumberDSP(kType, 7, &serial), 0);
  EXPECT_EQ(serial, 123456u);
  EXPECT_NE(KxGetSerialNumberDSP(kType, 7, nullptr), 0);
  // Only an opened device tells its serial.
  ASSERT_EQ(KxClose(kType, 7), 0);
  EXPECT_NE(KxGetSerialNumberDSP(kType, 7, &serial), 0);
}

TEST_F(DeviceAccessTest, AbsentDeviceOrWrongTypeFailsEverywhere) {
  Configure("devices=3");
  uint32_t serial;
  int16_t* r = nullptr;
  int32_t n = 0;
  for (int type : {13, 12}) {
    // Type 13 is tried with number 4, which is absent, and type 12 with number 3, which is
    // present, so the second round fails on the type alone.
    int number = type == 13 ? 4 : 3;
    EXPECT_NE(KxOpen(type, number), 0);
    EXPECT_NE(KxClose(type, number), 0);
    EXPECT_NE(KxGetSerialNumberDSP(type, number, &serial), 0);
    EXPECT_NE(KxExclusive2Open(type, number), 0);
    EXPECT_NE(KxExclusive2Close(type, number), 0);
    EXPECT_NE(KxSetBufferSizeADC(type, number, kRing), 0);
    EXPECT_NE(KxGetBufferADC(type, number, &r, &n), 0);
    EXPECT_NE(KxRemBufferADC(type, number, &r), 0);
    EXPECT_NE(KxGetData(type, number, record.data()), 0);
    EXPECT_NE(KxPutInfo(type, number, record.data()), 0);
    EXPECT_NE(KxGetInfo(type, number, record.data()), 0);
    EXPECT_NE(KxGetPointerADC(type, number, &n), 0);
    EXPECT_NE(KxStartADC(type, number), 0);
    EXPECT_NE(KxStopADC(type, number), 0);
  }
  EXPECT_EQ(KxSimDeviceState(4), 0);
}

TEST_F(DeviceAccessTest, ExclusiveOpeningIsExclusive) {
  Configure("devices=3");
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT);
  EXPECT_NE(KxExclusive2Close(kType, 3), 0) << "nothing to release yet";
  ASSERT_EQ(KxOpen(kType, 3), 0);
  ASSERT_EQ(KxExclusive2Open(kType, 3), 0);
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT | KXSIM_STATE_OPEN | KXSIM_STATE_EXCLUSIVE);
  EXPECT_NE(KxExclusive2Open(kType, 3), 0);
  EXPECT_EQ(KxOpen(kType, 3), 0) << "probing an owned device still answers";
  // Giving up ownership also closes the device: the open bit goes too, yet a new exclusive opening
  // succeeds without another KxOpen.
  ASSERT_EQ(KxExclusive2Close(kType, 3), 0);
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT);
  EXPECT_EQ(KxExclusive2Open(kType, 3), 0);
}

TEST_F(DeviceAccessTest, RingSetUpAndRelease) {
  Configure("devices=3");
  ASSERT_EQ(KxOpen(kType, 3), 0);
  ASSERT_EQ(KxExclusive2Open(kType, 3), 0);
  EXPECT_NE(KxGetBufferADC(kType, 3, &ring, &ringSize), 0) << "no ring before its size is set";
  EXPECT_NE(KxStartADC(kType, 3), 0) << "nowhere to write";
  // The size has to be right to the sample: two short of the ring length is refused just as twice
  // its length is.
  for (int32_t bad : {0, -1, 4096, kRing - 2, kRing * 2}) {
    EXPECT_NE(KxSetBufferSizeADC(kType, 3, bad), 0) << bad;
  }
  ASSERT_EQ(KxSetBufferSizeADC(kType, 3, kRing), 0);
  ASSERT_EQ(KxGetBufferADC(kType, 3, &ring, &ringSize), 0);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ringSize, kRing);
  ring[kRing - 1] = 5;  // the whole length is ours to read
  EXPECT_TRUE(KxSimDeviceState(3) & KXSIM_STATE_BUFFER);

  // Release takes the exact start of the ring, so a pointer two samples in is refused and the ring
  // stays. On success the caller's pointer is set to null.
  int16_t* other = ring + 2;
  EXPECT_NE(KxRemBufferADC(kType, 3, &other), 0) << "not the device's ring";
  EXPECT_NE(KxRemBufferADC(kType, 3, nullptr), 0);
  ASSERT_EQ(KxRemBufferADC(kType, 3, &ring), 0);
  EXPECT_EQ(ring, nullptr);
  EXPECT_FALSE(KxSimDeviceState(3) & KXSIM_STATE_BUFFER);
  int32_t p;
  EXPECT_NE(KxGetPointerADC(kType, 3, &p), 0);
}

TEST_F(DeviceAccessTest, DefaultRecordHoldsSensibleFields) {
  Configure("devices=2");
  OpenLikeProgram(2);
  EXPECT_GT(F32(record, kRange1), 0.0f);
  EXPECT_GT(F32(record, kRange2), 0.0f);
  EXPECT_EQ(U16(record, kCoupling1), 0);
  EXPECT_EQ(U16(record, kSource), 1);
  EXPECT_LE(U16(record, kAcqMode), 2);
  float window = F32(record, kWindow);
  int packets = I32(record, kPackets);
  int valid = U16(record, kValid);
  EXPECT_GT(window, 0.0f);
  EXPECT_GE(packets, 1);
  EXPECT_LE(packets, 64);
  EXPECT_GE(valid, 1);
  EXPECT_LE(valid, 126);
  // Points per frame over the window is the sample rate, capped at 100 MS/s; the slack covers the
  // single-precision window.
  EXPECT_LE(packets * valid / window, 100e6 * 1.0001);
  Record info{};
  ASSERT_EQ(KxGetInfo(kType, 2, info.data()), 0);
  EXPECT_EQ(info, record);
}

// Window requested → what the module must report back.
struct GeometryCase {
  float window;
  int packets;
  int valid;
  float used;
};

TEST_F(DeviceAccessTest, WindowChoosesLongestRecordWithinRate) {
  const GeometryCase cases[] = {
      {2.875e-3f, 64, 126, 2.875e-3f},  // 0.25 ms/div: full record
      {80.64e-6f, 64, 126, 80.64e-6f},  // exactly 100 MS/s with the full record
      {11.5e-6f, 10, 115, 11.5e-6f},    // 1150 samples fit exactly as 10 × 115
      {5e-6f, 4, 125, 5e-6f},           // 500 = 4 × 125
      {1.15e-6f, 1, 115, 1.15e-6f},     // 100 ns/div
      {1.15e-7f, 1, 11, 1.15e-7f},      // 10 ns/div
      {1e-9f, 1, 2, 2e-8f},             // too short: two samples at the top rate
      {11.5f, 64, 126, 11.5f},          // roll mode keeps the full record
  };
  Configure("devices=1");
  OpenLikeProgram(1);
  // When several splits give the same length, the one with the fewest packets is expected: 500
  // samples come back as 4 × 125, not 5 × 100. Each case starts from the record read at opening,
  // so none inherits the window of the one before.
  for (const GeometryCase& c : cases) {
    Record r = record;
    SetF32(r, kWindow, c.window);
    ASSERT_EQ(KxPutInfo(kType, 1, r.data()), 0);
    Record info{};
    ASSERT_EQ(KxGetInfo(kType, 1, info.data()), 0);
    EXPECT_EQ(I32(info, kPackets), c.packets) << c.window;
    EXPECT_EQ(U16(info, kValid), c.valid) << c.window;
    EXPECT_FLOAT_EQ(F32(info, kWindow), c.used) << c.window;
    double rate = I32(info, kPackets) * U16(info, kValid) / static_cast<double>(F32(info, kWindow));
    EXPECT_LE(rate, 100e6 * (1 + 1e-6)) << c.window;
  }
}

TEST_F(DeviceAccessTest, UnlistedBytesAreKept) {
  Configure("devices=1");
  OpenLikeProgram(1);
  Record r = record;
  // The fill runs before the two fields are set, so it cannot overwrite them. Multiplying by 7
  // gives neighbouring bytes different values, which would expose shifted or dropped bytes.
  for (size_t i = 0x200; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i * 7);
  SetU16(r, kAcqMode, 1);
  SetU16(r, kAverages, 16);
  ASSERT_EQ(KxPutInfo(kType, 1, r.data()), 0);
  Record info{};
  ASSERT_EQ(KxGetInfo(kType, 1, info.data()), 0);
  EXPECT_EQ(info, r);
  Record data{};
  ASSERT_EQ(KxGetData(kType, 1, data.data()), 0);
  EXPECT_EQ(data, r);
}

TEST_F(DeviceAccessTest, RecordTheModuleCannotTakeIsRefused) {
  Configure("devices=1");
  OpenLikeProgram(1);
  struct Bad {
    size_t offset;
    int kind;  // 0 f32, 1 u16
    double value;
  } bad[] = {
      {kRange1, 0, 0.0},   {kRange2, 0, -1.0},  {kRange1, 0, 1e-9}, {kRange2, 0, 1e5},  {kRange1, 0, NAN},  {kWindow, 0, 0.0},
      {kWindow, 0, -1e-3}, {kWindow, 0, INFINITY}, {kDelay, 0, NAN}, {kCoupling1, 1, 2},
      {kCoupling2, 1, 7},  {kSource, 1, 0},     {kSource, 1, 3},    {kSlope, 1, 2},
      {kTrigMode, 1, 2},   {kAcqMode, 1, 3},
  };
  // Every round spoils one field of a good record, so a refusal can be pinned on that field, and
  // the read-back must still equal the record from the opening.
  for (const Bad& b : bad) {
    Record r = record;
    if (b.kind == 0) SetF32(r, b.offset, static_cast<float>(b.value));
    else SetU16(r, b.offset, static_cast<uint16_t>(b.value));
    EXPECT_NE(KxPutInfo(kType, 1, r.data()), 0) << std::hex << b.offset;
    Record info{};
    ASSERT_EQ(KxGetInfo(kType, 1, info.data()), 0);
    EXPECT_EQ(info, record) << "a refused record changes nothing";
  }
  // Averages are clamped to what the module can average rather than refused.
  Record r = record;
  // Zero is raised to 1 and 1000 lowered to 64. The record is read back into r each time, so the
  // second step starts from the clamped one.
  SetU16(r, kAverages, 0);
  ASSERT_EQ(KxPutInfo(kType, 1, r.data()), 0);
  ASSERT_EQ(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_EQ(U16(r, kAverages), 1);
  SetU16(r, kAverages, 1000);
  ASSERT_EQ(KxPutInfo(kType, 1, r.data()), 0);
  ASSERT_EQ(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_EQ(U16(r, kAverages), 64);
}

TEST_F(DeviceAccessTest, FaultFromTheNthCallOn) {
  // OpenLikeProgram makes no KxGetInfo call, so the count starts with the calls below: two
  // succeed, and the third and later ones fail.
  Configure("devices=1;fail=KxGetInfo@3");
  OpenLikeProgram(1);
  Record r{};
  EXPECT_EQ(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_EQ(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_NE(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_NE(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_EQ(KxGetData(kType, 1, r.data()), 0) << "other functions are unaffected";
  // A new configuration counts from zero again.
  Configure("devices=1;fail=KxGetInfo@2");
  OpenLikeProgram(1);
  EXPECT_EQ(KxGetInfo(kType, 1, r.data()), 0);
  EXPECT_NE(KxGetInfo(kType, 1, r.data()), 0);
}

TEST_F(DeviceAccessTest, FaultsOnOneDeviceAndSeveralFunctions) {
  // Entries may be parted by newlines as well as semicolons, and repeated fail entries add up. The
  // part after the colon limits a fault to one device, which then has its own count.
  Configure("devices=3,7\nfail=KxOpen@2:7\nfail = KxStartADC@1");
  EXPECT_EQ(KxOpen(kType, 7), 0);
  EXPECT_EQ(KxOpen(kType, 3), 0);
  EXPECT_EQ(KxOpen(kType, 3), 0) << "calls on device 3 do not count for device 7";
  EXPECT_NE(KxOpen(kType, 7), 0);
  EXPECT_EQ(KxOpen(kType, 3), 0);
  OpenLikeProgram(3);
  EXPECT_NE(KxStartADC(kType, 3), 0);
  EXPECT_FALSE(KxSimDeviceState(3) & KXSIM_STATE_RUNNING);
}

TEST_F(DeviceAccessTest, FailedCallHasNoEffect) {
  Configure("devices=3;fail=KxExclusive2Open@1;fail=KxRemBufferADC@1");
  ASSERT_EQ(KxOpen(kType, 3), 0);
  EXPECT_NE(KxExclusive2Open(kType, 3), 0);
  EXPECT_FALSE(KxSimDeviceState(3) & KXSIM_STATE_EXCLUSIVE);
  // Plain opening is enough for the ring calls, so they still work after the refused exclusive
  // opening.
  ASSERT_EQ(KxSetBufferSizeADC(kType, 3, kRing), 0);
  ASSERT_EQ(KxGetBufferADC(kType, 3, &ring, &ringSize), 0);
  EXPECT_NE(KxRemBufferADC(kType, 3, &ring), 0);
  EXPECT_NE(ring, nullptr);
  EXPECT_TRUE(KxSimDeviceState(3) & KXSIM_STATE_BUFFER);
}

TEST_F(DeviceAccessTest, MalformedConfigurationChangesNothing) {
  Configure("devices=3;serial.3=55");
  OpenLikeProgram(3);
  // The valid devices entry comes before the unknown key, so device 4 staying absent shows that
  // nothing is applied until the whole text has been accepted.
  EXPECT_NE(KxSimConfigure("devices=4;bogus=1"), 0);
  EXPECT_NE(std::string(KxSimLastConfigError()), "");
  EXPECT_NE(KxSimConfigure(nullptr), 0);
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT | KXSIM_STATE_OPEN |
                                     KXSIM_STATE_EXCLUSIVE | KXSIM_STATE_BUFFER);
  EXPECT_EQ(KxSimDeviceState(4), 0);
  uint32_t serial = 0;
  ASSERT_EQ(KxGetSerialNumberDSP(kType, 3, &serial), 0);
  EXPECT_EQ(serial, 55u);
  // A write through the old pointer would touch freed memory if the refused text had dropped the
  // ring.
  ring[0] = 1;  // the ring is still ours
}

TEST_F(DeviceAccessTest, ConfigureClosesEverything) {
  Configure("devices=3");
  OpenLikeProgram(3);
  ASSERT_EQ(KxStartADC(kType, 3), 0);
  EXPECT_TRUE(KxSimDeviceState(3) & KXSIM_STATE_RUNNING);
  Configure("devices=3");
  // The ring went with the rest, so the fixture's ring pointer must not be used from here on.
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT);
  EXPECT_NE(KxGetData(kType, 3, record.data()), 0);
}

TEST_F(DeviceAccessTest, ProgramShutdownLeavesNothingOpen) {
  Configure("devices=3");
  OpenLikeProgram(3);
  // Stopping a device that has not been started counts as success, so the program can stop before
  // its first start.
  ASSERT_EQ(KxStopADC(kType, 3), 0);
  ASSERT_EQ(KxStartADC(kType, 3), 0);
  ASSERT_EQ(KxStopADC(kType, 3), 0);
  EXPECT_FALSE(KxSimDeviceState(3) & KXSIM_STATE_RUNNING);
  // The device is left running here: the ring release below has to work without a stop first.
  ASSERT_EQ(KxStartADC(kType, 3), 0);
  // The program's CloseDevice: release the ring, give up ownership.
  ASSERT_EQ(KxRemBufferADC(kType, 3, &ring), 0);
  ASSERT_EQ(KxExclusive2Close(kType, 3), 0);
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT);
}

TEST_F(DeviceAccessTest, CloseStopsProduction) {
  Configure("devices=3");
  OpenLikeProgram(3);
  ASSERT_EQ(KxStartADC(kType, 3), 0);
  ASSERT_EQ(KxClose(kType, 3), 0);
  // KxClose ends both the run and the ownership but keeps the ring, which has a release call of
  // its own.
  EXPECT_EQ(KxSimDeviceState(3), KXSIM_STATE_PRESENT | KXSIM_STATE_BUFFER);
  EXPECT_NE(KxStartADC(kType, 3), 0) << "closed";
}

}  // namespace
