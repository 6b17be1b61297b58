/*
 * Simulates a module behind three loopback TCP channels (commands, ADC data, DAC blocks), driven
 * by one libuv loop. Commands are cut into fixed units and handled by core_, whose outcome starts,
 * changes or stops the stream and queues a reply. The stream is pushed by pump, which runs again
 * on finished writes and on a timer when paced. DAC blocks are taken at once or held in a backlog
 * and drained at a set rate. State is shared without locks, so calls belong on the loop's thread,
 * and the loop must run on after close until the handles have closed.
 */
#include "SimulatorServer.h"

#include "modsim/SampleRates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace modsim {

namespace {

constexpr int kBacklog = 16;
constexpr std::size_t kReadBufferBytes = 64 * 1024;
constexpr std::uint64_t kBatchPackets = 64; // packets per stream write
constexpr int kStreamWritesMax = 4;         // stream writes queued at once
constexpr std::uint64_t kRateTickMs = 1;
constexpr std::size_t kDacBacklogMax = 16; // blocks held before reading pauses

// The kind travels with each write so that onWrite knows which counter to raise and whether a
// stream slot becomes free.
enum WriteKind { kWriteGreeting, kWriteReply, kWriteStream, kWriteEndPacket };

// A listening socket on 127.0.0.1 only; -1 on failure.
int listenLoopback(std::uint16_t port, std::uint16_t* bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return -1;
  // Lets a restarted simulator bind the same port while connections of the last run still linger
  // in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // For port 0 the kernel picks the port, and getsockname is how the caller learns which.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, kBacklog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *bound = ntohs(addr.sin_port);
  return fd;
}

// Entries are set to -1 after closing, so a descriptor is not closed twice.
void closeAll(std::array<int, kChannelCount>& fds) {
  for (int& fd : fds) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }
}

// Three listening sockets at base, base + 1, base + 2 (base 0: any free triple).
SimStatus listenTriple(std::uint16_t base, std::array<int, kChannelCount>& fds,
                       std::uint16_t* chosen) {
  fds.fill(-1);
  // With base 0 the kernel picks only the first port and its neighbours may be taken, so another
  // pick is worth trying. A fixed base would fail the same way again.
  const int attempts = base == 0 ? 64 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::uint16_t p = 0;
    fds[0] = listenLoopback(base, &p);
    if (fds[0] < 0)
      return SimStatus::BindFailed;
    // The two following ports must fit as well: 65533 + 2 is 65535, the last valid one.
    bool ok = p <= 65533;
    for (int i = 1; ok && i < kChannelCount; ++i) {
      std::uint16_t got = 0;
      fds[i] = listenLoopback(static_cast<std::uint16_t>(p + i), &got);
      ok = fds[i] >= 0;
    }
    if (ok) {
      *chosen = p;
      return SimStatus::Ok;
    }
    closeAll(fds);
  }
  return SimStatus::BindFailed;
}

} // namespace

// Created in accept and deleted in onConnectionClosed, because libuv uses the embedded handle
// until its close callback. Once closing is set, no more input is handled and no new write begins.
struct SimulatorServer::Connection {
  uv_tcp_t tcp{};
  SimulatorServer* server = nullptr;
  Channel channel = Channel::Command;
  bool closing = false;
  std::vector<std::uint8_t> readBuffer = std::vector<std::uint8_t>(kReadBufferBytes);
  std::vector<std::uint8_t> partial; // bytes of an incomplete unit
};

// Owns the bytes of one write until onWrite, since uv_write keeps a pointer to them and does not
// copy.
struct SimulatorServer::WriteRequest {
  uv_write_t req{};
  SimulatorServer* server = nullptr;
  Connection* conn = nullptr;
  int kind = kWriteGreeting;
  std::vector<std::uint8_t> bytes;
};

// Sockets and timers are set up only by open; module time starts counting here.
SimulatorServer::SimulatorServer(uv_loop_t* loop, const SimulatorConfig& config)
    : loop_(loop), config_(config), core_(config.identity) {
  greetingLength_.fill(config.greetingLength);
  replyDelayMs_ = config.replyDelayMs;
  packetsPerSecond_ = config.packetsPerSecond;
  packetLimit_ = config.packetLimit;
  dacBlocksPerSecond_ = config.dacBlocksPerSecond;
  setSignal(config.signal);
  startNs_ = uv_hrtime();
}

SimulatorServer::~SimulatorServer() = default;

SimStatus SimulatorServer::open() {
  if (config_.basePort > 65533)
    return SimStatus::BadArgument;
  std::array<int, kChannelCount> fds{};
  const SimStatus bound = listenTriple(config_.basePort, fds, &basePort_);
  if (bound != SimStatus::Ok)
    return bound;
  core_.setBasePort(basePort_);

  // Set before the handles are initialised, so that after a later failure in this function close
  // still releases them. The caller must therefore call close even when BindFailed came from here;
  // after an earlier failure close does nothing.
  open_ = true;
  uv_timer_init(loop_, &replyTimer_);
  uv_timer_init(loop_, &rateTimer_);
  uv_timer_init(loop_, &endPacketTimer_);
  uv_timer_init(loop_, &dacTimer_);
  replyTimer_.data = rateTimer_.data = endPacketTimer_.data = dacTimer_.data = this;
  setDacRate(dacBlocksPerSecond_);
  SimStatus result = SimStatus::Ok;
  for (int i = 0; i < kChannelCount; ++i) {
    uv_tcp_init(loop_, &listeners_[i]);
    listeners_[i].data = this;
    // On success the handle owns the descriptor and uv_close releases it; on failure it is still
    // ours to close.
    if (uv_tcp_open(&listeners_[i], fds[i]) != 0) {
      ::close(fds[i]);
      result = SimStatus::BindFailed;
      continue;
    }
    if (uv_listen(reinterpret_cast<uv_stream_t*>(&listeners_[i]), kBacklog, onConnection) != 0)
      result = SimStatus::BindFailed;
  }
  return result;
}

// uv_close only begins the closing. The listeners and timers are members, so this object has to
// outlive the loop iteration that finishes with them.
void SimulatorServer::close() {
  if (!open_)
    return;
  open_ = false;
  for (Connection*& conn : connections_) {
    if (conn != nullptr)
      closeConnection(conn);
  }
  for (auto& listener : listeners_)
    uv_close(reinterpret_cast<uv_handle_t*>(&listener), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&replyTimer_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&rateTimer_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&endPacketTimer_), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&dacTimer_), nullptr);
}

std::uint64_t SimulatorServer::nowMs() const {
  return uv_hrtime() / 1000000u;
}

std::uint64_t SimulatorServer::moduleTime100ns() const {
  return (uv_hrtime() - startNs_) / 100u;
}

// ---- connections ----------------------------------------------------------

void SimulatorServer::onConnection(uv_stream_t* listener, int status) {
  auto* self = static_cast<SimulatorServer*>(listener->data);
  if (status != 0 || !self->open_)
    return;
  // The listeners share one callback, and the one that fired tells the channel.
  for (int i = 0; i < kChannelCount; ++i) {
    if (listener == reinterpret_cast<uv_stream_t*>(&self->listeners_[i]))
      self->accept(static_cast<Channel>(i), listener);
  }
}

void SimulatorServer::accept(Channel channel, uv_stream_t* listener) {
  auto* conn = new Connection;
  conn->server = this;
  conn->channel = channel;
  uv_tcp_init(loop_, &conn->tcp);
  conn->tcp.data = conn;
  // A refused connection is accepted first and then closed, so the host sees it end rather than
  // hang in the backlog. It never enters connections_, so the current host is not disturbed.
  if (uv_accept(listener, reinterpret_cast<uv_stream_t*>(&conn->tcp)) != 0 || refuseConnections_) {
    conn->closing = true;
    uv_close(reinterpret_cast<uv_handle_t*>(&conn->tcp), onConnectionClosed);
    return;
  }
  const int index = static_cast<int>(channel);
  // One host per channel, as on the module: a new connection supersedes a
  // stale one (e.g. after the host lost its link without closing).
  if (connections_[index] != nullptr)
    closeConnection(connections_[index]);
  connections_[index] = conn;
  ++stats_.accepted[index];
  uv_tcp_nodelay(&conn->tcp, 1);
  uv_read_start(reinterpret_cast<uv_stream_t*>(&conn->tcp), onAlloc, onRead);
  if (!silent_)
    sendGreeting(conn);
}

// Sends a 4-byte length and then that many bytes of text, repeated as needed: the text has 23
// characters, so byte 23 starts again with Q. Length 0 sends the prefix alone.
void SimulatorServer::sendGreeting(Connection* conn) {
  const std::uint32_t length = greetingLength_[static_cast<int>(conn->channel)];
  std::vector<std::uint8_t> bytes(4 + static_cast<std::size_t>(length));
  writeU32(MutableBytes{bytes.data(), bytes.size()}, 0, length);
  static const char kText[] = "QM310 module simulator ";
  for (std::uint32_t i = 0; i < length; ++i)
    bytes[4 + i] = static_cast<std::uint8_t>(kText[i % (sizeof kText - 1)]);
  write(conn, std::move(bytes), kWriteGreeting);
}

void SimulatorServer::closeConnection(Connection* conn) {
  // libuv aborts if a handle is closed twice, and both a failed read and a failed write can lead
  // here.
  if (conn->closing)
    return;
  conn->closing = true;
  const int index = static_cast<int>(conn->channel);
  // Only the connection holding the slot may reset channel state. The slot is emptied before
  // connectionLost runs, so nothing called from there writes to this connection.
  const bool current = connections_[index] == conn;
  if (current)
    connections_[index] = nullptr;
  uv_close(reinterpret_cast<uv_handle_t*>(&conn->tcp), onConnectionClosed);
  if (current)
    connectionLost(conn->channel);
}

void SimulatorServer::onConnectionClosed(uv_handle_t* handle) {
  delete static_cast<Connection*>(handle->data);
}

// The module resets its streams when the host goes away.
void SimulatorServer::connectionLost(Channel channel) {
  if (channel == Channel::Command) {
    // Replies owed to the old host must not reach the next one on this channel.
    replies_.clear();
    uv_timer_stop(&replyTimer_);
    stopStream(false);
    dacRunning_ = false;
  } else if (channel == Channel::Data) {
    stopStream(false);
  } else {
    // The next connection starts reading by itself, so a leftover pause flag would no longer match
    // its state.
    dacBacklog_.clear();
    dacReadingPaused_ = false;
  }
}

// Bit i of the mask stands for channel i: mask 5 drops channels 0 and 2.
void SimulatorServer::dropConnections(unsigned mask) {
  for (int i = 0; i < kChannelCount; ++i) {
    if ((mask & (1u << i)) != 0 && connections_[i] != nullptr)
      closeConnection(connections_[i]);
  }
}

// The greeting goes out on accept, so a new length shows only on later connections.
void SimulatorServer::setGreetingLength(std::uint32_t length, unsigned mask) {
  for (int i = 0; i < kChannelCount; ++i) {
    if ((mask & (1u << i)) != 0)
      greetingLength_[i] = length;
  }
}

// ---- reading --------------------------------------------------------------

void SimulatorServer::onAlloc(uv_handle_t* handle, std::size_t, uv_buf_t* buf) {
  auto* conn = static_cast<Connection*>(handle->data);
  *buf = uv_buf_init(reinterpret_cast<char*>(conn->readBuffer.data()),
                     static_cast<unsigned>(conn->readBuffer.size()));
}

void SimulatorServer::onRead(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* conn = static_cast<Connection*>(stream->data);
  // End of stream arrives here as a negative count too. A count of 0 only means there was nothing
  // to read.
  if (nread < 0) {
    conn->server->closeConnection(conn);
    return;
  }
  if (nread > 0 && !conn->closing)
    conn->server->received(conn, reinterpret_cast<const std::uint8_t*>(buf->base),
                           static_cast<std::size_t>(nread));
}

void SimulatorServer::received(Connection* conn, const std::uint8_t* data, std::size_t size) {
  if (conn->channel == Channel::Data)
    return; // the host has nothing to say there
  std::size_t pos = 0;
  // TCP keeps no unit boundaries. A read of two and a half units hands on two straight from the
  // buffer and keeps the half in partial for the next read. Handling a unit can close the
  // connection, hence the check each round; conn itself lives until its close callback.
  while (pos < size && !conn->closing) {
    const std::uint8_t* unit = nullptr;
    if (conn->partial.empty() && size - pos >= kUnitBytes) {
      unit = data + pos;
      pos += kUnitBytes;
    } else {
      const std::size_t take = std::min(kUnitBytes - conn->partial.size(), size - pos);
      conn->partial.insert(conn->partial.end(), data + pos, data + pos + take);
      pos += take;
      if (conn->partial.size() < kUnitBytes)
        break;
      unit = conn->partial.data();
    }
    if (conn->channel == Channel::Command)
      handleCommand(unit);
    else
      handleDacBlock(unit);
    // Cleared only after handling, because unit points into partial until then.
    if (unit == conn->partial.data())
      conn->partial.clear();
  }
}

void SimulatorServer::handleDacBlock(const std::uint8_t* unit) {
  if (dacBlocksPerSecond_ == 0) {
    consumeDacBlock(unit);
    return;
  }
  DacBlock block;
  std::memcpy(block.data(), unit, kUnitBytes);
  dacBacklog_.push_back(block);
  Connection* conn = connections_[static_cast<int>(Channel::Dac)];
  // With reading stopped, the socket buffers fill and TCP holds the host back. Blocks already in
  // the current read are still added, so the backlog can pass the limit.
  if (dacBacklog_.size() >= kDacBacklogMax && conn != nullptr && !dacReadingPaused_) {
    uv_read_stop(reinterpret_cast<uv_stream_t*>(&conn->tcp));
    dacReadingPaused_ = true;
  }
}

void SimulatorServer::consumeDacBlock(const std::uint8_t* unit) {
  ++dacConsumed_;
  ++stats_.dacBlocksReceived;
  if (!dacRunning_)
    ++stats_.dacBlocksWhileStopped;
  // With capacity 0 blocks are counted but not kept; otherwise the oldest kept block is dropped
  // when full.
  if (config_.dacBlockCapacity == 0)
    return;
  if (dacBlocks_.size() >= config_.dacBlockCapacity)
    dacBlocks_.pop_front();
  DacBlock block;
  std::memcpy(block.data(), unit, kUnitBytes);
  dacBlocks_.push_back(block);
}

// Restarts the count from now, so time spent at the old rate is not charged at the new one. A rate
// of 0 means unpaced: the drain below then empties the backlog and resumes reading.
void SimulatorServer::setDacRate(std::uint32_t blocksPerSecond) {
  dacBlocksPerSecond_ = blocksPerSecond;
  dacRateStartNs_ = uv_hrtime();
  dacRateBase_ = dacConsumed_;
  if (blocksPerSecond > 0)
    uv_timer_start(&dacTimer_, onDacTimer, kRateTickMs, kRateTickMs);
  else
    uv_timer_stop(&dacTimer_);
  drainDac();
}

void SimulatorServer::onDacTimer(uv_timer_t* timer) {
  static_cast<SimulatorServer*>(timer->data)->drainDac();
}

void SimulatorServer::drainDac() {
  std::uint64_t due = UINT64_MAX;
  if (dacBlocksPerSecond_ > 0) {
    const std::uint64_t elapsedNs = uv_hrtime() - dacRateStartNs_;
    // The target is a running total, so late timer ticks are caught up. With base 100 and 500
    // blocks per second, 20 ms later 110 blocks may have been consumed.
    due = dacRateBase_ +
          static_cast<std::uint64_t>(static_cast<double>(elapsedNs) * dacBlocksPerSecond_ / 1e9);
  }
  while (!dacBacklog_.empty() && dacConsumed_ < due) {
    consumeDacBlock(dacBacklog_.front().data());
    dacBacklog_.pop_front();
  }
  Connection* conn = connections_[static_cast<int>(Channel::Dac)];
  if (dacReadingPaused_ && dacBacklog_.size() < kDacBacklogMax && conn != nullptr) {
    dacReadingPaused_ = false;
    uv_read_start(reinterpret_cast<uv_stream_t*>(&conn->tcp), onAlloc, onRead);
  }
}

// Records the command, lets core_ act on it, applies the resulting stream and DAC actions, then
// queues the reply. The actions come first, so stream packets may be queued before the reply to a
// start.
void SimulatorServer::handleCommand(const std::uint8_t* unit) {
  ++stats_.commandsReceived;
  if (config_.commandCapacity > 0) {
    if (commands_.size() >= config_.commandCapacity)
      commands_.pop_front();
    ReceivedCommand record;
    std::memcpy(record.unit.data(), unit, kUnitBytes);
    record.code = readU32(ConstBytes{unit, kBlockBytes}, field::kCode);
    record.tailZero =
        std::all_of(unit + kBlockBytes, unit + kUnitBytes, [](std::uint8_t b) { return b == 0; });
    commands_.push_back(record);
  }

  const std::size_t uartBefore = core_.uartWritten().size();
  const CommandOutcome outcome = core_.handle(ConstBytes{unit, kUnitBytes}, moduleTime100ns());
  stats_.uartBytesWritten += core_.uartWritten().size() - uartBefore;

  bool endsStream = false;
  if (outcome.parametersApplied) {
    switch (outcome.adcAction) {
    case kActionStart:
      startStream();
      break;
    case kActionApply:
      // Applying to a stopped stream changes nothing here; the next start reads the parameters
      // from core_ anyway.
      if (stream_.running()) {
        stream_.apply(core_.adcWordsPerPacket(), core_.adcActiveCount());
        takeSampleRate();
      }
      break;
    case kActionStop:
      stopStream(true);
      // Ties the end packet to this reply, so that it is scheduled only once the reply has been
      // written.
      endsStream = endPacketPending_;
      break;
    default:
      break;
    }
    if (outcome.dacAction == kActionStart)
      dacRunning_ = true;
    if (outcome.dacAction == kActionStop)
      dacRunning_ = false;
  }
  queueReply(outcome, endsStream);
}

// ---- replies --------------------------------------------------------------

void SimulatorServer::queueReply(const CommandOutcome& outcome, bool endsStream) {
  // In silent mode the command has still taken effect. No reply will trigger the end packet, so it
  // is scheduled directly.
  if (silent_) {
    ++stats_.repliesWithheld;
    if (endsStream)
      scheduleEndPacket();
    return;
  }
  PendingReply reply;
  reply.dueMs = nowMs() + replyDelayMs_;
  reply.unit = outcome.reply;
  reply.endsStream = endsStream;
  replies_.push_back(reply);
  // With no delay and an empty queue the reply goes out at once, without waiting for a timer.
  flushReplies();
}

void SimulatorServer::flushReplies() {
  const std::uint64_t now = nowMs();
  // Only the front is checked, so replies keep command order even if the delay was shortened in
  // between.
  while (!replies_.empty() && replies_.front().dueMs <= now) {
    // Copied before the write, since a failed write closes the connection and clears the queue.
    PendingReply reply = replies_.front();
    replies_.pop_front();
    Connection* conn = connections_[static_cast<int>(Channel::Command)];
    if (conn == nullptr)
      continue;
    write(conn, std::vector<std::uint8_t>(reply.unit.begin(), reply.unit.end()), kWriteReply);
    if (reply.endsStream)
      scheduleEndPacket();
  }
  // One single-shot timer serves the whole queue. The front is due later than now, so the
  // difference cannot wrap.
  if (!replies_.empty())
    uv_timer_start(&replyTimer_, onReplyTimer, replies_.front().dueMs - now, 0);
}

void SimulatorServer::onReplyTimer(uv_timer_t* timer) {
  static_cast<SimulatorServer*>(timer->data)->flushReplies();
}

// ---- ADC stream -----------------------------------------------------------

void SimulatorServer::startStream() {
  if (endPacketPending_)
    sendEndPacketNow(); // the previous stream's marker first
  // The order matters: start resets the written count, and restartPace takes that count and the
  // sample rate as its base.
  stream_.start(core_.adcWordsPerPacket(), core_.adcActiveCount());
  stream_.setSampleRate(sampleRateOfCode(core_.adcRateCode()));
  ++stats_.streamStarts;
  restartPace();
  pump();
}

// Without an end packet, as when a host is lost, a marker still waiting is cancelled too.
void SimulatorServer::stopStream(bool sendEndPacket) {
  stream_.stop();
  uv_timer_stop(&rateTimer_);
  if (sendEndPacket) {
    // A stop is always acknowledged on the data channel, running or not, so
    // the host's wait for the end of the stream is short.
    endPacketPending_ =
        endPacketEnabled_ && connections_[static_cast<int>(Channel::Data)] != nullptr;
  } else {
    endPacketPending_ = false;
    uv_timer_stop(&endPacketTimer_);
  }
}

void SimulatorServer::scheduleEndPacket() {
  // The stream may have been reset or the data connection lost since the stop, which cancels the
  // marker.
  if (!endPacketPending_)
    return;
  uv_timer_start(&endPacketTimer_, onEndPacketTimer, config_.endPacketDelayMs, 0);
}

void SimulatorServer::onEndPacketTimer(uv_timer_t* timer) {
  static_cast<SimulatorServer*>(timer->data)->sendEndPacketNow();
}

// Reached from the timer or early from startStream; clearing the flag ensures one marker per stop.
void SimulatorServer::sendEndPacketNow() {
  uv_timer_stop(&endPacketTimer_);
  if (!endPacketPending_)
    return;
  endPacketPending_ = false;
  Connection* conn = connections_[static_cast<int>(Channel::Data)];
  if (conn == nullptr)
    return;
  std::vector<std::uint8_t> bytes(kUnitBytes, 0);
  stream_.noteEndPacket();
  write(conn, std::move(bytes), kWriteEndPacket);
}

void SimulatorServer::setPacketRate(std::uint32_t pps) {
  packetsPerSecond_ = pps;
  restartPace();
  pump();
}

// A limit of 0 means none. Reaching the limit leaves the stream running but idle, so raising it
// lets the stream go on from here.
void SimulatorServer::setPacketLimit(std::uint64_t packets) {
  packetLimit_ = packets;
  pump();
}

void SimulatorServer::onRateTimer(uv_timer_t* timer) {
  static_cast<SimulatorServer*>(timer->data)->pump();
}

// Queues batches until the write slots are full, the limit is reached or the pace allows no more.
// Called from the timer, finished writes and the setters, so returning early is harmless while one
// of them follows.
void SimulatorServer::pump() {
  Connection* conn = connections_[static_cast<int>(Channel::Data)];
  if (!stream_.running() || conn == nullptr)
    return;
  // Bounds the memory held for a slow host to 4 batches of 64 packets.
  while (streamWritesInFlight_ < kStreamWritesMax) {
    std::uint64_t packets = kBatchPackets;
    const std::uint64_t written = stream_.packetsWritten();
    // The comparison guards the unsigned subtraction. With limit 100 and 64 written, 36 remain;
    // past the limit it gives 0.
    if (packetLimit_ > 0)
      packets = std::min(packets, packetLimit_ > written ? packetLimit_ - written : 0);
    const double pace = streamPace();
    if (pace > 0) {
      const std::uint64_t elapsedNs = uv_hrtime() - rateStartNs_;
      // At 10000 packets per second and base 0, 50 are due after 5 ms; with 30 written, 20 go out
      // now.
      const std::uint64_t due =
          rateBase_ + static_cast<std::uint64_t>(static_cast<double>(elapsedNs) * pace / 1e9);
      packets = std::min(packets, due > written ? due - written : 0);
    }
    if (packets == 0)
      return;
    std::vector<std::uint8_t> bytes(packets * kUnitBytes);
    for (std::uint64_t i = 0; i < packets; ++i)
      stream_.writeNext(MutableBytes{bytes.data() + i * kUnitBytes, kUnitBytes});
    if (!write(conn, std::move(bytes), kWriteStream))
      return;
  }
}

void SimulatorServer::setSignal(const SignalConfig& signal) {
  SignalConfig s = signal;
  // The caller's scale is replaced by the one in the identity given to core_, so codes and
  // identity agree on volts.
  s.scope.voltsPerCode = config_.identity.adcScale;
  stream_.setSignal(s);
  // The signal kind can decide whether the stream is paced at all, so the timer has to be set
  // anew.
  if (open_ && stream_.running())
    restartPace();
}

// Packets per second, or 0 for as fast as the socket accepts. An explicit rate wins; otherwise
// only the scope signal runs in real time: 1000000 samples per second on 2 channels in packets of
// 500 words makes 4000.
double SimulatorServer::streamPace() const {
  if (packetsPerSecond_ > 0)
    return packetsPerSecond_;
  if (stream_.signal().kind != SignalKind::Scope || stream_.wordsPerPacket() == 0)
    return 0;
  return stream_.sampleRate() * stream_.channels() / stream_.wordsPerPacket();
}

// A new rate (or new packet size) while running: the pace starts afresh from
// here, and the signal's time base changes from the next sample on.
void SimulatorServer::takeSampleRate() {
  stream_.setSampleRate(sampleRateOfCode(core_.adcRateCode()));
  restartPace();
}

// The pace counts afresh from now and from what the stream has written; the
// timer runs only while a running stream is paced.
void SimulatorServer::restartPace() {
  // Keeping the old base would bill past time at the new rate: 10 s at 100 packets per second,
  // then 1000, would make 9000 packets due at once.
  rateStartNs_ = uv_hrtime();
  rateBase_ = stream_.packetsWritten();
  if (stream_.running() && streamPace() > 0)
    uv_timer_start(&rateTimer_, onRateTimer, kRateTickMs, kRateTickMs);
  else
    uv_timer_stop(&rateTimer_);
}

// ---- writing --------------------------------------------------------------

bool SimulatorServer::write(Connection* conn, std::vector<std::uint8_t> bytes, int kind) {
  // Takes over the bytes and returns false if the connection is closing or fails at once. In the
  // latter case it closes the connection, so callers must be ready for its channel state to be
  // reset.
  if (conn->closing)
    return false;
  auto* req = new WriteRequest;
  req->server = this;
  req->conn = conn;
  req->kind = kind;
  req->bytes = std::move(bytes);
  req->req.data = req;
  const uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(req->bytes.data()),
                                   static_cast<unsigned>(req->bytes.size()));
  if (kind == kWriteStream)
    ++streamWritesInFlight_;
  // onWrite is not called after an immediate failure, so the slot and the request are given back
  // here.
  if (uv_write(&req->req, reinterpret_cast<uv_stream_t*>(&conn->tcp), &buf, 1, onWrite) != 0) {
    if (kind == kWriteStream)
      --streamWritesInFlight_;
    delete req;
    closeConnection(conn);
    return false;
  }
  return true;
}

void SimulatorServer::onWrite(uv_write_t* raw, int status) {
  auto* req = static_cast<WriteRequest*>(raw->data);
  SimulatorServer* self = req->server;
  if (status == 0) {
    switch (req->kind) {
    case kWriteReply:
      ++self->stats_.repliesSent;
      break;
    case kWriteStream:
      self->stats_.packetsSent += req->bytes.size() / kUnitBytes;
      break;
    case kWriteEndPacket:
      ++self->stats_.endPacketsSent;
      break;
    default:
      break;
    }
  }
  // Freed whatever the status; otherwise failed writes would use up the slots for good and later
  // streams would stall.
  if (req->kind == kWriteStream)
    --self->streamWritesInFlight_;
  // Still valid on failure, because libuv cancels pending writes before the close callback that
  // deletes the connection.
  Connection* conn = req->conn;
  delete req;
  if (status != 0) {
    self->closeConnection(conn);
    return;
  }
  // For an unpaced stream this is what keeps data flowing: each finished write makes room for the
  // next batch.
  if (!conn->closing && conn->channel == Channel::Data)
    self->pump();
}

// ---- read-back ------------------------------------------------------------

SimulatorStats SimulatorServer::stats() const {
  // Counters are copied and the live state is filled in at the time of the call.
  SimulatorStats s = stats_;
  for (int i = 0; i < kChannelCount; ++i)
    s.connected[i] = connections_[i] != nullptr;
  s.adcRunning = stream_.running();
  s.dacRunning = dacRunning_;
  s.wordsPerPacket = stream_.wordsPerPacket();
  s.streamPackets = stream_.packetsWritten();
  s.lastCounter = stream_.lastCounter();
  return s;
}

// Drops the kept commands and blocks only; the counters in stats_ go on.
void SimulatorServer::clearRecords() {
  commands_.clear();
  dacBlocks_.clear();
}

} // namespace modsim
