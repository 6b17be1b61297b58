#pragma once
// The simulator's network side on one libuv loop: three listeners, at most one
// connection per channel, greetings, command units and replies, the ADC stream
// and the DAC sink. Everything here runs on the loop thread only.

#include <uv.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "modsim/ModuleCore.h"
#include "modsim/ModuleSimulator.h"
#include "modsim/PacketStream.h"

namespace modsim {

class SimulatorServer {
 public:
  SimulatorServer(uv_loop_t* loop, const SimulatorConfig& config);
  ~SimulatorServer();
  SimulatorServer(const SimulatorServer&) = delete;
  SimulatorServer& operator=(const SimulatorServer&) = delete;

  // Binds and listens; on failure nothing is left open.
  SimStatus open();
  // Closes every handle; the loop ends once their callbacks have run.
  void close();
  std::uint16_t basePort() const { return basePort_; }

  ModuleCore& core() { return core_; }
  PacketStream& stream() { return stream_; }
  // The stream's signal; a scope signal takes the module's ADC scale.
  void setSignal(const SignalConfig& signal);
  void setGreetingLength(std::uint32_t length, unsigned mask);
  void setSilent(bool silent) { silent_ = silent; }
  void dropConnections(unsigned mask);
  void setRefuseConnections(bool refuse) { refuseConnections_ = refuse; }
  void setReplyDelay(std::uint32_t ms) { replyDelayMs_ = ms; }
  void setEndPacketEnabled(bool enabled) { endPacketEnabled_ = enabled; }
  void setPacketRate(std::uint32_t pps);
  void setPacketLimit(std::uint64_t packets);
  void setDacRate(std::uint32_t blocksPerSecond);

  SimulatorStats stats() const;
  const std::deque<ReceivedCommand>& commands() const { return commands_; }
  const std::deque<DacBlock>& dacBlocks() const { return dacBlocks_; }
  void clearRecords();

 private:
  struct Connection;
  struct WriteRequest;
  struct PendingReply {
    std::uint64_t dueMs = 0;
    std::array<std::uint8_t, kUnitBytes> unit{};
    bool endsStream = false;
  };

  static void onConnection(uv_stream_t* listener, int status);
  static void onAlloc(uv_handle_t* handle, std::size_t suggested, uv_buf_t* buf);
  static void onRead(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void onWrite(uv_write_t* req, int status);
  static void onConnectionClosed(uv_handle_t* handle);
  static void onReplyTimer(uv_timer_t* timer);
  static void onRateTimer(uv_timer_t* timer);
  static void onEndPacketTimer(uv_timer_t* timer);
  static void onDacTimer(uv_timer_t* timer);

  void accept(Channel channel, uv_stream_t* listener);
  void closeConnection(Connection* conn);
  void connectionLost(Channel channel);
  void received(Connection* conn, const std::uint8_t* data, std::size_t size);
  void handleCommand(const std::uint8_t* unit);
  void handleDacBlock(const std::uint8_t* unit);
  void consumeDacBlock(const std::uint8_t* unit);
  void drainDac();
  bool write(Connection* conn, std::vector<std::uint8_t> bytes, int kind);
  void sendGreeting(Connection* conn);
  void queueReply(const CommandOutcome& outcome, bool endsStream);
  void flushReplies();
  void startStream();
  void stopStream(bool sendEndPacket);
  void scheduleEndPacket();
  void sendEndPacketNow();
  void pump();
  // Packets per second the stream is paced at: the set rate, or for a scope
  // signal the host's sample rate over the active channels; 0 unpaced.
  double streamPace() const;
  void takeSampleRate();
  void restartPace();
  std::uint64_t nowMs() const;
  std::uint64_t moduleTime100ns() const;

  uv_loop_t* loop_;
  SimulatorConfig config_;
  ModuleCore core_;
  PacketStream stream_;
  std::uint16_t basePort_ = 0;
  std::uint64_t startNs_ = 0;
  bool open_ = false;

  std::array<uv_tcp_t, kChannelCount> listeners_{};
  std::array<Connection*, kChannelCount> connections_{};
  uv_timer_t replyTimer_{};
  uv_timer_t rateTimer_{};
  uv_timer_t endPacketTimer_{};
  uv_timer_t dacTimer_{};

  std::array<std::uint32_t, kChannelCount> greetingLength_{};
  bool silent_ = false;
  bool refuseConnections_ = false;
  std::uint32_t replyDelayMs_ = 0;
  bool endPacketEnabled_ = true;
  bool endPacketPending_ = false;
  std::deque<PendingReply> replies_;

  std::uint32_t packetsPerSecond_ = 0;
  std::uint64_t packetLimit_ = 0;
  std::uint64_t rateStartNs_ = 0;
  std::uint64_t rateBase_ = 0;
  int streamWritesInFlight_ = 0;
  bool dacRunning_ = false;
  // DAC played out at a set rate: blocks wait here, and reading pauses while
  // enough wait, so the host feels the pace through TCP.
  std::uint32_t dacBlocksPerSecond_ = 0;
  std::uint64_t dacRateStartNs_ = 0;
  std::uint64_t dacRateBase_ = 0;
  std::uint64_t dacConsumed_ = 0;
  std::deque<DacBlock> dacBacklog_;
  bool dacReadingPaused_ = false;

  std::deque<ReceivedCommand> commands_;
  std::deque<DacBlock> dacBlocks_;
  SimulatorStats stats_;
};

} // namespace modsim
