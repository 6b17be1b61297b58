#pragma once
// What the simulated module is and what it streams.

#include <array>
#include <cstdint>
#include <string>

#include "modsim/ScopeSignal.h"

namespace modsim {

// Who the module says it is in every reply to a status or parameter command.
struct ModuleIdentity {
  std::uint32_t deviceType = 19; // the driver accepts only 19
  std::uint32_t serial = 310042;
  std::uint16_t adcChannels = 2; // reply 14 (the driver takes 1..32)
  std::uint16_t dacChannels = 1; // reply 16 (the driver takes 1 only)
  std::uint16_t dacFitted = 1;   // reply 10
  std::uint16_t idWordA = 0x0310;
  std::uint16_t idWordC = 0;
  std::string modelName = "QM310"; // taken by the driver when unitCount > 1
  std::uint16_t unitCount = 2;
  float adcScale = 10.0f / 32768.0f; // volts per code, reply 320
  float dacScale = 5.0f / 32768.0f;  // reply 328
  // Per-channel range words (reply 336 + 4i, 464 + 4i). Zero entries are
  // filled with the scale's bit pattern times 2^(i mod 4) at start, i.e. the
  // gain ranges of a real front end; entries past the channel count are sent 0.
  std::array<std::uint32_t, 32> adcRangeWords{};
  std::array<std::uint32_t, 4> dacRangeWords{};
};

enum class SignalKind {
  Sequence, // sample = low 16 bits of the running sample index
  Sine,     // amplitude * sin(2 pi t / period + channel * pi / 2), rounded
  Constant, // every sample = constant
  Scope,    // the waveforms of SignalConfig::scope at the host's sample rate
};

struct SignalConfig {
  SignalKind kind = SignalKind::Sequence;
  double amplitude = 8000.0;
  double periodSamples = 100.0; // per channel, in sample times
  std::int16_t constant = 0;
  ScopeSignalConfig scope; // used by SignalKind::Scope
};

struct SimulatorConfig {
  std::uint16_t basePort = 0; // 0: pick three free consecutive ports
  ModuleIdentity identity;
  std::uint32_t greetingLength = 16; // bytes after the u32 length, every channel
  SignalConfig signal;
  std::uint32_t packetsPerSecond = 0;    // 0: as fast as the socket accepts
  std::uint64_t packetLimit = 0;         // packets per stream start; 0: unlimited
  std::uint32_t dacBlocksPerSecond = 0;  // DAC play-out rate; 0: as fast as they come
  std::uint32_t replyDelayMs = 0;        // every reply is held back this long
  std::uint32_t endPacketDelayMs = 10;   // end packet after the stop reply
  std::uint32_t dacBlockCapacity = 8192; // DAC blocks kept for read-back
  std::uint32_t commandCapacity = 4096;  // commands kept for read-back
};

} // namespace modsim
