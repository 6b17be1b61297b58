/*
 * Answers the module's commands without any sockets: handle() takes one command unit and returns
 * the finished reply with what the caller must act on. Accepted settings live in params_, a byte
 * image that uses the same offsets as the command block, so storing and echoing are plain copies
 * between equal offsets. Status, input, output and parameter commands end in fillStateReply(),
 * while the auxiliary codes go to handleAux(), whose reply has its own layout. The stream actions
 * of a parameter command are only passed out in the outcome. There is no locking here, so callers
 * must keep to one thread at a time.
 */
#include "modsim/ModuleCore.h"

#include <algorithm>
#include <cstring>

namespace modsim {

namespace {

// Shifting a 32-bit value by 32 is undefined, so 32 and above take the constant. A count of 2
// gives 0x3, a count of 5 gives 0x1F.
std::uint32_t lowBits(std::uint32_t count) {
  return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u);
}

// True when the mask has a bit at or above the channel count. With 2 channels the limit is 4, so
// 0x3 passes and 0x4 does not. From 32 channels on no mask can be beyond, and the test also keeps
// the shift in range.
bool beyond(std::uint32_t mask, std::uint32_t channels) {
  return channels < 32 && mask >= (1u << channels);
}

std::uint32_t popCount(std::uint32_t v) {
  std::uint32_t n = 0;
  // Each round clears the lowest set bit, so 0b1011 takes three rounds and zero takes none.
  for (; v != 0; v &= v - 1)
    ++n;
  return n;
}

MutableBytes blockOf(std::array<std::uint8_t, kUnitBytes>& unit) {
  return MutableBytes{unit.data(), kBlockBytes};
}

} // namespace

// Entry i gets the scale times 1, 2, 4 or 8, repeating every four entries, stored as float bits;
// entry 5 is therefore twice the scale. Words already set are kept, so a configuration can fix
// single ranges and leave the rest at 0.
void fillDefaultRangeWords(ModuleIdentity& identity) {
  for (std::size_t i = 0; i < identity.adcRangeWords.size(); ++i) {
    if (identity.adcRangeWords[i] == 0)
      identity.adcRangeWords[i] = f32Bits(identity.adcScale * static_cast<float>(1u << (i % 4)));
  }
  for (std::size_t i = 0; i < identity.dacRangeWords.size(); ++i) {
    if (identity.dacRangeWords[i] == 0)
      identity.dacRangeWords[i] = f32Bits(identity.dacScale * static_cast<float>(1u << (i % 4)));
  }
}

ModuleCore::ModuleCore(const ModuleIdentity& identity) : identity_(identity) {
  // Works on the core's own copy, so the caller's identity keeps its zero entries.
  fillDefaultRangeWords(identity_);
  // Power-on settings: every channel on, the packet size the driver would pick.
  MutableBytes p{params_.data(), params_.size()};
  // The clamp keeps the power-on mask and active count valid whatever the identity says. Two
  // channels give mask 0x3, count 2 and 240 words a packet, which is 120 samples per channel.
  const std::uint16_t adc = std::clamp<std::uint16_t>(identity_.adcChannels, 1, 32);
  writeU32(p, field::kAdcChannelMask, lowBits(adc));
  writeU32(p, field::kDacChannelMask, identity_.dacFitted != 0 ? 1u : 0u);
  writeU16(p, field::kAdcActiveCount, adc);
  writeU16(p, field::kDacActive, identity_.dacFitted != 0 ? 1 : 0);
  writeU16(p, field::kAdcWordsPerPacket, adc > 4 ? 480 : 240);
  writeU16(p, field::kDacWordsPerBlock, 500);
  writeU32(p, field::kWord1316, adc > 4 ? 32 : 16);
}

std::uint16_t ModuleCore::adcWordsPerPacket() const {
  return readU16(ConstBytes{params_.data(), params_.size()}, field::kAdcWordsPerPacket);
}

// Counts the bits of the stored mask and does not use the count word the host sent at offset 36.
// Mask 0x5 gives 2. An empty mask gives 1, so the result can be used as a divisor.
std::uint16_t ModuleCore::adcActiveCount() const {
  const std::uint32_t mask =
      readU32(ConstBytes{params_.data(), params_.size()}, field::kAdcChannelMask);
  return static_cast<std::uint16_t>(std::max<std::uint32_t>(popCount(mask), 1));
}

// The code is an index into kSampleRates, to be resolved with sampleRateOfCode(); code 3 means
// 100000 samples per second.
std::uint16_t ModuleCore::adcRateCode() const {
  return readU16(ConstBytes{params_.data(), params_.size()}, field::kWord752);
}

void ModuleCore::pushUartInput(const std::uint8_t* bytes, std::size_t size) {
  // Once the FIFO is full the remaining new bytes are dropped; those already queued stay.
  for (std::size_t i = 0; i < size && uartFifo_.size() < kUartFifoMax; ++i)
    uartFifo_.push_back(bytes[i]);
}

// Stays armed until a command reaches handleAux(). Status and parameter commands, or a refused
// auxiliary one, do not use it up.
void ModuleCore::overrideNextAuxCount(std::uint32_t count) {
  auxCountOverridden_ = true;
  auxCountOverride_ = count;
}

// A closed form, so the expected table can be computed without reading it: entries 0, 1 and 7 are
// 11, 48 and 14. It repeats after 256 entries.
std::uint8_t ModuleCore::utTableByte(std::size_t i) {
  return static_cast<std::uint8_t>((i * 37u + 11u) & 0xFFu);
}

CommandOutcome ModuleCore::handle(ConstBytes unit, std::uint64_t moduleTime100ns) {
  CommandOutcome out;
  const ConstBytes command{unit.data, std::min(unit.size, kBlockBytes)};
  MutableBytes reply = blockOf(out.reply);
  // Read before the refusal test, so a refused command still reports its code in the outcome.
  out.code = readU32(command, field::kCode);

  // An injected refusal comes before the code is looked at: the command changes no setting, and
  // its reply gets just the status word. Each one uses up one count.
  if (refuseCount_ > 0) {
    --refuseCount_;
    out.status = kStatusRefused;
    writeU16(reply, field::kCode, out.status);
    return out;
  }

  switch (out.code) {
  case kCmdStatus:
  case kCmdReadInputs:
    break;
  case kCmdWriteOutputs:
    // Stored in the settings image, so the new value shows in this same reply and in every later
    // state reply until it is replaced.
    writeU32(MutableBytes{params_.data(), params_.size()}, field::kDigitalOutputs,
             readU32(command, field::kDigitalOutputs));
    break;
  case kCmdOutputEnable:
    writeU32(MutableBytes{params_.data(), params_.size()}, field::kOutputEnable,
             readU32(command, field::kOutputEnable));
    break;
  case kCmdSetParameters:
    out.status = acceptParameters(command);
    if (out.status == kStatusOk) {
      // The actions are handed out only after the block was accepted, so a rejected parameter
      // command can neither start nor stop a stream.
      out.parametersApplied = true;
      out.adcAction = readU16(command, field::kAdcAction);
      out.dacAction = readU16(command, field::kDacAction);
    }
    break;
  case kCmdRegistratorMode:
  case kCmdResetAm:
  case kCmdReadUt:
  case kCmdSyncTime:
  case kCmdSyncConfig:
  case kCmdSyncConfigPlain:
  case kCmdUartWrite:
  case kCmdUartRead:
  case kCmdUartConfig:
  case kCmdUartSwitch:
  case kCmdUartReadFrom:
  case kCmdAsyncGate:
    // Leaves before fillStateReply(), which would overwrite the auxiliary payload with the state
    // layout.
    handleAux(command, reply, moduleTime100ns);
    return out;
  default:
    out.status = kStatusUnknownCode;
    writeU16(reply, field::kCode, out.status);
    return out;
  }

  if (out.status != kStatusOk) {
    writeU16(reply, field::kCode, out.status);
    return out;
  }
  fillStateReply(reply, command, moduleTime100ns);
  return out;
}

// Takes over the settings of a parameter command, all or nothing: the three masks are tested
// before the first copy, so a rejected block leaves params_ as it was. The copies use fixed
// offsets without a length check, so the caller must pass a full 512-byte block. The action words
// at 4 and 6 are not stored, because they belong to this one command.
std::uint16_t ModuleCore::acceptParameters(ConstBytes c) {
  if (beyond(readU32(c, field::kAdcChannelMask), identity_.adcChannels) ||
      beyond(readU32(c, field::kAdcMaskB), identity_.adcChannels) ||
      beyond(readU32(c, field::kDacChannelMask), identity_.dacChannels))
    return kStatusBadParameter;

  MutableBytes p{params_.data(), params_.size()};
  auto copy = [&](std::size_t offset, std::size_t size) {
    std::memcpy(params_.data() + offset, c.data + offset, size);
  };
  copy(field::kIdWordC, 2);
  copy(field::kAdcChannelMask, 4);
  copy(field::kDacChannelMask, 4);
  copy(field::kAdcMaskB, 4);
  copy(field::kAdcWord20, 4);
  copy(field::kAdcActiveCount, 2);
  copy(field::kDacActive, 2);
  copy(field::kChannelCodes, 32);
  copy(field::kHostWords, 8);
  copy(field::kChannelCodes2, 32);
  copy(field::kDacCodes, 8);
  copy(field::kFlags, 2);
  // Only one byte is taken from the host; writing it as a 16-bit word clears the other half.
  writeU16(p, field::kSyncLow, readU8(c, field::kSyncLow));
  copy(field::kWord752, 2);
  copy(field::kWord1096, 2);
  // The clamped value is what gets stored and echoed, so the host can see what is really used: 0
  // becomes 2 and 600 becomes 504. At 504 words the samples end at byte 1008, below the packet
  // counter at 1016.
  writeU16(p, field::kAdcWordsPerPacket,
           std::clamp<std::uint16_t>(readU16(c, field::kAdcWordsPerPacket), 2, kAdcWordsMax));
  // The DAC limit is higher because 512 words fill the whole 1024-byte unit and no counter has to
  // fit.
  writeU16(p, field::kDacWordsPerBlock,
           std::clamp<std::uint16_t>(readU16(c, field::kDacWordsPerBlock), 2, kDacWordsMax));
  copy(field::kWord1316, 4);
  copy(field::kDigitalOutputs, 4);
  copy(field::kWord1116, 4);
  copy(field::kOutputEnable, 4);
  ++parameterCommands_;
  return kStatusOk;
}

// Builds the long reply from three sources: the stored settings, the module's identity and live
// values, and the host stamp of this very command. It is const, so asking for the status never
// changes the module.
void ModuleCore::fillStateReply(MutableBytes r, ConstBytes command, std::uint64_t time) const {
  const ConstBytes p{params_.data(), params_.size()};
  // Settings as last accepted: the echo lets the host confirm what it set.
  static constexpr std::size_t kEchoed[][2] = {
      {field::kIdWordC, 2},          {field::kAdcChannelMask, 4}, {field::kDacChannelMask, 4},
      {field::kAdcMaskB, 4},         {field::kAdcWord20, 4},      {field::kAdcActiveCount, 2},
      {field::kDacActive, 2},        {field::kChannelCodes, 32},  {field::kHostWords, 8},
      {field::kDacCodes, 8},         {field::kFlags, 2},          {field::kSyncLow, 2},
      {field::kWord752, 2},          {field::kWord1096, 2},       {field::kAdcWordsPerPacket, 2},
      {field::kDacWordsPerBlock, 2}, {field::kWord1316, 4},       {field::kDigitalOutputs, 4},
      {field::kWord1116, 4},         {field::kOutputEnable, 4}};
  for (const auto& e : kEchoed)
    std::memcpy(r.data + e[0], p.data + e[0], e[1]);

  writeU16(r, field::kCode, kStatusOk);
  writeU16(r, field::kIdWordA, identity_.idWordA);
  writeU16(r, field::kDacFitted, identity_.dacFitted);
  writeU16(r, field::kAdcChannelCount, identity_.adcChannels);
  writeU16(r, field::kDacChannelCount, identity_.dacChannels);
  // The 64-bit clock is split into two words: 0x100000005 is sent as low 5 and high 1.
  writeU32(r, field::kModuleTimeLow, static_cast<std::uint32_t>(time));
  writeU32(r, field::kModuleTimeHigh, static_cast<std::uint32_t>(time >> 32));
  writeU32(r, field::kDigitalInputs, digitalInputs_);
  // These three fields show the effect of the last UART configuration command in the state reply.
  writeU16(r, field::kAuxMode, uartConfigured_ ? 1 : 0);
  writeU16(r, field::kAuxParamA, uartConfig_[0]);
  writeU16(r, field::kAuxParamB, uartConfig_[1]);

  // Network identity: MAC, IPv4 address, mask, gateway, base port.
  const std::uint8_t net[field::kNetBytesSize] = {0x02,
                                                  0x51,
                                                  0x4D,
                                                  static_cast<std::uint8_t>(identity_.serial >> 16),
                                                  static_cast<std::uint8_t>(identity_.serial >> 8),
                                                  static_cast<std::uint8_t>(identity_.serial),
                                                  127,
                                                  0,
                                                  0,
                                                  1,
                                                  255,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  static_cast<std::uint8_t>(basePort_),
                                                  static_cast<std::uint8_t>(basePort_ >> 8)};
  // The list fills 20 of the 24 bytes and the language zeroes the rest. Serial 310042 is 0x04BB1A,
  // so the MAC ends in 04 BB 1A; the port goes low byte first.
  std::memcpy(r.data + field::kNetBytes, net, sizeof net);
  writeU32(r, field::kWord940, 0x00050002); // firmware 5.0.2
  writeU16(r, field::kWord944, 3);          // board revision
  writeU8(r, field::kByte946, 1);

  // At most 31 characters are copied, which leaves room for the terminator. The terminator is not
  // written here, so the reply block must already be zero in this field.
  const std::size_t nameLength = std::min(identity_.modelName.size(), field::kModelNameSize - 1);
  std::memcpy(r.data + field::kModelName, identity_.modelName.data(), nameLength);
  writeU32(r, field::kSerial, identity_.serial);
  writeU32(r, field::kDeviceType, identity_.deviceType);
  writeF32(r, field::kAdcScale, identity_.adcScale);
  writeF32(r, field::kDacScale, identity_.dacScale);
  // Two limits apply: the array has 32 entries, and words past the channel count are not written.
  for (std::size_t i = 0; i < identity_.adcRangeWords.size() && i < identity_.adcChannels; ++i)
    writeU32(r, field::kAdcRangeWords + 4 * i, identity_.adcRangeWords[i]);
  for (std::size_t i = 0; i < identity_.dacRangeWords.size() && i < identity_.dacChannels; ++i)
    writeU32(r, field::kDacRangeWords + 4 * i, identity_.dacRangeWords[i]);
  // Taken from the command and not from params_, so the host can match a reply to the request it
  // stamped.
  writeU32(r, field::kHostStampLow, readU32(command, field::kHostStampLow));
  writeU32(r, field::kHostStampHigh, readU32(command, field::kHostStampHigh));
  writeU16(r, field::kUnitCount, identity_.unitCount);
}

// Runs one auxiliary command. Each case puts its answer into the payload and sets count; the
// status and count words are written at the end for all of them.
void ModuleCore::handleAux(ConstBytes c, MutableBytes r, std::uint64_t time) {
  const std::uint32_t code = readU32(c, field::kCode);
  // With the limit of 504 the payload ends exactly at byte 512 of the block, so a larger count
  // from the host cannot carry the copies below past it.
  const std::uint32_t requested = std::min<std::uint32_t>(readU32(c, 4), kAuxPayloadMax);
  std::uint8_t* payload = r.data + kAuxPayloadOffset;
  std::uint32_t count = 0;

  switch (code) {
  case kCmdRegistratorMode:
    // Replaces the payload of the previous such command; state() shows the latest one.
    registratorPayload_.assign(c.data + kAuxPayloadOffset, c.data + kAuxPayloadOffset + requested);
    std::copy(registratorPayload_.begin(), registratorPayload_.end(), payload);
    count = requested;
    break;
  case kCmdResetAm:
    ++resets_;
    // Only the unread UART input is dropped; the write log and the UART and sync settings survive
    // a reset.
    uartFifo_.clear();
    break;
  case kCmdReadUt:
    // A request for 0 bytes means the full 504.
    count = requested == 0 ? static_cast<std::uint32_t>(kAuxPayloadMax) : requested;
    for (std::uint32_t i = 0; i < count; ++i)
      payload[i] = utTableByte(i);
    break;
  case kCmdSyncTime:
    // The clock goes out as four 16-bit pieces, lowest first, then mode and first parameter: 8 + 4
    // = 12 bytes.
    for (int i = 0; i < 4; ++i)
      writeU16(r, kAuxPayloadOffset + 2 * i, static_cast<std::uint16_t>(time >> (16 * i)));
    writeU16(r, kAuxPayloadOffset + 8, syncMode_);
    writeU16(r, kAuxPayloadOffset + 10, syncParamA_);
    count = 12;
    break;
  case kCmdSyncConfig:
    syncMode_ = 2;
    syncParamA_ = readU16(c, kAuxPayloadOffset);
    syncParamB_ = readU16(c, kAuxPayloadOffset + 2);
    writeU16(r, kAuxPayloadOffset, syncParamA_);
    writeU16(r, kAuxPayloadOffset + 2, syncParamB_);
    count = 4;
    break;
  case kCmdSyncConfigPlain:
    // Clears the parameters too, so a later time query does not report those of an earlier
    // configuration.
    syncMode_ = 1;
    syncParamA_ = 0;
    syncParamB_ = 0;
    break;
  case kCmdUartWrite: {
    const std::uint8_t* bytes = c.data + kAuxPayloadOffset;
    // The log takes a write whole or not at all, so it never holds a cut-off one. The loopback
    // happens either way.
    if (uartWritten_.size() + requested <= kUartLogMax)
      uartWritten_.insert(uartWritten_.end(), bytes, bytes + requested);
    pushUartInput(bytes, requested); // loopback: what goes out comes back in
    count = requested;
    break;
  }
  case kCmdUartRead:
  case kCmdUartReadFrom:
    // Never waits: 10 bytes asked with 3 queued gives 3, and an empty FIFO gives a count of 0.
    // Both read codes drain the same FIFO.
    count = static_cast<std::uint32_t>(std::min<std::size_t>(requested, uartFifo_.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
      payload[i] = uartFifo_.front();
      uartFifo_.pop_front();
    }
    break;
  case kCmdUartConfig:
    uartConfigured_ = true;
    for (std::size_t i = 0; i < uartConfig_.size(); ++i) {
      uartConfig_[i] = readU16(c, kAuxPayloadOffset + 2 * i);
      writeU16(r, kAuxPayloadOffset + 2 * i, uartConfig_[i]);
    }
    break;
  case kCmdUartSwitch:
    uartSwitch_ = readU32(c, kAuxPayloadOffset);
    writeU32(r, kAuxPayloadOffset, uartSwitch_);
    count = 4;
    break;
  case kCmdAsyncGate:
    gate_ = readU16(c, kAuxPayloadOffset);
    writeU16(r, kAuxPayloadOffset, gate_);
    count = 2;
    break;
  default:
    break;
  }
  // Used once, after the real work: only the count word changes while the payload stays as built.
  // The value is not limited to 504, so a test can send a count that does not fit the reply.
  if (auxCountOverridden_) {
    auxCountOverridden_ = false;
    count = auxCountOverride_;
  }
  writeU32(r, field::kCode, kStatusOk);
  writeU32(r, 4, count);
}

ModuleState ModuleCore::state() const {
  const ConstBytes p{params_.data(), params_.size()};
  ModuleState s;
  s.deviceType = identity_.deviceType;
  s.digitalInputs = digitalInputs_;
  s.digitalOutputs = readU32(p, field::kDigitalOutputs);
  s.outputEnable = readU32(p, field::kOutputEnable);
  s.adcChannelMask = readU32(p, field::kAdcChannelMask);
  s.dacChannelMask = readU32(p, field::kDacChannelMask);
  // Comes from the mask, so it can differ from the count word echoed at offset 36.
  s.adcActiveCount = adcActiveCount();
  s.adcWordsPerPacket = adcWordsPerPacket();
  s.dacWordsPerBlock = readU16(p, field::kDacWordsPerBlock);
  s.parameterCommands = parameterCommands_;
  s.uartConfigured = uartConfigured_;
  s.uartConfig = uartConfig_;
  s.uartSwitch = uartSwitch_;
  s.uartPending = uartFifo_.size();
  s.syncMode = syncMode_;
  s.syncParamA = syncParamA_;
  s.syncParamB = syncParamB_;
  s.gate = gate_;
  s.resets = resets_;
  s.registratorPayload = registratorPayload_;
  return s;
}

} // namespace modsim
