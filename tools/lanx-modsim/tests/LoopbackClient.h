#pragma once
// A plain blocking TCP client on 127.0.0.1 for talking to the simulator the way
// the driver does. Every read has a time-out, so no test can hang on it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "modsim/ModuleProtocol.h"

namespace modsim::test {

using Unit = std::array<std::uint8_t, kUnitBytes>;

class LoopbackClient {
 public:
  LoopbackClient() = default;
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connect(std::uint16_t port);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // Reads exactly n bytes; nothing when the time-out passes or the peer closes.
  std::optional<std::vector<std::uint8_t>> read(std::size_t n, int timeoutMs);
  std::optional<Unit> readUnit(int timeoutMs);
  // Reads the u32 length and the body; nothing on a time-out or close.
  std::optional<std::vector<std::uint8_t>> readGreeting(int timeoutMs);
  // True when the peer closes (or resets) within the time-out.
  bool waitClosed(int timeoutMs);
  // True when no byte arrives within the time-out (and the peer stays open).
  bool quietFor(int timeoutMs);

  bool send(const std::uint8_t* bytes, std::size_t n);
  // Sends the block as a 1024-byte command unit (block, then zero bytes).
  bool sendCommand(const std::array<std::uint8_t, kBlockBytes>& block);

 private:
  int fd_ = -1;
};

using Block = std::array<std::uint8_t, kBlockBytes>;

Block statusCommand();
// CMD_SET_PARAMETERS with the given actions; ADC mask 1, words per packet.
Block parameterCommand(std::uint16_t adcAction, std::uint16_t dacAction,
                       std::uint16_t wordsPerPacket = 240, std::uint32_t adcMask = 1);
Block auxCommand(std::uint32_t code, std::uint32_t count,
                 const std::vector<std::uint8_t>& payload = {});

} // namespace modsim::test
