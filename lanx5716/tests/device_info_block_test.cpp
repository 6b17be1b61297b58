/*
 * Feeds hand-built status replies through the parsing code and checks the resulting device info
 * blocks field by field, with no link or loop involved. A test lets MakeStatusReply fill a reply,
 * overwrites the words it cares about, and then RunFirstContact takes reply and block through
 * ParseReply and FirstContact. Edits to the reply have to come before that run to have an effect.
 * Other tests go the opposite way and build a command from a block, or treat a block as the
 * owner's and check which of a caller's changes ApplyPutInfo and ApplyPutData take, limit or
 * refuse.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "device_info_block.h"
#include "instant_link.h"
#include "lanx5716/lanx5716.h"

namespace lanx {
namespace {

using testing::MakeStatusReply;

// The reply has no initial value, so MakeStatusReply must fill it before anything reads it. The
// result starts at -1 so that a contact that never ran cannot pass for success, which is 0.
struct Contact {
  DeviceInfoBlock block{};
  uint8_t reply[512];
  uint32_t serial = 0;
  int result = -1;
};

// What the owner does on the first status reply: masks to 1, parse, first contact.
void RunFirstContact(Contact& c) {
  // ParseReply replaces a channel mask only if it is non-zero; masks left at zero would stay zero
  // through the parse.
  c.block.SetU32(blk::kAdcChannelMask, 1);
  c.block.SetU16(blk::kAdcActiveCount, 1);
  c.block.SetU16(blk::kDacActive, 1);
  c.block.SetU32(blk::kDacChannelMask, 1);
  uint32_t stamps[4];
  // ParseReply writes its limited packet counts back into the reply, so FirstContact works on the
  // limited reply. The stamps are not needed here.
  ParseReply(c.block, c.reply, stamps);
  c.result = FirstContact(c.block, c.reply, c.serial);
}

// One reported channel count and what the block must hold after it. Words per read and word 1316
// are not listed, because the test works them out from the last two fields.
struct ChannelCase {
  uint16_t reported;
  uint16_t count;
  uint32_t mask;
  uint16_t wordsPerPacket;
  uint16_t packetsPerRead;
};

class FirstContactChannels : public ::testing::TestWithParam<ChannelCase> {};

// For 5 reported channels the block gets mask 0x1F, 480 words by 2 packets, hence 960 words per
// read, and 2 * 16 = 32 in word 1316. For 3 channels it is 240 by 1, hence 240 and 16.
TEST_P(FirstContactChannels, DerivesCountMaskAndPacketGeometry) {
  const ChannelCase& p = GetParam();
  Contact c;
  MakeStatusReply(c.reply, p.reported);
  RunFirstContact(c);
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.block.U16(blk::kAdcChannelCount), p.count);
  EXPECT_EQ(c.block.U32(blk::kAdcChannelMask), p.mask);
  EXPECT_EQ(c.block.U16(blk::kAdcActiveCount), p.count);
  EXPECT_EQ(c.block.U16(blk::kAdcWordsPerPacket), p.wordsPerPacket);
  EXPECT_EQ(c.block.U16(blk::kAdcPacketsPerRead), p.packetsPerRead);
  EXPECT_EQ(c.block.U32(blk::kAdcWordsPerRead), uint32_t{p.wordsPerPacket} * p.packetsPerRead);
  EXPECT_EQ(c.block.U32(blk::kWord1316), uint32_t{p.packetsPerRead} * 16);
}

// The counts 0 and 40 lie outside 1 to 32 and both become 32. At 32 the mask fills the whole word,
// a case where shifting a 32-bit one by the count would be undefined. The geometry changes between
// 4 and 5 channels.
INSTANTIATE_TEST_SUITE_P(Reported, FirstContactChannels,
                         ::testing::Values(ChannelCase{40, 32, 0xFFFFFFFFu, 480, 2},
                                           ChannelCase{0, 32, 0xFFFFFFFFu, 480, 2},
                                           ChannelCase{32, 32, 0xFFFFFFFFu, 480, 2},
                                           ChannelCase{3, 3, 0x7u, 240, 1},
                                           ChannelCase{4, 4, 0xFu, 240, 1},
                                           ChannelCase{5, 5, 0x1Fu, 480, 2}));

// Of the types tried, 25 comes back as its own error and the others give 14. FirstContact is
// called directly, because ParseReply would already have changed the block.
TEST(FirstContact, WrongTypeReportsTheTypeErrorAndLeavesTheBlock) {
  for (const auto& [type, expected] : {std::pair<uint32_t, int>{7, 14}, {25, 25}, {14, 14}, {0, 14}}) {
    Contact c;
    MakeStatusReply(c.reply, 2, type);
    DeviceInfoBlock before{};
    // A pattern instead of zeros makes even a stray write of zero visible in the comparison. The
    // serial's 99 serves the same purpose.
    std::memset(before.bytes, 0x5C, sizeof before.bytes);
    DeviceInfoBlock block = before;
    uint32_t serial = 99;
    EXPECT_EQ(FirstContact(block, c.reply, serial), expected) << type;
    EXPECT_EQ(std::memcmp(block.bytes, before.bytes, kBlockSize), 0);
    EXPECT_EQ(serial, 99u);
  }
}

TEST(FirstContact, ModelNameNeedsSeveralUnitsAndTwoToFifteenCharacters) {
  struct Case {
    uint16_t units;
    const char* name;
    const char* expected;
  };
  // Each default has one cause: a single character, one unit, 0 or 1001 units (both counted as
  // one), or 16 characters. Only the first case meets both conditions and keeps its name.
  const Case cases[] = {
      {3, "QM7451", "QM7451"}, {3, "Q", "QM620"},        {1, "QM7451", "QM620"},
      {0, "QM7451", "QM620"},  {1001, "QM7451", "QM620"}, {2, "ABCDEFGHIJKLMNOP", "QM620"},
  };
  for (const Case& k : cases) {
    Contact c;
    MakeStatusReply(c.reply, 2);
    WriteU16(c.reply + 504, k.units);
    // The terminator is not copied, so with the 16-character name the reader has to stop by length
    // and not by finding a NUL.
    std::memcpy(c.reply + 268, k.name, std::strlen(k.name));  // no NUL past 16 chars
    RunFirstContact(c);
    ASSERT_EQ(c.result, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(c.block.bytes + blk::kModelName), k.expected) << k.name;
    const uint16_t units = (k.units == 0 || k.units > 1000) ? 1 : k.units;
    EXPECT_EQ(c.block.U16(blk::kUnitCount), units);
  }
}

// The unit count of 2 is needed here: with one unit the name in the reply would give way to the
// default and its digits would not count.
TEST(FirstContact, Word804FollowsDigits745InTheModelName) {
  Contact c;
  MakeStatusReply(c.reply, 2);
  WriteU16(c.reply + 504, 2);
  std::memcpy(c.reply + 268, "QM3745X", 7);
  RunFirstContact(c);
  EXPECT_EQ(c.block.U16(blk::kWord804), 14);
  Contact d;
  MakeStatusReply(d.reply, 2);
  RunFirstContact(d);
  EXPECT_EQ(d.block.U16(blk::kWord804), 8);
}

TEST(FirstContact, SetsIdentityScalesRangeWordsAndDefaults) {
  Contact c;
  MakeStatusReply(c.reply, 2);
  const float adcScale = 0.25f;
  uint32_t adcBits;
  // Copies the float's bits into an integer without breaking the aliasing rules; 0.25f is
  // 0x3E800000, so its top nibble is 3.
  std::memcpy(&adcBits, &adcScale, 4);
  WriteU32(c.reply + 320, adcBits);
  WriteU32(c.reply + 328, 0);             // no DAC scale: the default
  WriteU32(c.reply + 336, (adcBits & 0xF0000000u) | 0x123);  // same top nibble: kept
  // Gives 0x2E800000, whose top nibble is 2 and not 3, so the block must hold the scale's own bits
  // instead.
  WriteU32(c.reply + 340, 0x10000000u ^ adcBits);           // other nibble: replaced by A
  WriteU32(c.reply + 344, 0xDEADBEEF);                      // beyond the channel count
  // The counter and the outputs start at values a fresh block would not have, which shows that
  // contact adds one to the first (41 to 42) and clears the second.
  c.block.SetU16(blk::kChangeCounter, 41);
  c.block.SetU32(blk::kDigitalOutputs, 7);
  RunFirstContact(c);
  ASSERT_EQ(c.result, 0);
  const DeviceInfoBlock& b = c.block;
  EXPECT_EQ(c.serial, 0x00012345u);
  // The low 16 bits of the serial: 0x00012345 gives 0x2345.
  EXPECT_EQ(b.U16(blk::kAuxParamC), 0x2345);
  EXPECT_EQ(b.U16(blk::kDeviceType), 19);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.bytes + blk::kDriverVersion),
               "Driver LAN for QM310 version 5.0.2 Aug  5 2015");
  EXPECT_EQ(b.U32(blk::kDriverCode), 0x4000Bu);
  EXPECT_DOUBLE_EQ(b.F64(blk::kAdcScale), 0.25);
  EXPECT_DOUBLE_EQ(b.F64(blk::kDacScale), 1.1641532182693481e-9);
  EXPECT_EQ(b.U32(blk::kAdcRangeWord), (adcBits & 0xF0000000u) | 0x123);
  EXPECT_EQ(b.U32(blk::kAdcRangeWord + 4), adcBits);
  // With two channels only range words 0 and 1 are taken over; the third stays zero although the
  // reply carries a value there.
  EXPECT_EQ(b.U32(blk::kAdcRangeWord + 8), 0u);
  EXPECT_EQ(b.U16(blk::kDacChannelCount), 1);
  EXPECT_EQ(b.U32(blk::kDacChannelMask), 1u);
  EXPECT_EQ(b.U16(blk::kDacActive), 1);
  EXPECT_EQ(b.U16(blk::kChangeCounter), 42);
  EXPECT_EQ(b.U32(blk::kDigitalOutputs), 0u);
  EXPECT_EQ(b.U32(blk::kAdcRingSize), 1048576u);
  EXPECT_EQ(b.U32(blk::kDacWordsPerBatch), 1000u);
  EXPECT_EQ(b.U32(blk::kWord1320), 0x200000u);
  EXPECT_EQ(b.U16(blk::kLimitWords + 6), 1);
  EXPECT_DOUBLE_EQ(b.F64(blk::kReal736), 14880000.0);
  EXPECT_EQ(b.U16(blk::kSyncWord), 1);
  EXPECT_EQ(b.U16(blk::kBlockFormat), 3);
}

TEST(ParseReply, MasksOnlyReplaceNonZeroMasksAndReplyIsClamped) {
  uint8_t reply[512];
  MakeStatusReply(reply, 2);
  WriteU32(reply + 20, 0x3);
  WriteU16(reply + 192, 1000);  // above 504
  WriteU16(reply + 194, 1);     // below 2
  WriteU32(reply + 480, 11);
  WriteU32(reply + 484, 12);
  WriteU32(reply + 176, 13);
  WriteU32(reply + 180, 14);
  // Bit 4 works the other way round from the flags: set, it stands for a zero in word 1068, as
  // expected below.
  WriteU16(reply + 184, 0x1F);  // flags A..D and bit 4
  DeviceInfoBlock b{};
  b.SetU32(blk::kAdcChannelMask, 0);
  b.SetU32(blk::kDacChannelMask, 1);
  b.SetU16(blk::kAdcPacketsPerRead, 2);
  b.SetU16(blk::kSyncWord, 0x0300);
  b.SetU32(blk::kStampWord2, 5);
  // The stamp word and the buffer address must be gone after the parse, so both start non-zero.
  b.SetPointer(blk::kBuffer, &b);
  uint32_t stamps[4];
  ParseReply(b, reply, stamps);
  EXPECT_EQ(b.U32(blk::kAdcChannelMask), 0u);  // zero mask stays zero
  EXPECT_EQ(b.U32(blk::kDacChannelMask), 1u);
  EXPECT_EQ(ReadU16(reply + 192), 504);
  EXPECT_EQ(ReadU16(reply + 194), 2);
  EXPECT_EQ(b.U16(blk::kAdcWordsPerPacket), 504);
  // 504 words, after the limit, times the 2 packets already in the block.
  EXPECT_EQ(b.U32(blk::kAdcWordsPerRead), 1008u);
  EXPECT_EQ(b.U16(blk::kFlagA), 1);
  EXPECT_EQ(b.U16(blk::kFlagD), 1);
  EXPECT_EQ(b.U32(blk::kWord1068), 0u);
  EXPECT_EQ(b.U16(blk::kSyncWord), 0x0300);  // low byte from reply 186 (0)
  EXPECT_EQ(b.U32(blk::kStampWord2), 0u);
  EXPECT_EQ(b.Pointer(blk::kBuffer), nullptr);
  // The four stamps come from reply bytes 480, 484, 176 and 180, in that order.
  EXPECT_EQ(stamps[0], 11u);
  EXPECT_EQ(stamps[3], 14u);

  WriteU16(reply + 16, 0);  // no DAC channel reported
  // Now that the mask is non-zero the reply's 0x3 replaces it, and its two set bits become the
  // active count. With no DAC channel reported, the DAC mask and active count drop to zero.
  b.SetU32(blk::kAdcChannelMask, 1);
  ParseReply(b, reply, stamps);
  EXPECT_EQ(b.U32(blk::kAdcChannelMask), 0x3u);
  EXPECT_EQ(b.U16(blk::kAdcActiveCount), 2);
  EXPECT_EQ(b.U32(blk::kDacChannelMask), 0u);
  EXPECT_EQ(b.U16(blk::kDacActive), 0);
}

TEST(ParameterCommand, CarriesTheFieldsAtTheirCommandOffsets) {
  DeviceInfoBlock b{};
  b.SetU16(blk::kIdWordC, 0x1234);
  b.SetU32(blk::kAdcChannelMask, 0xF);
  b.SetU32(blk::kDacChannelMask, 1);
  b.SetU16(blk::kChannelCode + 30, 0x7777);  // entry 15
  b.SetU16(blk::kFlagB, 5);
  b.SetU32(blk::kWord1068, 0);
  b.SetU32(blk::kWord1480 + 4, 9);  // high word only: bit 5, but 0 to 76
  b.SetU32(blk::kWord1480, 3);
  b.SetU16(blk::kSyncWord, 0x0201);
  b.SetU32(blk::kWord752, 0x12345);
  b.SetU64(blk::kStamp, 0x1122334455667788ull);
  b.SetU32(blk::kOutputEnable, 0xAA);
  // The buffer is not cleared first, so the zeros expected at 76, 187 and 511 must be written by
  // the builder itself.
  uint8_t c[512];
  BuildParameterCommand(b, kActionApply, kActionStop, c);
  EXPECT_EQ(ReadU16(c), 18);
  EXPECT_EQ(ReadU16(c + 4), 2);
  EXPECT_EQ(ReadU16(c + 6), 0xFFFF);
  EXPECT_EQ(ReadU16(c + 12), 0x1234);
  EXPECT_EQ(ReadU32(c + 20), 0xFu);
  EXPECT_EQ(ReadU32(c + 24), 1u);
  EXPECT_EQ(ReadU16(c + 70), 0x7777);
  // Bit 1 is flag B, where 5 counts as set; bit 4 stands for word 1068 being zero; bit 5 for word
  // 1480 being in use.
  EXPECT_EQ(ReadU16(c + 184), (1u << 1) | (1u << 4) | (1u << 5));
  // Only the low byte of the sync word 0x0201 is sent. Word 752 is likewise cut, from 0x12345 to
  // its low 16 bits.
  EXPECT_EQ(c[186], 0x01);
  EXPECT_EQ(c[187], 0);
  EXPECT_EQ(ReadU16(c + 188), 0x2345);
  EXPECT_EQ(ReadU32(c + 72), 3u);
  EXPECT_EQ(ReadU32(c + 76), 0u);
  EXPECT_EQ(ReadU64(c + 480), 0x1122334455667788ull);
  EXPECT_EQ(ReadU32(c + 316), 0xAAu);
  EXPECT_EQ(c[511], 0);
}

// Starts each test with an owner block for four ADC channels and one DAC channel, and a caller
// block equal to it, so a test changes only what it is about.
class PutInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    Contact c;
    MakeStatusReply(c.reply, 4);
    RunFirstContact(c);
    owner = c.block;
    caller = owner;
  }
  DeviceInfoBlock owner{};
  DeviceInfoBlock caller{};
};

TEST_F(PutInfo, MasksWiderThanTheModuleAreRefusedAndChangeNothing) {
  const DeviceInfoBlock before = owner;
  // Four channels allow masks up to 0xF, so 0x10 is the first bit outside. Each later step puts
  // the previous mask right again, so that every refusal has a single cause.
  caller.SetU32(blk::kAdcChannelMask, 0x10);
  caller.SetU16(blk::kWord718, 77);
  EXPECT_EQ(ApplyPutInfo(owner, caller), LANX_ERR_OUT_OF_RANGE);
  caller.SetU32(blk::kAdcChannelMask, 0x3);
  caller.SetU32(blk::kAdcMaskB, 0x10);
  EXPECT_EQ(ApplyPutInfo(owner, caller), LANX_ERR_OUT_OF_RANGE);
  caller.SetU32(blk::kAdcMaskB, 0);
  caller.SetU32(blk::kDacChannelMask, 2);
  EXPECT_EQ(ApplyPutInfo(owner, caller), LANX_ERR_DAC_MASK);
  // One comparison covers all three refusals. Word 718 was changed beforehand, so it would also
  // show a copy made ahead of the mask checks.
  EXPECT_EQ(std::memcmp(owner.bytes, before.bytes, kBlockSize), 0);
}

TEST_F(PutInfo, ClampsAndRecomputes) {
  struct Case {
    uint16_t packets;
    uint16_t storedPackets;
    uint32_t word1316;
    uint32_t stored1316;
  };
  // Packets are held to 1 to 64 and word 1316 to 128 to 0x200000; the middle value of each passes
  // unchanged. Words per read follow from the limited numbers: 2 * 64 = 128 in the second case.
  for (const Case& k : {Case{0, 1, 50, 128}, Case{100, 64, 5000, 5000}, Case{3, 3, 0x300000, 0x200000}}) {
    caller.SetU16(blk::kAdcPacketsPerRead, k.packets);
    caller.SetU32(blk::kWord1316, k.word1316);
    caller.SetU16(blk::kAdcWordsPerPacket, 1);
    caller.SetU16(blk::kDacBlocksPerBatch, 9);
    caller.SetU32(blk::kAdcChannelMask, 0x5);
    caller.SetU16(blk::kSyncWord, 0x0403);
    ASSERT_EQ(ApplyPutInfo(owner, caller), 0);
    EXPECT_EQ(owner.U16(blk::kAdcPacketsPerRead), k.storedPackets);
    EXPECT_EQ(owner.U32(blk::kWord1316), k.stored1316);
    EXPECT_EQ(owner.U16(blk::kAdcWordsPerPacket), 2);
    EXPECT_EQ(owner.U16(blk::kDacBlocksPerBatch), 2);
    EXPECT_EQ(owner.U32(blk::kAdcWordsPerRead), 2u * k.storedPackets);
    EXPECT_EQ(owner.U16(blk::kAdcActiveCount), 2);
    EXPECT_EQ(owner.U16(blk::kSyncWord), 0x0003);  // only the low byte is taken
  }
}

// The caller's changes meet three fates: fields such as header, status and ring size keep the
// owner's value, packets per read and word 718 are taken, and the stamp word and addresses end up
// zero.
TEST(PutData, ProtectsTheOwnersFieldsAndNeverStoresAddresses) {
  Contact c;
  MakeStatusReply(c.reply, 8);
  RunFirstContact(c);
  DeviceInfoBlock owner = c.block;
  DeviceInfoBlock caller = owner;
  caller.SetU16(blk::kHeader, 5);
  caller.SetU16(blk::kAdcWordsPerPacket, 100);
  caller.SetU16(blk::kAdcPacketsPerRead, 7);
  caller.SetU16(blk::kAdcChannelCount, 1);
  caller.SetU32(blk::kStatus, 9);
  caller.SetU32(blk::kAdcRingSize, 5);
  caller.SetU16(blk::kWord718, 0xBEEF);
  caller.SetU16(blk::kSyncWord, 0x0100);
  caller.SetU32(blk::kStampWord2, 3);
  // An address means something only inside the process that set it, so the owner's block must not
  // keep one.
  caller.SetPointer(blk::kBuffer, &caller);
  caller.SetPointer(blk::kAdcRingView, &caller);
  std::memset(caller.bytes + blk::kDriverVersion, 'x', kDriverVersionSize);
  ApplyPutData(owner, caller);
  EXPECT_EQ(owner.U16(blk::kHeader), 0);
  EXPECT_EQ(owner.U16(blk::kAdcWordsPerPacket), 480);
  EXPECT_EQ(owner.U16(blk::kAdcPacketsPerRead), 7);
  // The caller's 7 packets are taken but its 100 words are not, so the product uses the owner's
  // 480 and gives 3360.
  EXPECT_EQ(owner.U32(blk::kAdcWordsPerRead), 480u * 7);
  EXPECT_EQ(owner.U16(blk::kAdcChannelCount), 8);
  EXPECT_EQ(owner.U32(blk::kStatus), 0u);
  EXPECT_EQ(owner.U32(blk::kAdcRingSize), 1048576u);
  EXPECT_EQ(owner.U16(blk::kWord718), 0xBEEF);
  EXPECT_EQ(owner.U16(blk::kSyncWord), 0x0100);  // the whole word, high byte included
  EXPECT_EQ(owner.U32(blk::kStampWord2), 0u);
  EXPECT_EQ(owner.Pointer(blk::kBuffer), nullptr);
  EXPECT_EQ(owner.Pointer(blk::kAdcRingView), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(owner.bytes + blk::kDriverVersion),
               "Driver LAN for QM310 version 5.0.2 Aug  5 2015");
}

}  // namespace
}  // namespace lanx
