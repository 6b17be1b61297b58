/*
 * Translates between the information block and the module's command blocks, and merges callers'
 * blocks into the owner's. FirstContact fills a block from the first status reply, ParseReply
 * refreshes it from later ones, and BuildParameterCommand turns its settings back into a command.
 * ApplyPutInfo takes over checked settings field by field, while ApplyPutData takes the whole
 * block and restores the protected fields. Active counts and words per read or batch are derived
 * values, so each path sets them again after the masks and sizes they depend on.
 */
#include "device_info_block.h"

#include <cstring>

#include "lanx5716/lanx5716.h"

namespace lanx {
namespace {

// A byte range of the block, used by the layout check and by the tables of fields to copy or keep.
struct FieldExtent {
  size_t offset;
  size_t size;
};

// Every listed field with its width, in offset order; the compile-time check
// below proves they neither overlap nor leave the block, and that the pointer
// homes sit in bytes no listed field uses.
constexpr FieldExtent kFields[] = {
    {blk::kHeader, 2}, {blk::kDirection, 2}, {blk::kIdWordA, 2}, {blk::kDacFitted, 2},
    {blk::kIdWordC, 2}, {blk::kAdcRunning, 2}, {blk::kAdcChannelMask, 4}, {blk::kAdcMaskB, 4},
    {blk::kAdcWord20, 4}, {blk::kAdcActiveCount, 2}, {blk::kDacActive, 2},
    {blk::kChannelCode, 64}, {blk::kBlockFormat, 2}, {blk::kChannelFactor, 256},
    {blk::kChannelCode2, 64}, {blk::kChannelFactor2, 256}, {blk::kDacCode, 8},
    {blk::kDacFactor, 32}, {blk::kFlagA, 2}, {blk::kFlagC, 2}, {blk::kWord716, 2},
    {blk::kWord718, 2}, {blk::kSyncWord, 2}, {blk::kFlagB, 2}, {blk::kFlagD, 2},
    {blk::kReal728, 8}, {blk::kReal736, 8}, {blk::kReal744, 8}, {blk::kWord752, 4},
    {blk::kAdcWordsPerRead, 4}, {blk::kWord760, 4}, {blk::kWord764, 4},
    {blk::kAdcRingViewSlot, 4}, {blk::kDacRingViewSlot, 4}, {blk::kAdcRingSize, 4},
    {blk::kDacRingSize, 4}, {blk::kAdcWriteIndex, 4}, {blk::kDacReadIndex, 4},
    {blk::kWord792, 4}, {blk::kLimitWords, 8}, {blk::kWord804, 2}, {blk::kAdcScale, 8},
    {blk::kDacScale, 8}, {blk::kReal824, 8}, {blk::kAdcChannelCount, 2},
    {blk::kDacChannelCount, 2}, {blk::kAdcPacketCounter, 8}, {blk::kStamp, 8},
    {blk::kStamp2, 8}, {blk::kStamp3, 8}, {blk::kStampUnit, 8}, {blk::kStatus, 4},
    {blk::kChangeCounter, 2}, {blk::kStampWord2, 4}, {blk::kBufferSlot, 4},
    {blk::kBufferSize, 4}, {blk::kStampWord3, 4}, {blk::kAuxMode, 2}, {blk::kAuxParamA, 2},
    {blk::kAuxParamB, 2}, {blk::kAuxParamC, 2}, {blk::kDeviceType, 2}, {blk::kWord914, 2},
    {blk::kNetBytes, 24}, {blk::kWord940, 4}, {blk::kWord944, 2}, {blk::kByte946, 1},
    {blk::kZeroByte947, 1}, {blk::kModelName, 16}, {blk::kDriverVersion, kDriverVersionSize},
    {blk::kStampMarker, 4}, {blk::kDacWordsPerBatch, 4}, {blk::kDacRunning, 4},
    {blk::kWord1052, 4}, {blk::kWord1056, 4}, {blk::kDacChannelMask, 4}, {blk::kWord1064, 4},
    {blk::kWord1068, 4}, {blk::kReal1072, 8}, {blk::kReal1080, 8}, {blk::kReal1088, 8},
    {blk::kWord1096, 4}, {blk::kDigitalInputs, 4}, {blk::kDigitalOutputs, 4},
    {blk::kDriverCode, 4}, {blk::kWord1116, 4}, {blk::kOutputEnable, 4},
    {blk::kAdcWordsPerPacket, 2}, {blk::kDacWordsPerBlock, 2}, {blk::kAdcWordsMax, 2},
    {blk::kDacWordsMax, 2}, {blk::kAdcPacketsPerRead, 2}, {blk::kDacBlocksPerBatch, 2},
    {blk::kAdcMinPackets, 2}, {blk::kDacMinBlocks, 2}, {blk::kUnitCount, 2},
    {blk::kAdcRangeWord, 128}, {blk::kDacRangeWord, 16}, {blk::kWord1316, 4},
    {blk::kWord1320, 4}, {blk::kReal1328, 8}, {blk::kWord1480, 8}, {blk::kReplyWords, 24},
    {blk::kReplyBytes, 4}, {blk::kAdcRingView, 8}, {blk::kDacRingView, 8}, {blk::kBuffer, 8},
};

// sizeof counts the terminating zero, so the text stays terminated within the 60 bytes from offset
// 980 to 1040.
static_assert(sizeof kDriverVersionText <= kDriverVersionSize, "the version text fits");

// Comparing neighbours is enough because the table is in offset order: when each field ends at or
// before the next one starts, no two can overlap. An entry added out of order fails the check too.
// Gaps are allowed, such as the four bytes between 836 and 840.
constexpr bool FieldsAreOrderedAndDisjoint() {
  const size_t n = sizeof(kFields) / sizeof(kFields[0]);
  for (size_t i = 0; i + 1 < n; ++i) {
    if (kFields[i].offset + kFields[i].size > kFields[i + 1].offset) return false;
  }
  return kFields[n - 1].offset + kFields[n - 1].size <= kBlockSize;
}
static_assert(FieldsAreOrderedAndDisjoint(), "block fields overlap or leave the block");
static_assert(blk::kAdcRingView >= blk::kReplyBytes + 4, "pointer homes lie in the unlisted tail");
static_assert(blk::kAdcRingView % 8 == 0 && blk::kDacRingView % 8 == 0 && blk::kBuffer % 8 == 0,
              "pointer homes are 8-byte aligned within the block");
static_assert(sizeof(void*) <= 8, "a pointer fits its home");

// Shifting a 32-bit value by 32 is undefined, so counts from 32 up take the full mask. A count of
// 4 gives 0xF.
uint32_t LowBits(unsigned count) {
  return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u);
}

unsigned PopCount(uint32_t v) {
  unsigned n = 0;
  // Each step clears the lowest set bit, so the loop runs once per set bit: 1011 becomes 1010,
  // then 1000, then 0, and n is 3.
  for (; v != 0; v &= v - 1) ++n;
  return n;
}

uint16_t Clamp16(uint16_t v, uint16_t lo, uint16_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

void SetDriverIdentity(DeviceInfoBlock& b) {
  // The whole field is cleared first, because after ApplyPutData it holds the caller's bytes and a
  // longer text would leave its tail behind.
  std::memset(b.bytes + blk::kDriverVersion, 0, kDriverVersionSize);
  std::memcpy(b.bytes + blk::kDriverVersion, kDriverVersionText, sizeof kDriverVersionText);
  b.SetU32(blk::kDriverCode, kDriverCodeValue);
}

// Call this after every change of either mask. The ADC count is the number of set bits, but the
// DAC value looks at bit 0 only, so a DAC mask of 2 gives 0.
void RecomputeActive(DeviceInfoBlock& b) {
  b.SetU16(blk::kAdcActiveCount, static_cast<uint16_t>(PopCount(b.U32(blk::kAdcChannelMask))));
  b.SetU16(blk::kDacActive, static_cast<uint16_t>(b.U32(blk::kDacChannelMask) & 1u));
}

// Call this after every change of the four factors. One operand is widened to 32 bits so that the
// product of two 16-bit values is not computed in signed int; 480 words in 2 packets give 960.
void RecomputeWordsPerRead(DeviceInfoBlock& b) {
  b.SetU32(blk::kAdcWordsPerRead,
           uint32_t{b.U16(blk::kAdcWordsPerPacket)} * b.U16(blk::kAdcPacketsPerRead));
  b.SetU32(blk::kDacWordsPerBatch,
           uint32_t{b.U16(blk::kDacWordsPerBlock)} * b.U16(blk::kDacBlocksPerBatch));
}

void CopyField(DeviceInfoBlock& to, const DeviceInfoBlock& from, size_t off, size_t size) {
  std::memcpy(to.bytes + off, from.bytes + off, size);
}

}  // namespace

// The value is an address of the process that stored it and means nothing in another one.
void* DeviceInfoBlock::Pointer(size_t home) const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(U64(home)));
}

void DeviceInfoBlock::SetPointer(size_t home, const void* p) {
  SetU64(home, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
}

void DeviceInfoBlock::ClearProcessLocal() {
  SetU32(blk::kStampWord2, 0);
  SetU32(blk::kBufferSlot, 0);
  SetU32(blk::kAdcRingViewSlot, 0);
  SetU32(blk::kDacRingViewSlot, 0);
  SetU64(blk::kBuffer, 0);
  SetU64(blk::kAdcRingView, 0);
  SetU64(blk::kDacRingView, 0);
}

// Masks, codes, flags and block sizes sit at the same reply offsets where BuildParameterCommand
// writes them, so a change of layout has to be made in both functions.
void ParseReply(DeviceInfoBlock& b, uint8_t* r, uint32_t stampWords[4]) {
  // A reply never clears the mask of a configuration: one with no channel
  // would leave every later start refused.
  if (b.U32(blk::kAdcChannelMask) != 0 && ReadU32(r + 20) != 0) b.SetU32(blk::kAdcChannelMask, ReadU32(r + 20));
  b.SetU32(blk::kAdcMaskB, ReadU32(r + 28));
  b.SetU32(blk::kAdcWord20, ReadU32(r + 32));
  // Covers 16 entries, the first half of each of these fields; the second half keeps its values.
  // Factors go back to 1.0 with each parsed reply.
  for (int i = 0; i < 16; ++i) {
    b.SetU16(blk::kChannelCode + 2 * i, ReadU16(r + 40 + 2 * i));
    b.SetF64(blk::kChannelFactor + 8 * i, 1.0);
    b.SetU16(blk::kChannelCode2 + 2 * i, 0);
    b.SetF64(blk::kChannelFactor2 + 8 * i, 1.0);
  }
  for (int i = 0; i < 4; ++i) {
    b.SetU16(blk::kDacCode + 2 * i, ReadU16(r + 168 + 2 * i));
    b.SetF64(blk::kDacFactor + 8 * i, 1.0);
  }
  // Bits 0 to 3 are flags A, B, C and D, and bit 4 is the inverse of kWord1068. A value of 0x15
  // sets A and C, clears B and D, and makes kWord1068 0.
  const uint16_t flags = ReadU16(r + 184);
  b.SetU16(blk::kFlagA, flags & 1u);
  b.SetU16(blk::kFlagC, (flags >> 2) & 1u);
  // Only the low byte comes from the module: 0x1201 with a reply byte of 3 becomes 0x1203.
  b.SetU16(blk::kSyncWord, static_cast<uint16_t>((b.U16(blk::kSyncWord) & 0xFF00u) | r[186]));
  b.SetU16(blk::kFlagB, (flags >> 1) & 1u);
  b.SetU16(blk::kFlagD, (flags >> 3) & 1u);
  b.SetU32(blk::kWord752, ReadU16(r + 188));
  b.SetU32(blk::kStampWord2, 0);
  b.SetU16(blk::kAuxMode, ReadU16(r + 224));
  b.SetU16(blk::kAuxParamA, ReadU16(r + 226));
  b.SetU16(blk::kAuxParamB, ReadU16(r + 228));
  b.SetU16(blk::kWord914, ReadU16(r + 234));
  std::memcpy(b.bytes + blk::kNetBytes, r + 236, 24);
  b.SetU32(blk::kWord940, ReadU32(r + 260));
  b.SetU16(blk::kWord944, ReadU16(r + 264));
  b.SetU8(blk::kByte946, r[266]);
  b.SetU8(blk::kZeroByte947, 0);
  // Unlike the ADC mask, a zero from the reply is accepted here, and a mask that is already 0
  // stays 0. Together with the next test, the mask ends up nonzero only if the old mask, the
  // reply's mask and the reply's word at 16 all are.
  if (b.U32(blk::kDacChannelMask) != 0) b.SetU32(blk::kDacChannelMask, ReadU32(r + 24));
  if (ReadU16(r + 16) == 0) b.SetU32(blk::kDacChannelMask, 0);
  b.SetU32(blk::kWord1068, (flags & 0x10u) ? 0u : 1u);
  b.SetU32(blk::kWord1096, ReadU16(r + 190));
  b.SetU32(blk::kDigitalInputs, ReadU32(r + 216));
  b.SetU32(blk::kDigitalOutputs, ReadU32(r + 220));
  b.SetU32(blk::kWord1116, ReadU32(r + 312));
  b.SetU32(blk::kOutputEnable, ReadU32(r + 316));
  // The limits are written back into the reply, so whoever reads it afterwards sees the same sizes
  // as the block. An ADC size of 600 becomes 504, and 0 becomes 2.
  WriteU16(r + 192, Clamp16(ReadU16(r + 192), 2, 504));
  WriteU16(r + 194, Clamp16(ReadU16(r + 194), 2, 512));
  b.SetU16(blk::kAdcWordsPerPacket, ReadU16(r + 192));
  b.SetU16(blk::kDacWordsPerBlock, ReadU16(r + 194));
  b.SetU32(blk::kWord1316, ReadU32(r + 196));
  std::memcpy(b.bytes + blk::kReplyWords, r + 72, 24);
  std::memcpy(b.bytes + blk::kReplyBytes, r + 96, 4);

  // Both need the masks and the clamped sizes stored above, so they cannot move further up.
  RecomputeActive(b);
  RecomputeWordsPerRead(b);
  b.ClearProcessLocal();

  // The first two words are the low and high halves of the 64-bit value at 480, where
  // BuildParameterCommand puts kStamp. They go to the caller and leave the block's own stamp
  // fields alone.
  stampWords[0] = ReadU32(r + 480);
  stampWords[1] = ReadU32(r + 484);
  stampWords[2] = ReadU32(r + 176);
  stampWords[3] = ReadU32(r + 180);
}

int FirstContact(DeviceInfoBlock& b, const uint8_t* r, uint32_t& serialWord) {
  const uint32_t type = ReadU32(r + 304);
  // The type is tested before the first write, which is what keeps the block unchanged on error.
  // Type 5 returns 14 and type 25 returns 25, so a wrong type cannot come back as 0.
  if (type != kDeviceTypeQm310) {
    return type < LANX_ERR_DEVICE_TYPE ? LANX_ERR_DEVICE_TYPE : static_cast<int>(type);
  }
  serialWord = ReadU32(r + 300);
  // The block has room for the low 16 bits only; the full word leaves through serialWord.
  b.SetU16(blk::kAuxParamC, static_cast<uint16_t>(serialWord));
  b.SetU16(blk::kDeviceType, static_cast<uint16_t>(type));

  b.SetU16(blk::kAdcRunning, 0);
  b.SetU32(blk::kDacRunning, 0);
  std::memcpy(b.bytes + blk::kNetBytes, r + 236, 24);
  b.SetU32(blk::kWord940, ReadU32(r + 260));
  b.SetU16(blk::kWord944, ReadU16(r + 264));
  b.SetU8(blk::kByte946, r[266]);
  b.SetU8(blk::kZeroByte947, 0);
  SetDriverIdentity(b);

  uint16_t units = ReadU16(r + 504);
  // An implausible count falls back to a single unit: 0 and 1001 become 1, while 1000 is kept.
  if (units == 0 || units > 1000) units = 1;
  b.SetU16(blk::kUnitCount, units);

  // Neither copy below writes a terminator, so the cleared field supplies it. That is also why a
  // reported name of 16 characters is turned down: it would leave no zero byte.
  std::memset(b.bytes + blk::kModelName, 0, 16);
  size_t nameLength = 0;
  while (nameLength < 16 && r[268 + nameLength] != 0) ++nameLength;
  if (units > 1 && nameLength >= 2 && nameLength <= 15) {
    std::memcpy(b.bytes + blk::kModelName, r + 268, nameLength);
  } else {
    std::memcpy(b.bytes + blk::kModelName, "QM620", 5);
  }

  b.SetU32(blk::kWord1480, 0);
  b.SetU32(blk::kWord1480 + 4, 0);
  b.SetU16(blk::kIdWordA, ReadU16(r + 8));
  b.SetU16(blk::kDacFitted, ReadU16(r + 10));
  b.SetU16(blk::kIdWordC, ReadU16(r + 12));
  b.SetU16(blk::kBlockFormat, 3);

  const uint16_t reportedAdc = ReadU16(r + 14);
  // A count outside 1 to 32 is taken as 32, so the mask and the range words below stay within 32
  // channels.
  const uint16_t adcCount = (reportedAdc >= 1 && reportedAdc <= 32) ? reportedAdc : 32;
  b.SetU16(blk::kAdcChannelCount, adcCount);
  b.SetU16(blk::kDacChannelCount, 1);  // only a reported 1 is taken, so it is always 1

  b.SetU32(blk::kAdcWord20, 0);
  b.SetU16(blk::kWord804, 8);
  b.SetU16(blk::kAdcActiveCount, adcCount);
  b.SetU32(blk::kAdcChannelMask, LowBits(adcCount));
  // ParseReply never turns a zero DAC mask on, so a fitted DAC has to be enabled here. Without
  // one, both fields keep what the block held.
  if (b.U16(blk::kDacFitted) != 0) {
    b.SetU16(blk::kDacActive, 1);
    b.SetU32(blk::kDacChannelMask, 1);
  }

  b.SetU16(blk::kWord716, 1);
  b.SetU16(blk::kSyncWord, 1);
  b.SetF64(blk::kReal728, 2500.0);
  b.SetF64(blk::kReal824, 2500.0);
  b.SetU16(blk::kFlagA, 0);
  b.SetU16(blk::kFlagC, 0);
  b.SetU32(blk::kWord1064, 1);
  b.SetU32(blk::kWord1068, 1);
  b.SetU32(blk::kWord1096, 1);
  b.SetU32(blk::kWord752, 0);
  b.SetF64(blk::kReal1072, 10000.0);
  b.SetF64(blk::kReal1328, 10000.0);
  b.SetF64(blk::kReal1080, 10000.0);
  b.SetF64(blk::kReal1088, 10000.0);
  b.SetF64(blk::kReal736, 14880000.0);
  b.SetF64(blk::kReal744, 14880000.0);
  b.ClearProcessLocal();
  b.SetU32(blk::kAdcRingSize, kRingSamples);
  b.SetU32(blk::kDacRingSize, kRingSamples);
  b.SetU32(blk::kAdcWriteIndex, 0);
  b.SetU32(blk::kDacReadIndex, 0);
  b.SetU32(blk::kWord792, 0);
  const uint16_t limits[4] = {32, 16, 2, 1};
  for (int i = 0; i < 4; ++i) b.SetU16(blk::kLimitWords + 2 * i, limits[i]);
  b.SetU32(blk::kWord760, 0);
  b.SetU32(blk::kWord764, 0);

  const uint32_t adcPattern = ReadU32(r + 320);
  const uint32_t dacPattern = ReadU32(r + 328);
  // The reply carries the bit pattern of a 32-bit float, which is reinterpreted, not converted as
  // an integer. For the DAC a pattern of 0 means a scale of 0.0, so the default replaces it.
  b.SetF64(blk::kAdcScale, static_cast<double>(F32FromBits(adcPattern)));
  b.SetF64(blk::kDacScale,
           dacPattern == 0 ? kDefaultDacScale : static_cast<double>(F32FromBits(dacPattern)));
  for (unsigned i = 0; i < 32; ++i) {
    uint32_t word = 0;
    if (i < adcCount) {
      word = ReadU32(r + 336 + 4 * i);
      // A channel's word is kept only if its top four bits equal those of the common pattern. With
      // a pattern of 0x30000000, 0x31234567 stays and 0x41000000 is replaced by the pattern.
      // Channels beyond the count get 0.
      if ((word >> 28) != (adcPattern >> 28)) word = adcPattern;
    }
    b.SetU32(blk::kAdcRangeWord + 4 * i, word);
  }
  // The count was set to 1 above, so only the first word is taken from the reply and the other
  // three become 0.
  const unsigned dacCount = b.U16(blk::kDacChannelCount);
  for (unsigned i = 0; i < 4; ++i) {
    uint32_t word = 0;
    if (i < dacCount) {
      word = ReadU32(r + 464 + 4 * i);
      if ((word >> 28) != (dacPattern >> 28)) word = dacPattern;
    }
    b.SetU32(blk::kDacRangeWord + 4 * i, word);
  }

  b.SetU16(blk::kAdcMinPackets, 64);
  b.SetU16(blk::kDacMinBlocks, 2);
  b.SetU16(blk::kAdcWordsMax, 504);
  b.SetU16(blk::kDacWordsMax, 512);
  b.SetU16(blk::kDacBlocksPerBatch, 2);
  // More than four channels start with 2 packets of 480 words, 960 per read; up to four start with
  // 1 packet of 240.
  const bool wide = adcCount > 4;
  b.SetU16(blk::kAdcPacketsPerRead, wide ? 2 : 1);
  b.SetU16(blk::kDacWordsPerBlock, 500);
  b.SetU16(blk::kAdcWordsPerPacket, wide ? 480 : 240);

  // Looks at the fourth to sixth characters of the name and raises the 8 set above to 14. The
  // built-in fallback name does not match, so this needs a name reported by the module.
  if (std::memcmp(b.bytes + blk::kModelName + 3, "745", 3) == 0) b.SetU16(blk::kWord804, 14);

  // Counts on from the value already in the block and wraps from 65535 to 0, so the block must be
  // initialised before the first call.
  b.SetU16(blk::kChangeCounter, static_cast<uint16_t>(b.U16(blk::kChangeCounter) + 1));
  b.SetU32(blk::kWord1052, 0x7E00);
  b.SetU32(blk::kWord1056, 0x400);
  // Has to equal the block size times the blocks per batch set above, 500 times 2.
  b.SetU32(blk::kDacWordsPerBatch, 1000);
  b.SetU32(blk::kAdcWordsPerRead, uint32_t{b.U16(blk::kAdcWordsPerPacket)} * b.U16(blk::kAdcPacketsPerRead));
  // ApplyPutInfo uses this as the upper limit for kWord1316.
  b.SetU32(blk::kWord1320, 0x200000);
  b.SetU32(blk::kWord1316, uint32_t{b.U16(blk::kAdcPacketsPerRead)} * 16);
  b.SetU32(blk::kDigitalInputs, 0);
  b.SetU32(blk::kOutputEnable, 0);
  b.SetU32(blk::kDigitalOutputs, 0);
  b.SetU64(blk::kAdcPacketCounter, 0);
  b.SetU32(blk::kStatus, 0);
  return 0;
}

// The stamp is copied from the block, so kStamp must be set before this call for the reply to be
// recognised by it.
void BuildParameterCommand(const DeviceInfoBlock& b, uint16_t adcAction, uint16_t dacAction,
                           uint8_t out[kCommandSize]) {
  std::memset(out, 0, kCommandSize);
  WriteU16(out + 0, 18);
  WriteU16(out + 4, adcAction);
  WriteU16(out + 6, dacAction);
  WriteU16(out + 12, b.U16(blk::kIdWordC));
  WriteU32(out + 20, b.U32(blk::kAdcChannelMask));
  WriteU32(out + 24, b.U32(blk::kDacChannelMask));
  WriteU32(out + 28, b.U32(blk::kAdcMaskB));
  WriteU32(out + 32, b.U32(blk::kAdcWord20));
  WriteU16(out + 36, b.U16(blk::kAdcActiveCount));
  WriteU16(out + 38, b.U16(blk::kDacActive));
  // Sends 16 of the 32 codes, the same half that ParseReply reads back.
  std::memcpy(out + 40, b.bytes + blk::kChannelCode, 32);
  // Only the low half of the field is sent. The high half shows up just in flag bit 5, which is
  // set when either half is nonzero.
  WriteU32(out + 72, b.U32(blk::kWord1480));
  WriteU32(out + 76, 0);
  std::memcpy(out + 104, b.bytes + blk::kChannelCode2, 32);
  std::memcpy(out + 168, b.bytes + blk::kDacCode, 8);
  // The bit order must match ParseReply, including the inverted bit 4: flags A and D with
  // kWord1068 at 0 give 1 + 8 + 16 = 25.
  uint16_t flags = 0;
  if (b.U16(blk::kFlagA) != 0) flags |= 1u << 0;
  if (b.U16(blk::kFlagB) != 0) flags |= 1u << 1;
  if (b.U16(blk::kFlagC) != 0) flags |= 1u << 2;
  if (b.U16(blk::kFlagD) != 0) flags |= 1u << 3;
  if (b.U32(blk::kWord1068) == 0) flags |= 1u << 4;
  if (b.U32(blk::kWord1480) != 0 || b.U32(blk::kWord1480 + 4) != 0) flags |= 1u << 5;
  WriteU16(out + 184, flags);
  out[186] = static_cast<uint8_t>(b.U16(blk::kSyncWord));
  WriteU16(out + 188, static_cast<uint16_t>(b.U32(blk::kWord752)));
  WriteU16(out + 190, static_cast<uint16_t>(b.U32(blk::kWord1096)));
  WriteU16(out + 192, b.U16(blk::kAdcWordsPerPacket));
  WriteU16(out + 194, b.U16(blk::kDacWordsPerBlock));
  WriteU32(out + 196, b.U32(blk::kWord1316));
  WriteU32(out + 216, b.U32(blk::kDigitalInputs));
  WriteU32(out + 220, b.U32(blk::kDigitalOutputs));
  WriteU32(out + 312, b.U32(blk::kWord1116));
  WriteU32(out + 316, b.U32(blk::kOutputEnable));
  WriteU64(out + 480, b.U64(blk::kStamp));
}

// All checks come before the first write, so a refused call leaves the owner's block as it was.
int ApplyPutInfo(DeviceInfoBlock& o, const DeviceInfoBlock& c) {
  const unsigned adcCount = o.U16(blk::kAdcChannelCount);
  if (adcCount < 32) {
    // The limit is 64 bits wide so that it compares cleanly with a full 32-bit mask. With 4
    // channels it is 16: mask 0xF passes and 0x10 is refused. With 32 channels every mask is valid
    // and the test is skipped.
    const uint64_t limit = uint64_t{1} << adcCount;
    if (c.U32(blk::kAdcChannelMask) >= limit || c.U32(blk::kAdcMaskB) >= limit) {
      return LANX_ERR_OUT_OF_RANGE;
    }
  }
  const unsigned dacCount = o.U16(blk::kDacChannelCount);
  if (dacCount < 32 && c.U32(blk::kDacChannelMask) >= (uint64_t{1} << dacCount)) {
    return LANX_ERR_DAC_MASK;
  }

  // Fields copied without change. For the DAC only the first code and factor are taken, 2 of 8 and
  // 8 of 32 bytes. The sync word, the sizes and kWord1316 are left out because they are merged or
  // clamped below.
  static constexpr FieldExtent kCopied[] = {
      {blk::kAdcChannelMask, 4}, {blk::kAdcMaskB, 4}, {blk::kAdcWord20, 4},
      {blk::kChannelCode, 64}, {blk::kChannelFactor, 256}, {blk::kDacCode, 2},
      {blk::kDacFactor, 8}, {blk::kFlagA, 2}, {blk::kFlagC, 2}, {blk::kWord716, 2},
      {blk::kWord718, 2}, {blk::kFlagB, 2}, {blk::kFlagD, 2}, {blk::kReal728, 8},
      {blk::kReal736, 8}, {blk::kReal744, 8}, {blk::kWord752, 4}, {blk::kReal824, 8},
      {blk::kDacChannelMask, 4}, {blk::kWord1064, 4}, {blk::kWord1068, 4},
      {blk::kReal1072, 8}, {blk::kReal1080, 8}, {blk::kReal1088, 8}, {blk::kWord1096, 4},
      {blk::kDigitalOutputs, 4}, {blk::kWord1116, 4}, {blk::kOutputEnable, 4},
      {blk::kReal1328, 8}, {blk::kWord1480, 8},
  };
  for (const FieldExtent& f : kCopied) CopyField(o, c, f.offset, f.size);
  o.SetU16(blk::kSyncWord,
           static_cast<uint16_t>((o.U16(blk::kSyncWord) & 0xFF00u) | (c.U16(blk::kSyncWord) & 0xFFu)));
  // A caller's sizes are pulled into range instead of refused, so 0 packets become 1 and 100
  // become 64. This must come before the products are recomputed.
  o.SetU16(blk::kAdcPacketsPerRead, Clamp16(c.U16(blk::kAdcPacketsPerRead), 1, 64));
  o.SetU16(blk::kDacBlocksPerBatch, Clamp16(c.U16(blk::kDacBlocksPerBatch), 1, 2));
  o.SetU16(blk::kAdcWordsPerPacket, Clamp16(c.U16(blk::kAdcWordsPerPacket), 2, 504));
  o.SetU16(blk::kDacWordsPerBlock, Clamp16(c.U16(blk::kDacWordsPerBlock), 2, 512));
  RecomputeActive(o);
  RecomputeWordsPerRead(o);
  uint32_t word1316 = c.U32(blk::kWord1316);
  if (word1316 < 128) word1316 = 128;
  // The cap is applied last, so it wins over the minimum of 128 should the owner's kWord1320 be
  // smaller.
  if (word1316 > o.U32(blk::kWord1320)) word1316 = o.U32(blk::kWord1320);
  o.SetU32(blk::kWord1316, word1316);
  return 0;
}

void ApplyPutData(DeviceInfoBlock& o, const DeviceInfoBlock& c) {
  // Identity words, channel counts, limits and the two block sizes, which a caller cannot change
  // this way.
  static constexpr FieldExtent kKept[] = {
      {blk::kIdWordA, 2}, {blk::kDacFitted, 2}, {blk::kIdWordC, 2}, {blk::kBlockFormat, 2},
      {blk::kWord760, 4}, {blk::kWord764, 4}, {blk::kLimitWords, 8},
      {blk::kAdcChannelCount, 2}, {blk::kDacChannelCount, 2}, {blk::kWord1052, 4},
      {blk::kWord1056, 4}, {blk::kAdcMinPackets, 2}, {blk::kDacMinBlocks, 2},
      {blk::kAdcWordsMax, 2}, {blk::kDacWordsMax, 2}, {blk::kAdcWordsPerPacket, 2},
      {blk::kDacWordsPerBlock, 2},
  };
  // A full copy is needed because the next line overwrites the owner's block, and the kept fields
  // are restored from it.
  const DeviceInfoBlock previous = o;
  o = c;
  for (const FieldExtent& f : kKept) CopyField(o, previous, f.offset, f.size);
  o.SetU16(blk::kHeader, 0);
  o.SetU32(blk::kStatus, 0);
  o.SetU32(blk::kAdcRingSize, kRingSamples);
  o.SetU32(blk::kDacRingSize, kRingSamples);
  SetDriverIdentity(o);
  // Combines the caller's packets per read with the owner's kept packet size: 4 packets of 480
  // words give 1920. The product in the caller's block may rest on another packet size.
  o.SetU32(blk::kAdcWordsPerRead,
           uint32_t{c.U16(blk::kAdcPacketsPerRead)} * previous.U16(blk::kAdcWordsPerPacket));
  o.SetU32(blk::kDacWordsPerBatch,
           uint32_t{c.U16(blk::kDacBlocksPerBatch)} * previous.U16(blk::kDacWordsPerBlock));
  // A caller's addresses mean nothing in the owner or in other processes.
  o.ClearProcessLocal();
}

}  // namespace lanx
