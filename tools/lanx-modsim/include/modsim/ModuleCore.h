#pragma once
// The module's command side without any I/O: takes one 1024-byte command unit
// and returns the 1024-byte reply unit and the stream actions it asks for.
// Owned by the simulator's loop thread; tests use it directly for the reply
// layout.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "modsim/ByteOrder.h"
#include "modsim/ModuleProtocol.h"
#include "modsim/SimulatorConfig.h"

namespace modsim {

struct CommandOutcome {
  std::array<std::uint8_t, kUnitBytes> reply{};
  std::uint32_t code = 0;         // as received (u32 at 0)
  std::uint16_t status = 0;       // u16 at 0 of the reply
  bool parametersApplied = false; // an accepted CMD_SET_PARAMETERS
  std::uint16_t adcAction = kActionNone;
  std::uint16_t dacAction = kActionNone;
};

// What the host has set on the module, for read-back by tests.
struct ModuleState {
  std::uint32_t deviceType = 0;
  std::uint32_t digitalInputs = 0;
  std::uint32_t digitalOutputs = 0;
  std::uint32_t outputEnable = 0;
  std::uint32_t adcChannelMask = 0;
  std::uint32_t dacChannelMask = 0;
  std::uint16_t adcActiveCount = 0;
  std::uint16_t adcWordsPerPacket = 0;
  std::uint16_t dacWordsPerBlock = 0;
  std::uint32_t parameterCommands = 0; // accepted CMD_SET_PARAMETERS
  bool uartConfigured = false;
  std::array<std::uint16_t, 6> uartConfig{}; // the six u16 at 8..19 of 0x306
  std::uint32_t uartSwitch = 0;
  std::size_t uartPending = 0; // loopback bytes not yet read back
  std::uint16_t syncMode = 0;  // 1 plain (0x303), 2 configured (0x302)
  std::uint16_t syncParamA = 0;
  std::uint16_t syncParamB = 0;
  std::uint16_t gate = 0;
  std::uint32_t resets = 0;
  std::vector<std::uint8_t> registratorPayload;
};

class ModuleCore {
 public:
  explicit ModuleCore(const ModuleIdentity& identity);

  CommandOutcome handle(ConstBytes unit, std::uint64_t moduleTime100ns);

  void setBasePort(std::uint16_t port) { basePort_ = port; }
  void setDeviceType(std::uint32_t type) { identity_.deviceType = type; }
  void setDigitalInputs(std::uint32_t inputs) { digitalInputs_ = inputs; }
  void pushUartInput(const std::uint8_t* bytes, std::size_t size);
  void refuseNext(std::uint32_t commands) { refuseCount_ = commands; }
  void overrideNextAuxCount(std::uint32_t count);

  const ModuleIdentity& identity() const { return identity_; }
  std::uint16_t adcWordsPerPacket() const;
  std::uint16_t adcActiveCount() const;
  // The sample rate code the host set (word at 188, see SampleRates.h).
  std::uint16_t adcRateCode() const;
  ModuleState state() const;
  const std::vector<std::uint8_t>& uartWritten() const { return uartWritten_; }

  // The bytes of the UT table returned by 0x300 (byte i of the table).
  static std::uint8_t utTableByte(std::size_t i);
  static constexpr std::size_t kUartFifoMax = 65536;
  static constexpr std::size_t kUartLogMax = 1u << 20; // bytes kept for read-back

 private:
  void fillStateReply(MutableBytes reply, ConstBytes command, std::uint64_t time) const;
  std::uint16_t acceptParameters(ConstBytes command);
  void handleAux(ConstBytes command, MutableBytes reply, std::uint64_t time);

  ModuleIdentity identity_;
  std::uint16_t basePort_ = 0;
  std::array<std::uint8_t, kBlockBytes> params_{}; // last accepted settings
  std::uint32_t parameterCommands_ = 0;
  std::uint32_t digitalInputs_ = 0;
  std::uint32_t refuseCount_ = 0;
  bool auxCountOverridden_ = false;
  std::uint32_t auxCountOverride_ = 0;
  std::deque<std::uint8_t> uartFifo_;
  std::vector<std::uint8_t> uartWritten_;
  bool uartConfigured_ = false;
  std::array<std::uint16_t, 6> uartConfig_{};
  std::uint32_t uartSwitch_ = 0;
  std::uint16_t syncMode_ = 0, syncParamA_ = 0, syncParamB_ = 0;
  std::uint16_t gate_ = 0;
  std::uint32_t resets_ = 0;
  std::vector<std::uint8_t> registratorPayload_;
};

// Fills identity.*RangeWords entries left at 0 with the scale's bit pattern
// times 2^(i mod 4).
void fillDefaultRangeWords(ModuleIdentity& identity);

} // namespace modsim
