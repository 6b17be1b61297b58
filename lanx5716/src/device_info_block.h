// The 2048-byte device information block: field offsets and the five mappings
// between the block and the module's 512-byte command blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_order.h"

namespace lanx {

constexpr size_t kBlockSize = 2048;
constexpr size_t kCommandSize = 512;

// Field offsets. The three pointers have 8-byte homes in the unlisted tail
// (this is a 64-bit process); their 4-byte slots stay 0.
namespace blk {
constexpr size_t kHeader = 0, kDirection = 2, kIdWordA = 4, kDacFitted = 6, kIdWordC = 8,
                 kAdcRunning = 10, kAdcChannelMask = 12, kAdcMaskB = 16, kAdcWord20 = 20,
                 kAdcActiveCount = 24, kDacActive = 26, kChannelCode = 28, kBlockFormat = 92,
                 kChannelFactor = 96, kChannelCode2 = 352, kChannelFactor2 = 416, kDacCode = 672,
                 kDacFactor = 680, kFlagA = 712, kFlagC = 714, kWord716 = 716, kWord718 = 718,
                 kSyncWord = 720, kFlagB = 722, kFlagD = 724, kReal728 = 728, kReal736 = 736,
                 kReal744 = 744, kWord752 = 752, kAdcWordsPerRead = 756, kWord760 = 760,
                 kWord764 = 764, kAdcRingViewSlot = 768, kDacRingViewSlot = 772, kAdcRingSize = 776,
                 kDacRingSize = 780, kAdcWriteIndex = 784, kDacReadIndex = 788, kWord792 = 792,
                 kLimitWords = 796, kWord804 = 804, kAdcScale = 808, kDacScale = 816,
                 kReal824 = 824, kAdcChannelCount = 832, kDacChannelCount = 834,
                 kAdcPacketCounter = 840, kStamp = 848, kStamp2 = 856, kStamp3 = 864,
                 kStampUnit = 872, kStatus = 880, kChangeCounter = 884, kStampWord2 = 888,
                 kBufferSlot = 892, kBufferSize = 896, kStampWord3 = 900, kAuxMode = 904,
                 kAuxParamA = 906, kAuxParamB = 908, kAuxParamC = 910, kDeviceType = 912,
                 kWord914 = 914, kNetBytes = 916, kWord940 = 940, kWord944 = 944, kByte946 = 946,
                 kZeroByte947 = 947, kModelName = 948, kDriverVersion = 980, kStampMarker = 1040,
                 kDacWordsPerBatch = 1044, kDacRunning = 1048, kWord1052 = 1052, kWord1056 = 1056,
                 kDacChannelMask = 1060, kWord1064 = 1064, kWord1068 = 1068, kReal1072 = 1072,
                 kReal1080 = 1080, kReal1088 = 1088, kWord1096 = 1096, kDigitalInputs = 1100,
                 kDigitalOutputs = 1104, kDriverCode = 1112, kWord1116 = 1116,
                 kOutputEnable = 1120, kAdcWordsPerPacket = 1124, kDacWordsPerBlock = 1126,
                 kAdcWordsMax = 1128, kDacWordsMax = 1130, kAdcPacketsPerRead = 1132,
                 kDacBlocksPerBatch = 1134, kAdcMinPackets = 1136, kDacMinBlocks = 1138,
                 kUnitCount = 1156, kAdcRangeWord = 1172, kDacRangeWord = 1300, kWord1316 = 1316,
                 kWord1320 = 1320, kReal1328 = 1328, kWord1480 = 1480, kReplyWords = 1488,
                 kReplyBytes = 1512,
                 // 8-byte pointer homes.
                 kAdcRingView = 1520, kDacRingView = 1528, kBuffer = 1536;
}  // namespace blk

constexpr uint32_t kDeviceTypeQm310 = 19;
constexpr uint32_t kRingSamples = 1048576;
constexpr const char kDriverVersionText[] = "Driver LAN for QM310 version 5.0.2 Aug  5 2015";
// Listed as 64 characters, but the stamp marker sits at 1040: the field ends
// there, so writing the version never touches the marker.
constexpr size_t kDriverVersionSize = blk::kStampMarker - blk::kDriverVersion;
constexpr uint32_t kDriverCodeValue = 0x4000B;
constexpr double kDefaultDacScale = 1.1641532182693481e-9;

// Parameter-command actions.
constexpr uint16_t kActionNone = 0, kActionStart = 1, kActionApply = 2, kActionStop = 0xFFFF;

struct DeviceInfoBlock {
  uint8_t bytes[kBlockSize];

  uint8_t U8(size_t off) const { return bytes[off]; }
  uint16_t U16(size_t off) const { return ReadU16(bytes + off); }
  uint32_t U32(size_t off) const { return ReadU32(bytes + off); }
  uint64_t U64(size_t off) const { return ReadU64(bytes + off); }
  double F64(size_t off) const { return ReadF64(bytes + off); }
  void SetU8(size_t off, uint8_t v) { bytes[off] = v; }
  void SetU16(size_t off, uint16_t v) { WriteU16(bytes + off, v); }
  void SetU32(size_t off, uint32_t v) { WriteU32(bytes + off, v); }
  void SetU64(size_t off, uint64_t v) { WriteU64(bytes + off, v); }
  void SetF64(size_t off, double v) { WriteF64(bytes + off, v); }
  void* Pointer(size_t home) const;
  void SetPointer(size_t home, const void* p);

  // Zeroes offset 888, the buffer and ring pointers (homes and 4-byte slots):
  // the owner's copy never carries a process-local address.
  void ClearProcessLocal();
};
static_assert(sizeof(DeviceInfoBlock) == kBlockSize, "the block is 2048 bytes");

// First contact: the reply to the first status command. Returns 0 or the
// device-type error (14, or the reported type when larger); on error the block
// is left as it was. serialWord receives the u32 at reply 300.
int FirstContact(DeviceInfoBlock& info, const uint8_t* reply, uint32_t& serialWord);

// Parse reply (status 0): refreshes the block; the reply is clamped in place.
// stampWords receives reply 480, 484, 176 and 180.
void ParseReply(DeviceInfoBlock& info, uint8_t* reply, uint32_t stampWords[4]);

// The CMD_SET_PARAMETERS block (all other bytes 0).
void BuildParameterCommand(const DeviceInfoBlock& info, uint16_t adcAction, uint16_t dacAction,
                           uint8_t out[kCommandSize]);

// Returns 0, kErrOutOfRange or kErrDacMask; the owner's block changes only on 0.
int ApplyPutInfo(DeviceInfoBlock& owner, const DeviceInfoBlock& caller);

// The caller's block replaces the owner's except the fields the owner protects.
void ApplyPutData(DeviceInfoBlock& owner, const DeviceInfoBlock& caller);

}  // namespace lanx
