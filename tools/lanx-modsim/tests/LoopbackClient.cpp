/*
 * Holds a blocking TCP client for the loopback address and the builders for the command blocks
 * that tests send with it. After connect() succeeds, readUnit() and readGreeting() take their
 * bytes through read(), which polls against a deadline before each recv(). sendCommand() pads a
 * block to a full unit and hands it to send(). The builders keep no state and return the block by
 * value, so a test can alter fields before sending.
 */
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "modsim/ByteOrder.h"

namespace modsim::test {

namespace {
// Clamped at 0 because poll() takes a negative time-out as "wait for ever". Part milliseconds are
// cut off, so with 0.9 ms left poll() just checks and returns.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
} // namespace

LoopbackClient::~LoopbackClient() {
  close();
}

bool LoopbackClient::connect(std::uint16_t port) {
  close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0)
    return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close();
    return false;
  }
  return true;
}

void LoopbackClient::close() {
  if (fd_ >= 0)
    ::close(fd_);
  // The -1 makes a second close() harmless, as when the destructor follows an explicit close, and
  // stops a reused descriptor number from being closed here.
  fd_ = -1;
}

std::optional<std::vector<std::uint8_t>> LoopbackClient::read(std::size_t n, int timeoutMs) {
  if (fd_ < 0)
    return std::nullopt;
  // One deadline covers the whole read, so a peer that trickles bytes can't extend it. On a
  // time-out the bytes already received are dropped, and a later read starts after them. With n of
  // 0 the result is an empty vector, without polling.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::uint8_t> out(n);
  std::size_t got = 0;
  while (got < n) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return std::nullopt;
    const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
    if (r <= 0)
      return std::nullopt;
    got += static_cast<std::size_t>(r);
  }
  return out;
}

std::optional<Unit> LoopbackClient::readUnit(int timeoutMs) {
  auto bytes = read(kUnitBytes, timeoutMs);
  if (!bytes)
    return std::nullopt;
  Unit unit;
  std::memcpy(unit.data(), bytes->data(), kUnitBytes);
  return unit;
}

std::optional<std::vector<std::uint8_t>> LoopbackClient::readGreeting(int timeoutMs) {
  auto length = read(4, timeoutMs);
  if (!length)
    return std::nullopt;
  const std::uint32_t n = readU32(ConstBytes{length->data(), length->size()}, 0);
  // Refuses a length above 1 MiB (1048576) before read() allocates a buffer of that size.
  if (n > (1u << 20))
    return std::nullopt;
  // The body gets a fresh time-out, so the call may take up to twice timeoutMs. A length of 0
  // gives an empty vector, not nullopt.
  return read(n, timeoutMs);
}

bool LoopbackClient::waitClosed(int timeoutMs) {
  if (fd_ < 0)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint8_t sink[4096];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return false;
    // Pending data is read and thrown away, since the end of the stream shows up after the bytes
    // queued ahead of it.
    const ssize_t r = ::recv(fd_, sink, sizeof sink, 0);
    if (r <= 0)
      return true; // end of stream or reset
  }
}

bool LoopbackClient::quietFor(int timeoutMs) {
  if (fd_ < 0)
    return false;
  pollfd p{fd_, POLLIN, 0};
  // Zero means the time ran out with no event. Waiting data, a hang-up and a poll error all give
  // another value and so count as not quiet.
  return ::poll(&p, 1, timeoutMs) == 0;
}

bool LoopbackClient::send(const std::uint8_t* bytes, std::size_t n) {
  std::size_t sent = 0;
  while (sent < n) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
    // end the test process. A short send is continued from where it stopped.
    const ssize_t r = ::send(fd_, bytes + sent, n - sent, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    sent += static_cast<std::size_t>(r);
  }
  return true;
}

bool LoopbackClient::sendCommand(const Block& block) {
  Unit unit{};
  std::memcpy(unit.data(), block.data(), block.size());
  return send(unit.data(), unit.size());
}

Block statusCommand() {
  return Block{};
}

Block parameterCommand(std::uint16_t adcAction, std::uint16_t dacAction,
                       std::uint16_t wordsPerPacket, std::uint32_t adcMask) {
  Block b{};
  MutableBytes m{b.data(), b.size()};
  writeU16(m, field::kCode, kCmdSetParameters);
  writeU16(m, field::kAdcAction, adcAction);
  writeU16(m, field::kDacAction, dacAction);
  writeU32(m, field::kAdcChannelMask, adcMask);
  writeU32(m, field::kDacChannelMask, 1);
  writeU16(m, field::kAdcWordsPerPacket, wordsPerPacket);
  writeU16(m, field::kDacWordsPerBlock, 500);
  return b;
}

Block auxCommand(std::uint32_t code, std::uint32_t count,
                 const std::vector<std::uint8_t>& payload) {
  Block b{};
  MutableBytes m{b.data(), b.size()};
  // The count is written as given, whatever the payload's size, so a test can claim 1000 bytes and
  // supply 504. A longer payload is cut to kAuxPayloadMax to stay inside the block.
  writeU32(m, 0, code);
  writeU32(m, 4, count);
  if (!payload.empty())
    std::memcpy(b.data() + kAuxPayloadOffset, payload.data(),
                std::min(payload.size(), kAuxPayloadMax));
  return b;
}

} // namespace modsim::test
