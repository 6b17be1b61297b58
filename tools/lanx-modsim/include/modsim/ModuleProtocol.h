#pragma once
// Wire constants of the module's TCP protocol as the lanx5716 driver speaks it:
// three connections at P, P + 1 and P + 2, a u32 greeting length and body on
// each, then 1024-byte units. A command unit is a 512-byte block followed by 512
// zero bytes; a reply unit is a 512-byte block followed by 512 zero bytes.

#include <cstddef>
#include <cstdint>

namespace modsim {

constexpr std::size_t kUnitBytes = 1024;
constexpr std::size_t kBlockBytes = 512;
constexpr std::uint32_t kDriverGreetingMax = 2048; // the driver closes above this
constexpr std::uint32_t kOversizeGreeting = 3000;

enum class Channel : int { Command = 0, Data = 1, Dac = 2 };
constexpr int kChannelCount = 3;

// Command codes (u16 at offset 0 of the command block).
constexpr std::uint16_t kCmdStatus = 0;
constexpr std::uint16_t kCmdReadInputs = 1;
constexpr std::uint16_t kCmdWriteOutputs = 2;
constexpr std::uint16_t kCmdOutputEnable = 3;
constexpr std::uint16_t kCmdSetParameters = 18;

// Auxiliary command codes (u32 at 0, count u32 at 4, payload from 8).
constexpr std::uint32_t kCmdRegistratorMode = 0x208;
constexpr std::uint32_t kCmdResetAm = 0x298;
constexpr std::uint32_t kCmdReadUt = 0x300;
constexpr std::uint32_t kCmdSyncTime = 0x301;
constexpr std::uint32_t kCmdSyncConfig = 0x302;
constexpr std::uint32_t kCmdSyncConfigPlain = 0x303;
constexpr std::uint32_t kCmdUartWrite = 0x304;
constexpr std::uint32_t kCmdUartRead = 0x305;
constexpr std::uint32_t kCmdUartConfig = 0x306;
constexpr std::uint32_t kCmdUartSwitch = 0x307;
constexpr std::uint32_t kCmdUartReadFrom = 0x308;
constexpr std::uint32_t kCmdAsyncGate = 0x309;
constexpr std::size_t kAuxPayloadOffset = 8;
constexpr std::size_t kAuxPayloadMax = 504;

// Stream actions of the parameter command (u16 at 4 for the ADC, 6 for the DAC).
constexpr std::uint16_t kActionNone = 0;
constexpr std::uint16_t kActionStart = 1;
constexpr std::uint16_t kActionApply = 2;
constexpr std::uint16_t kActionStop = 0xFFFF;

// Reply status values (u16 at offset 0 of a reply); the driver only tells 0 from
// the rest.
constexpr std::uint16_t kStatusOk = 0;
constexpr std::uint16_t kStatusRefused = 1;      // injected refusal
constexpr std::uint16_t kStatusBadParameter = 2; // channel mask beyond the channels
constexpr std::uint16_t kStatusUnknownCode = 3;

// ADC packet: samples from 0, packet counter u64 at 1016.
constexpr std::size_t kPacketCounterOffset = 1016;
constexpr std::uint16_t kAdcWordsMax = 504;
constexpr std::uint16_t kDacWordsMax = 512;

// Field offsets inside the 512-byte command and reply blocks.
namespace field {
constexpr std::size_t kCode = 0; // command code / reply status
constexpr std::size_t kAdcAction = 4;
constexpr std::size_t kDacAction = 6;
constexpr std::size_t kIdWordA = 8;
constexpr std::size_t kDacFitted = 10;
constexpr std::size_t kIdWordC = 12;
constexpr std::size_t kAdcChannelCount = 14;
constexpr std::size_t kDacChannelCount = 16;
constexpr std::size_t kAdcChannelMask = 20;
constexpr std::size_t kDacChannelMask = 24;
constexpr std::size_t kAdcMaskB = 28;
constexpr std::size_t kAdcWord20 = 32;
constexpr std::size_t kAdcActiveCount = 36;
constexpr std::size_t kDacActive = 38;
constexpr std::size_t kChannelCodes = 40;   // u16[16]
constexpr std::size_t kHostWords = 72;      // u32[2] from the host, echoed
constexpr std::size_t kReplyWords = 72;     // 72..99 in a reply
constexpr std::size_t kChannelCodes2 = 104; // u16[16]
constexpr std::size_t kDacCodes = 168;      // u16[4]
constexpr std::size_t kModuleTimeLow = 176; // module clock, 100 ns units
constexpr std::size_t kModuleTimeHigh = 180;
constexpr std::size_t kFlags = 184;
constexpr std::size_t kSyncLow = 186;
constexpr std::size_t kWord752 = 188;
constexpr std::size_t kWord1096 = 190;
constexpr std::size_t kAdcWordsPerPacket = 192;
constexpr std::size_t kDacWordsPerBlock = 194;
constexpr std::size_t kWord1316 = 196;
constexpr std::size_t kDigitalInputs = 216;
constexpr std::size_t kDigitalOutputs = 220;
constexpr std::size_t kAuxMode = 224;
constexpr std::size_t kAuxParamA = 226;
constexpr std::size_t kAuxParamB = 228;
constexpr std::size_t kWord914 = 234;
constexpr std::size_t kNetBytes = 236; // 24 bytes
constexpr std::size_t kNetBytesSize = 24;
constexpr std::size_t kWord940 = 260;
constexpr std::size_t kWord944 = 264;
constexpr std::size_t kByte946 = 266;
constexpr std::size_t kModelName = 268; // NUL-terminated, up to 31 characters
constexpr std::size_t kModelNameSize = 32;
constexpr std::size_t kSerial = 300;
constexpr std::size_t kDeviceType = 304;
constexpr std::size_t kWord1116 = 312;
constexpr std::size_t kOutputEnable = 316;
constexpr std::size_t kAdcScale = 320;      // f32
constexpr std::size_t kDacScale = 328;      // f32
constexpr std::size_t kAdcRangeWords = 336; // u32[32]
constexpr std::size_t kDacRangeWords = 464; // u32[4]
constexpr std::size_t kHostStampLow = 480;  // host stamp, echoed
constexpr std::size_t kHostStampHigh = 484;
constexpr std::size_t kUnitCount = 504;
} // namespace field

} // namespace modsim
