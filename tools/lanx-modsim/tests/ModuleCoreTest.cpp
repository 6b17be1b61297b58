// The module's replies as the driver parses them, without sockets.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "LoopbackClient.h"
#include "modsim/ByteOrder.h"
#include "modsim/ModuleCore.h"

namespace modsim {
namespace {

using test::auxCommand;
using test::Block;
using test::parameterCommand;

// Copies the block into a zeroed full unit, the form handle() is given throughout these tests, and
// passes the module time explicitly so that clock fields can be predicted.
CommandOutcome run(ModuleCore& core, const Block& block, std::uint64_t time = 0) {
  std::array<std::uint8_t, kUnitBytes> unit{};
  std::memcpy(unit.data(), block.data(), block.size());
  return core.handle(ConstBytes{unit.data(), unit.size()}, time);
}

// The result points into the outcome's reply and owns nothing. Passing a temporary outcome works
// within a single expression, but a view kept in a variable needs the outcome stored in a variable
// too.
ConstBytes replyOf(const CommandOutcome& o) {
  return ConstBytes{o.reply.data(), kBlockBytes};
}

// Reads up to the first zero byte, so the comparison also shows that the name in the reply is
// terminated.
std::string textAt(ConstBytes b, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(b.data + offset));
}

TEST(ModuleCore, StatusReplyCarriesWhatTheDriverParses) {
  ModuleCore core{ModuleIdentity{}};
  core.setBasePort(40000);
  Block status{};
  writeU32(MutableBytes{status.data(), status.size()}, field::kHostStampLow, 0x11223344);
  writeU32(MutableBytes{status.data(), status.size()}, field::kHostStampHigh, 0x55667788);
  // The time has a different value in each half, so swapped words would show: the low word must
  // come back as 0x12345678 and the high word as 0xA.
  const CommandOutcome o = run(core, status, 0x0000000A12345678ull);
  const ConstBytes r = replyOf(o);

  EXPECT_EQ(readU16(r, 0), kStatusOk);
  EXPECT_EQ(readU32(r, field::kDeviceType), 19u);
  EXPECT_EQ(readU32(r, field::kSerial), 310042u);
  EXPECT_EQ(readU16(r, field::kAdcChannelCount), 2);
  EXPECT_EQ(readU16(r, field::kDacChannelCount), 1);
  EXPECT_EQ(readU16(r, field::kDacFitted), 1);
  EXPECT_EQ(readU16(r, field::kUnitCount), 2);
  EXPECT_EQ(textAt(r, field::kModelName), "QM310");
  EXPECT_FLOAT_EQ(readF32(r, field::kAdcScale), 10.0f / 32768.0f);
  EXPECT_FLOAT_EQ(readF32(r, field::kDacScale), 5.0f / 32768.0f);
  // Range words share the scale's top four bits (the driver keeps them then);
  // entries past the channel count are 0.
  const std::uint32_t a = readU32(r, field::kAdcScale);
  // As a float, 10/32768 has the bits 0x39A00000, so both range words must start with the hex
  // digit 3. The DAC scale 5/32768 is 0x39200000 and starts with 3 as well. The non-zero check
  // keeps an empty word from passing as a range.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(readU32(r, field::kAdcRangeWords + 4 * i) >> 28, a >> 28) << i;
    EXPECT_NE(readU32(r, field::kAdcRangeWords + 4 * i), 0u);
  }
  EXPECT_EQ(readU32(r, field::kAdcRangeWords + 8), 0u);
  EXPECT_EQ(readU32(r, field::kDacRangeWords) >> 28, readU32(r, field::kDacScale) >> 28);
  EXPECT_EQ(readU32(r, field::kDacRangeWords + 4), 0u);
  // Power-on stream settings of a two-channel module.
  EXPECT_EQ(readU32(r, field::kAdcChannelMask), 0x3u);
  EXPECT_EQ(readU16(r, field::kAdcWordsPerPacket), 240);
  EXPECT_EQ(readU16(r, field::kDacWordsPerBlock), 500);
  // Host stamp echoed, module clock reported.
  EXPECT_EQ(readU32(r, field::kHostStampLow), 0x11223344u);
  EXPECT_EQ(readU32(r, field::kHostStampHigh), 0x55667788u);
  EXPECT_EQ(readU32(r, field::kModuleTimeLow), 0x12345678u);
  EXPECT_EQ(readU32(r, field::kModuleTimeHigh), 0xAu);
  // The port given to setBasePort() above comes back 18 bytes into the network bytes.
  EXPECT_EQ(readU16(r, field::kNetBytes + 18), 40000);
  // The second half of the reply unit is zero.
  for (std::size_t i = kBlockBytes; i < kUnitBytes; ++i)
    ASSERT_EQ(o.reply[i], 0) << i;
}

TEST(ModuleCore, IdentityFollowsTheConfiguration) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t mask;
    std::uint16_t words;
  };
  // The mask has one bit per channel: 4 channels give 0xF and 6 give 0x3F. It is full at 32, so 40
  // channels leave it at 0xFFFFFFFF while the channel count still reports 40. The default packet
  // is 240 words in the cases up to 4 channels and 480 in those from 6 on.
  for (const Case c : {Case{1, 0x1, 240}, Case{4, 0xF, 240}, Case{6, 0x3F, 480},
                       Case{32, 0xFFFFFFFF, 480}, Case{40, 0xFFFFFFFF, 480}}) {
    ModuleIdentity id;
    id.adcChannels = c.channels;
    id.deviceType = 7;
    id.modelName = "QM745X";
    id.unitCount = 1;
    ModuleCore core{id};
    const CommandOutcome o = run(core, Block{});
    const ConstBytes r = replyOf(o);
    EXPECT_EQ(readU16(r, field::kAdcChannelCount), c.channels);
    EXPECT_EQ(readU32(r, field::kAdcChannelMask), c.mask) << c.channels;
    EXPECT_EQ(readU16(r, field::kAdcWordsPerPacket), c.words) << c.channels;
    EXPECT_EQ(readU32(r, field::kDeviceType), 7u);
    EXPECT_EQ(readU16(r, field::kUnitCount), 1);
    EXPECT_EQ(textAt(r, field::kModelName), "QM745X");
  }
}

TEST(ModuleCore, ParameterCommandSetsTheStreamAndReportsItsActions) {
  ModuleCore core{ModuleIdentity{}};
  // Mask 0x2 selects the second channel alone, which is why the active count at the end is 1 on a
  // two-channel module.
  Block p = parameterCommand(kActionStart, kActionStop, 100, 0x2);
  writeU32(MutableBytes{p.data(), p.size()}, field::kWord1116, 0xABCD);
  const CommandOutcome o = run(core, p);
  EXPECT_TRUE(o.parametersApplied);
  EXPECT_EQ(o.adcAction, kActionStart);
  EXPECT_EQ(o.dacAction, kActionStop);
  EXPECT_EQ(readU16(replyOf(o), field::kAdcWordsPerPacket), 100);
  EXPECT_EQ(readU32(replyOf(o), field::kAdcChannelMask), 0x2u);
  EXPECT_EQ(readU32(replyOf(o), field::kWord1116), 0xABCDu);

  // A status command carries settings too, but never changes them.
  Block status = parameterCommand(kActionStart, kActionNone, 300, 0x1);
  // Changing just the code turns a full parameter command into a status command. Its 300 words and
  // mask 0x1 must then be ignored, so the reply still shows the 100 words set before, and the
  // parameter command count stays at 1.
  writeU16(MutableBytes{status.data(), status.size()}, field::kCode, kCmdStatus);
  const CommandOutcome s = run(core, status);
  EXPECT_FALSE(s.parametersApplied);
  EXPECT_EQ(readU16(replyOf(s), field::kAdcWordsPerPacket), 100);
  EXPECT_EQ(core.state().parameterCommands, 1u);
  EXPECT_EQ(core.adcWordsPerPacket(), 100);
  EXPECT_EQ(core.adcActiveCount(), 1);
}

TEST(ModuleCore, ParameterValuesAreCheckedAndClamped) {
  ModuleCore core{ModuleIdentity{}};
  // Channel 2 does not exist on a two-channel module: refused, nothing taken.
  const CommandOutcome bad = run(core, parameterCommand(kActionStart, 0, 100, 0x4));
  EXPECT_EQ(bad.status, kStatusBadParameter);
  EXPECT_EQ(readU16(replyOf(bad), 0), kStatusBadParameter);
  EXPECT_FALSE(bad.parametersApplied);
  // The command asked for 100 words along with the bad mask. Finding the power-on 240 shows that a
  // refused command leaves no part of its settings behind.
  EXPECT_EQ(core.adcWordsPerPacket(), 240);

  // Unlike a bad mask, a word count out of range is not refused but moved to the nearest limit:
  // 600 becomes 504, and 0 becomes 2.
  EXPECT_EQ(readU16(replyOf(run(core, parameterCommand(0, 0, 600))), field::kAdcWordsPerPacket),
            504);
  EXPECT_EQ(readU16(replyOf(run(core, parameterCommand(0, 0, 0))), field::kAdcWordsPerPacket), 2);
}

TEST(ModuleCore, DigitalInputsAndOutputs) {
  ModuleCore core{ModuleIdentity{}};
  core.setDigitalInputs(0xA5);
  Block read{};
  writeU16(MutableBytes{read.data(), read.size()}, 0, kCmdReadInputs);
  EXPECT_EQ(readU32(replyOf(run(core, read)), field::kDigitalInputs), 0xA5u);

  Block outputs{};
  writeU16(MutableBytes{outputs.data(), outputs.size()}, 0, kCmdWriteOutputs);
  writeU32(MutableBytes{outputs.data(), outputs.size()}, field::kDigitalOutputs, 0x0F0F);
  EXPECT_EQ(readU32(replyOf(run(core, outputs)), field::kDigitalOutputs), 0x0F0Fu);

  Block enable{};
  writeU16(MutableBytes{enable.data(), enable.size()}, 0, kCmdOutputEnable);
  writeU32(MutableBytes{enable.data(), enable.size()}, field::kOutputEnable, 0x3);
  const CommandOutcome e = run(core, enable);
  EXPECT_EQ(readU32(replyOf(e), field::kOutputEnable), 0x3u);
  // The enable command carried zero in its outputs field, yet the reply shows 0x0F0F from the
  // command before. Each command changes its own setting, and the reply reports the stored state.
  EXPECT_EQ(readU32(replyOf(e), field::kDigitalOutputs), 0x0F0Fu);
  EXPECT_EQ(core.state().digitalOutputs, 0x0F0Fu);
  EXPECT_EQ(core.state().outputEnable, 0x3u);
}

TEST(ModuleCore, RefusalsAndUnknownCodes) {
  ModuleCore core{ModuleIdentity{}};
  // The count covers commands of different kinds: the status and the start command below use up
  // the two refusals, and the third command succeeds.
  core.refuseNext(2);
  EXPECT_EQ(run(core, Block{}).status, kStatusRefused);
  const CommandOutcome refusedStart = run(core, parameterCommand(kActionStart, 0));
  EXPECT_EQ(refusedStart.status, kStatusRefused);
  // A refused start must not be marked as applied, or a caller acting on the outcome would start a
  // stream that the reply has denied.
  EXPECT_FALSE(refusedStart.parametersApplied);
  EXPECT_EQ(run(core, Block{}).status, kStatusOk);

  Block unknown{};
  writeU16(MutableBytes{unknown.data(), unknown.size()}, 0, 77);
  EXPECT_EQ(run(core, unknown).status, kStatusUnknownCode);
  // An unknown auxiliary code, written as 32 bits, must end in the same status as the unknown
  // 16-bit code above.
  EXPECT_EQ(run(core, auxCommand(0x250, 0)).status, kStatusUnknownCode);
}

TEST(ModuleCore, UartLoopback) {
  ModuleCore core{ModuleIdentity{}};
  const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', ' ', 'u', 'a', 'r', 't'};
  const CommandOutcome w = run(core, auxCommand(kCmdUartWrite, 10, text));
  // In an auxiliary reply, word 0 is the status and the word at 4 is the byte count; data starts
  // at 8.
  EXPECT_EQ(readU32(replyOf(w), 0), 0u);
  EXPECT_EQ(readU32(replyOf(w), 4), 10u);

  // Both read codes draw from the same queue. Taking 4 of the 10 bytes leaves "o uart", so the
  // next read asks for 504 and gets 6. A read of the empty queue is no error and reports 0 bytes.
  const CommandOutcome r1 = run(core, auxCommand(kCmdUartRead, 4));
  ASSERT_EQ(readU32(replyOf(r1), 4), 4u);
  EXPECT_EQ(std::memcmp(r1.reply.data() + 8, "hell", 4), 0);
  const CommandOutcome r2 = run(core, auxCommand(kCmdUartReadFrom, 504));
  ASSERT_EQ(readU32(replyOf(r2), 4), 6u);
  EXPECT_EQ(std::memcmp(r2.reply.data() + 8, "o uart", 6), 0);
  EXPECT_EQ(readU32(replyOf(run(core, auxCommand(kCmdUartRead, 504))), 4), 0u);

  // A count above the payload room is taken as 504.
  std::vector<std::uint8_t> big(504, 0x5A);
  EXPECT_EQ(readU32(replyOf(run(core, auxCommand(kCmdUartWrite, 1000, big))), 4), 504u);
  // The record of written bytes is not drained by reads, so it holds 10 + 504 = 514. The pending
  // count is 504, because the first 10 were already read back.
  EXPECT_EQ(core.uartWritten().size(), 514u);
  EXPECT_EQ(core.state().uartPending, 504u);

  // An injected count is reported once, with the real payload.
  core.overrideNextAuxCount(600);
  const CommandOutcome over = run(core, auxCommand(kCmdUartRead, 504));
  EXPECT_EQ(readU32(replyOf(over), 4), 600u);
  // Offset 8 + 503 is the last of the 504 real bytes, so the payload is complete although the
  // count claims 600. That read also emptied the queue, and the next one reports a true 0.
  EXPECT_EQ(over.reply[8 + 503], 0x5A);
  EXPECT_EQ(readU32(replyOf(run(core, auxCommand(kCmdUartRead, 504))), 4), 0u);
}

TEST(ModuleCore, AuxiliaryFunctionsStoreAndReport) {
  ModuleCore core{ModuleIdentity{}};
  // UART config 0x35 as the driver places it: 5 at 8, 1 at 14 and 16, 0 at 18.
  const CommandOutcome cfg =
      run(core, auxCommand(kCmdUartConfig, 0, {5, 0, 9, 0, 7, 0, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(readU32(replyOf(cfg), 4), 0u);
  // This is a copy of the state, so later commands don't show in it. It has to be taken again
  // before the checks at the end.
  ModuleState s = core.state();
  EXPECT_TRUE(s.uartConfigured);
  // The payload bytes pair up low byte first into six 16-bit words: 5, 0 is 5 and 9, 0 is 9.
  EXPECT_EQ(s.uartConfig, (std::array<std::uint16_t, 6>{5, 9, 7, 1, 1, 0}));
  // The status reply shows the UART setting at 224..228.
  const CommandOutcome statusReply = run(core, Block{});
  const ConstBytes status = replyOf(statusReply);
  EXPECT_EQ(readU16(status, field::kAuxMode), 1);
  EXPECT_EQ(readU16(status, field::kAuxParamA), 5);
  EXPECT_EQ(readU16(status, field::kAuxParamB), 9);

  // The command's count is 0, yet the reply reports the 4 bytes of the switch value. The gate
  // below likewise reports 2, and its bytes 0x34, 0x12 are stored as 0x1234.
  const CommandOutcome sw = run(core, auxCommand(kCmdUartSwitch, 0, {3, 0, 0, 0}));
  EXPECT_EQ(readU32(replyOf(sw), 4), 4u);
  EXPECT_EQ(readU32(replyOf(sw), 8), 3u);
  const CommandOutcome gate = run(core, auxCommand(kCmdAsyncGate, 0, {0x34, 0x12}));
  EXPECT_EQ(readU32(replyOf(gate), 4), 2u);
  run(core, auxCommand(kCmdSyncConfig, 4, {2, 0, 8, 0}));
  const CommandOutcome time = run(core, auxCommand(kCmdSyncTime, 0), 0x0001000200030004ull);
  EXPECT_EQ(readU32(replyOf(time), 4), 12u);
  // The clock 0x0001000200030004 goes out lowest word first, as 4, 3, 2, 1. Mode 2 and the first
  // word of the sync payload follow, which makes six words, or the 12 bytes reported.
  const std::uint16_t words[6] = {4, 3, 2, 1, 2, 2}; // clock, mode, parameter A
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(readU16(replyOf(time), 8 + 2 * i), words[i]) << i;
  // Has to follow the time request: it changes the mode from the 2 expected there to the 1 checked
  // at the end.
  run(core, auxCommand(kCmdSyncConfigPlain, 0));
  const CommandOutcome ut = run(core, auxCommand(kCmdReadUt, 16));
  ASSERT_EQ(readU32(replyOf(ut), 4), 16u);
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_EQ(ut.reply[8 + i], ModuleCore::utTableByte(i));
  const CommandOutcome reg = run(core, auxCommand(kCmdRegistratorMode, 3, {1, 2, 3}));
  EXPECT_EQ(readU32(replyOf(reg), 4), 3u);
  // Puts two bytes in the queue so that the reset has something to empty. Without them the final
  // pending count of 0 would prove nothing.
  core.pushUartInput(reinterpret_cast<const std::uint8_t*>("xy"), 2);
  run(core, auxCommand(kCmdResetAm, 0));

  s = core.state();
  EXPECT_EQ(s.uartSwitch, 3u);
  EXPECT_EQ(s.gate, 0x1234);
  EXPECT_EQ(s.syncMode, 1);
  EXPECT_EQ(s.registratorPayload, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(s.resets, 1u);
  EXPECT_EQ(s.uartPending, 0u); // a reset empties the UART
}

// Whatever a host sends, the module answers with one well-formed reply unit.
TEST(ModuleCore, AnyCommandBytesGetAReply) {
  // One core takes all 5000 commands, so odd settings left by one command are in force for those
  // after it.
  ModuleCore core{ModuleIdentity{}};
  // The fixed seed makes each run send the same bytes, so the index printed on a failure leads
  // back to the same command.
  std::mt19937 random(20261222);
  const std::uint32_t codes[] = {0,     1,     2,     3,     18,    0x208, 0x298, 0x300, 0x301,
                                 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309};
  for (int i = 0; i < 5000; ++i) {
    std::array<std::uint8_t, kUnitBytes> unit;
    for (auto& b : unit)
      b = static_cast<std::uint8_t>(random());
    // Mostly known codes with random fields, some random codes.
    if (i % 4 != 0)
      writeU32(MutableBytes{unit.data(), unit.size()}, 0, codes[random() % std::size(codes)]);
    const CommandOutcome o = core.handle(ConstBytes{unit.data(), unit.size()}, 0);
    const std::uint16_t status = readU16(replyOf(o), 0);
    // Relies on kStatusUnknownCode being the highest status value; a new status above it would
    // fail here.
    ASSERT_LE(status, kStatusUnknownCode) << i;
    for (std::size_t b = kBlockBytes; b < kUnitBytes; ++b)
      ASSERT_EQ(o.reply[b], 0) << i;
    // The word at 4 is checked as a byte count just for auxiliary codes that succeeded. No count
    // is injected in this test, so it must fit the payload room.
    if (o.code >= kCmdRegistratorMode && o.code <= kCmdAsyncGate && status == kStatusOk) {
      ASSERT_LE(readU32(replyOf(o), 4), kAuxPayloadMax) << i;
    }
  }
  // After all the random writes and settings, the queue and the packet size must still be within
  // their limits.
  EXPECT_LE(core.state().uartPending, ModuleCore::kUartFifoMax);
  EXPECT_GE(core.adcWordsPerPacket(), 2);
  EXPECT_LE(core.adcWordsPerPacket(), kAdcWordsMax);
}

} // namespace
} // namespace modsim
