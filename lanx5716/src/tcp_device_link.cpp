// The TCP link of a session: three channels to the module (command, ADC
// data, DAC), link start, keep-alive, teardown and reconnection, and the two
// sample streams between the channels and the shared rings, on the owner's
// loop thread. What the protocol decides lives in units without I/O beside
// it (LinkHandshake, CommandExchange, module_operation, link_lifecycle,
// AdcStream, DacStream);
// this layer feeds them the channels' events and carries out their answers.
#include <arpa/inet.h>

#include <atomic>
#include <cstring>

#include <uv.h>

#include "adc_stream.h"
#include "command_exchange.h"
#include "dac_stream.h"
#include "device_link.h"
#include "device_server.h"
#include "device_session.h"
#include "driver.h"
#include "link_handshake.h"
#include "link_lifecycle.h"
#include "module_operation.h"
#include "platform_time.h"
#include "session_channel.h"
#include "shared_ring.h"

namespace lanx {
namespace {

std::atomic<int> g_reconnectDelayMs{5000};
std::atomic<int> g_stopSettleMs{1000};

constexpr uint64_t kStampUnit = 10000000;  // file-time ticks per second
constexpr int kDataReadBlocks = 64;
constexpr size_t kStampEcho = 480;  // the command's stamp, echoed in the module's state reply

enum ChannelId { kCommand = 0, kData = 1, kDac = 2 };

class TcpDeviceLink final : public DeviceLink, ChannelListener {
 public:
  explicit TcpDeviceLink(DeviceSession& s)
      : session_(s),
        command_(*this, kCommand, commandRead_, sizeof commandRead_),
        data_(*this, kData, dataRead_, sizeof dataRead_),
        dac_(*this, kDac, dacRead_, sizeof dacRead_) {}
  ~TcpDeviceLink() override { Release(); }

  bool Start() override { return StartLink(); }

  bool Busy() const override { return exchange_.InFlight(); }

  void Serve(uint8_t type, const Message& m) override {
    if (MustProbeFirst(exchange_.Owed(), type)) {
      heldType_ = type;
      held_ = m;
      exchange_.Begin(kOpProbe);
      SendStatus();
      return;
    }
    ServeNow(type, m);
  }

  void ServeNow(uint8_t type, const Message& m) {
    switch (type) {
      case REQ_GET_INFO:
        StatusPoll();
        return;
      case REQ_PUT_INFO:
        PutInfo(m);
        return;
      case REQ_START:
        if (ReadU32(m.Payload()) != 0) StartDac();
        else StartAdc();
        return;
      case REQ_STOP:
        if (ReadU32(m.Payload()) != 0) StopDac();
        else StopAdc();
        return;
      case REQ_GET_INPUTS:
        SimpleCommand(kOpReadInputs, kCmdReadInputs, 0, 0);
        return;
      case REQ_SET_OUTPUTS:
        SimpleCommand(kOpWriteOutputs, kCmdWriteOutputs, 220, ReadU32(m.Payload()));
        return;
      case REQ_SET_OUTPUT_ENABLE:
        SimpleCommand(kOpOutputEnable, kCmdOutputEnable, 316, ReadU32(m.Payload()));
        return;
      default:  // REQ_SEND_COMMAND, REQ_USER_COMMAND, REQ_AUX_COMMAND
        Passthrough(m);
        return;
    }
  }

  void TearDown() override {
    if (released_) return;
    if (!closing_) {
      closing_ = true;
      CloseTimer(connectTimer_);
      CloseTimer(keepAlive_);
      CloseTimer(operationTimer_);
      command_.Close();
      data_.Close();
      dac_.Close();
    }
    CheckTornDown();
  }

  void StopReconnect() override {
    if (connectTimer_ != nullptr) uv_timer_stop(connectTimer_);
  }

  void Release() override {
    released_ = true;
    CloseTimer(connectTimer_);
    CloseTimer(keepAlive_);
    CloseTimer(operationTimer_);
    command_.Detach();
    data_.Detach();
    dac_.Detach();
    adcRing_.ReleaseAll();
    dacRing_.ReleaseAll();
  }

 private:
  DeviceInfoBlock& Info() { return session_.info; }
  const DriverConfig& Config() { return Driver::Get().Config(); }

  // --- timers ---

  uv_timer_t* NewTimer() {
    auto* t = new uv_timer_t;
    uv_timer_init(session_.Loop(), t);
    t->data = this;
    return t;
  }

  void CloseTimer(uv_timer_t*& t) {
    if (t == nullptr) return;
    uv_handle_t* h = reinterpret_cast<uv_handle_t*>(t);
    t = nullptr;
    if (uv_is_closing(h)) return;
    if (released_) {
      h->data = nullptr;
    } else {
      ++pendingCloses_;
    }
    uv_close(h, [](uv_handle_t* closed) {
      auto* link = static_cast<TcpDeviceLink*>(closed->data);
      delete reinterpret_cast<uv_timer_t*>(closed);
      if (link != nullptr) {
        --link->pendingCloses_;
        link->CheckTornDown();
      }
    });
  }

  template <void (TcpDeviceLink::*Handler)()>
  void StartTimer(uv_timer_t* t, uint64_t ms) {
    if (t == nullptr) return;
    uv_timer_start(t, [](uv_timer_t* h) { (static_cast<TcpDeviceLink*>(h->data)->*Handler)(); }, ms, 0);
  }

  // --- link start, teardown, reconnection ---

  sockaddr_in Address(int portOffset) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr, session_.address.bytes + 4, 4);
    sa.sin_port = htons(static_cast<uint16_t>(session_.address.Port() + portOffset));
    return sa;
  }

  bool StartLink() {
    const ObjectNames& names = Driver::Get().Names();
    if (!adcRing_.Map(names.AdcRing(session_.Index()), Config().adcRingSize)) return false;
    if (!dacRing_.Map(names.DacRing(session_.Index()), Config().dacRingSize)) {
      adcRing_.Release();
      return false;
    }
    CloseTimer(connectTimer_);
    connectTimer_ = NewTimer();
    StartTimer<&TcpDeviceLink::OnConnectTimer>(connectTimer_, static_cast<uint64_t>(session_.connectTimeoutMs) + 100);
    handshake_.Reset();
    session_.SetLinkState(LANX_LINK_CONNECTING);
    command_.Connect(session_.Loop(), Address(0), session_.timeoutMs);
    return true;
  }

  void OnConnectTimer() {
    CloseTimer(connectTimer_);
    switch (OnConnectTimerExpiry(session_.LinkState(), closing_)) {
      case ConnectTimerAction::TearDown:
        TearDown();
        return;
      case ConnectTimerAction::Reconnect:
        if (!StartLink()) StartReconnectDelay();  // rings unavailable: try again later
        return;
      case ConnectTimerAction::None:
        return;
    }
  }

  void StartReconnectDelay() {
    CloseTimer(connectTimer_);
    connectTimer_ = NewTimer();
    StartTimer<&TcpDeviceLink::OnConnectTimer>(connectTimer_, static_cast<uint64_t>(g_reconnectDelayMs.load()));
  }

  void CheckTornDown() {
    if (!closing_ || released_ || pendingCloses_ > 0) return;
    if (command_.State() != ChannelState::Closed || data_.State() != ChannelState::Closed ||
        dac_.State() != ChannelState::Closed) {
      return;
    }
    closing_ = false;
    adcRing_.Release();
    dacRing_.Release();
    handshake_.Reset();
    exchange_.Reset();
    // Decided before the session runs its part: a closed session may end the
    // owner role, after which this link must not be touched.
    const TeardownOutcome outcome = AfterTeardown(typeError_, session_.timeoutMs, session_.wasOpen);
    typeError_ = 0;
    session_.LinkTornDown(outcome.failResult);
    if (outcome.reconnect) StartReconnectDelay();
  }

  // --- channels ---

  void OnChannelState(SessionChannel& c, ChannelState s) override {
    if (released_) return;
    switch (s) {
      case ChannelState::GreetingLength:
        if (c.Id() == kCommand) data_.Connect(session_.Loop(), Address(Config().dataPortOffset), 0);
        else if (c.Id() == kData) dac_.Connect(session_.Loop(), Address(Config().dacPortOffset), 0);
        return;
      case ChannelState::Ready:
        OnChannelReady(c);
        return;
      case ChannelState::Closed:
        if (closing_) CheckTornDown();
        else TearDown();  // a channel broke: the whole link goes
        return;
      default:
        return;
    }
  }

  void OnChannelReady(SessionChannel& c) {
    session_.SetLinkState(LANX_LINK_INITIALISING);
    if (c.Id() == kCommand) {
      handshake_.Begin();
      Info().SetU64(blk::kStamp, SystemFileTime());
      Info().SetU64(blk::kStampUnit, kStampUnit);
      WriteU16(commandWrite_, kCmdStatus);  // the rest as the last command left it
      SendCommand();
      command_.StartReading(1);
    } else if (c.Id() == kData) {
      CheckCompletion();
    } else {
      CheckCompletion();
      dac_.StartReading(1);
    }
  }

  void OnChannelWriteDone(SessionChannel& c, int) override {
    if (released_) return;
    if (c.Id() == kCommand) {
      // A raw command is written: REQ_SEND_COMMAND is answered now; the
      // session stays busy until its reply (or the operation timer), so the
      // next command cannot take that reply for its own.
      if (session_.LinkState() == LANX_LINK_OPEN && exchange_.Operation() == kOpPassthrough &&
          session_.CurrentType() == REQ_SEND_COMMAND) {
        session_.AnswerCurrent(0);
      }
    } else if (c.Id() == kDac) {
      DacBlocks();
    }
  }

  void OnChannelRead(SessionChannel& c, const uint8_t* data, int blocks) override {
    if (released_) return;
    if (c.Id() == kCommand) OnReply(data);
    else if (c.Id() == kData) OnAdcRead(data, blocks);
    // DAC channel: whatever the module sends there is discarded.
  }

  void CheckCompletion() {
    if (session_.LinkState() != LANX_LINK_INITIALISING || handshake_.Running()) return;
    if (!command_.Ready() || !data_.Ready() || !dac_.Ready()) return;
    CloseTimer(connectTimer_);
    CloseTimer(keepAlive_);
    CloseTimer(operationTimer_);
    keepAlive_ = NewTimer();
    operationTimer_ = NewTimer();
    session_.SetLinkState(LANX_LINK_OPEN);
    session_.wasOpen = true;
    exchange_.Reset();
    RestartKeepAlive();
    session_.BroadcastInfo();
    session_.CompleteCurrent(0);
  }

  // --- commands and replies ---

  // Writes the command of the current operation and times its reply.
  // stamp: what the module echoes at 480, when the command is a status
  // command with a stamp of its own (0 otherwise).
  void SendCommand(uint64_t stamp = 0) {
    // The channel refuses while a write is truly in flight.
    const bool written = command_.Ready() && command_.Write(commandWrite_);
    if (session_.LinkState() != LANX_LINK_OPEN || !exchange_.InFlight()) return;  // the handshake
    if (!written) {
      End(LANX_ERR_FAILED);  // no reply can come for it
      return;
    }
    exchange_.CommandSent(stamp);
    StartTimer<&TcpDeviceLink::OnOperationTimer>(operationTimer_, static_cast<uint64_t>(session_.timeoutMs));
  }

  void SendParameters(uint16_t adcAction, uint16_t dacAction) {
    BuildParameterCommand(Info(), adcAction, dacAction, commandWrite_);
    SendCommand();
  }

  void SimpleCommand(int op, uint16_t code, size_t valueOffset, uint32_t value) {
    exchange_.Begin(op);
    std::memset(commandWrite_, 0, kCommandSize);
    WriteU16(commandWrite_, code);
    if (valueOffset != 0) WriteU32(commandWrite_ + valueOffset, value);
    SendCommand();
  }

  void OnReply(const uint8_t* unit) {
    uint8_t reply[kCommandSize];
    std::memcpy(reply, unit, kCommandSize);
    const int state = session_.LinkState();
    if (state == LANX_LINK_INITIALISING) {
      Handshake(reply);
      return;
    }
    if (state != LANX_LINK_OPEN) return;
    RestartKeepAlive();
    switch (exchange_.OnReply(ReadU64(reply + kStampEcho))) {
      case ReplyFor::Owed:
        return;  // a late reply of an operation that ended by its timer
      case ReplyFor::Unsolicited:
        // Nothing waits for it: idle, it goes to the command requester's
        // queue; during a wait of a stop it is ignored.
        if (!exchange_.InFlight()) {
          session_.SendReplyToRequester(reply, 0);
          session_.ScheduleNextPick();
        }
        return;
      case ReplyFor::Operation:
        break;
    }
    if (operationTimer_ != nullptr) uv_timer_stop(operationTimer_);
    Carry(PlanReply(exchange_.Operation(), ReadU16(reply) == 0, putInfoCounter_ == 0xFFFF), reply);
  }

  // Carries out a plan of the module operations, in the order of its fields.
  // reply: the reply it answers (null for a timer).
  void Carry(const OperationPlan& p, uint8_t* reply) {
    DeviceInfoBlock& info = Info();
    if (p.stopAdcReading) StopAdcReading();
    if (p.clearAdcRunning) info.SetU16(blk::kAdcRunning, 0);
    if (p.parseReply && reply != nullptr) ParseReply(info, reply, session_.stampWords);
    if (p.replyWordOffset != 0 && reply != nullptr) info.SetU32(p.blockWordOffset, ReadU32(reply + p.replyWordOffset));
    if (p.bumpChangeCounter) BumpChangeCounter();
    if (p.setDacRunning) info.SetU32(blk::kDacRunning, 1);
    if (p.resetDac) ResetDac();
    if (p.broadcastInfo) session_.BroadcastInfo();
    if (p.startAdcReading) data_.StartReading(info.U16(blk::kAdcPacketsPerRead));
    if (p.startDacBlocks) {
      dacStream_.ResetBatch();
      DacBlocks();
    }
    if (p.forwardReply && reply != nullptr) {
      const uint32_t sequence = session_.CurrentType() == REQ_SEND_COMMAND || session_.CurrentType() == 0
                                    ? 0 : session_.CurrentSequence();
      session_.SendReplyToRequester(reply, sequence);
    }
    if (p.dropHeld) held_ = Message{};
    switch (p.end) {
      case PlanEnd::Nothing:
        break;
      case PlanEnd::Complete:
        End(p.result);  // sends nothing for 30 and 31 (their answer is the reply)
        break;
      case PlanEnd::ServeHeld: {
        exchange_.End();
        const Message held = std::move(held_);
        held_ = Message{};
        ServeNow(heldType_, held);
        break;
      }
      case PlanEnd::Continue:
        exchange_.Begin(p.nextOp);
        if (p.settle) Settle(static_cast<uint64_t>(g_stopSettleMs.load()));
        else SendParameters(kActionNone, kActionNone);
        break;
    }
    if (p.restartKeepAlive) RestartKeepAlive();
  }

  // The operation is over: its answer goes out and the next request is picked.
  void End(int result) {
    exchange_.End();
    session_.CompleteCurrent(result);
  }

  // A wait without a command (stop settling), cut short by the stream's end.
  void Settle(uint64_t ms) {
    exchange_.Settle();
    StartTimer<&TcpDeviceLink::OnOperationTimer>(operationTimer_, ms);
  }

  void BumpChangeCounter() {
    Info().SetU16(blk::kChangeCounter, static_cast<uint16_t>(Info().U16(blk::kChangeCounter) + 1));
  }

  void Handshake(uint8_t* reply) {
    int typeError = 0;
    switch (handshake_.OnReply(Info(), reply, session_.stampWords, session_.serialWord, typeError)) {
      case HandshakeOutcome::Ignored:
        return;
      case HandshakeOutcome::TearDown:
        TearDown();
        return;
      case HandshakeOutcome::NotOurModule:
        // Show why, then end the link; the open is answered with the error
        // once every handle has closed.
        typeError_ = typeError;
        session_.SetLinkState(typeError);
        TearDown();
        return;
      case HandshakeOutcome::SendParameters:
        SendParameters(kActionNone, kActionNone);
        return;
      case HandshakeOutcome::Done:
        CheckCompletion();
        return;
    }
  }

  void RestartKeepAlive() {
    StartTimer<&TcpDeviceLink::OnKeepAlive>(keepAlive_, 2 * static_cast<uint64_t>(session_.timeoutMs));
  }

  void OnKeepAlive() {
    if (session_.LinkState() != LANX_LINK_OPEN) return;
    if (KeepAlivePolls(session_.Busy(), Info())) {
      StatusPoll();  // answers nobody; also shows when a module that lost replies has caught up
      return;
    }
    RestartKeepAlive();
  }

  void OnOperationTimer() {
    const int op = exchange_.Operation();
    switch (exchange_.OnTimer()) {
      case TimerEvent::Settled:
        Carry(PlanSettled(op), nullptr);
        return;
      case TimerEvent::ReplyTimedOut:
        Carry(PlanTimedOut(op), nullptr);
        return;
      case TimerEvent::None:
        return;
    }
  }

  // --- operations ---

  // A status command with a stamp of its own; the module echoes the stamp.
  void SendStatus() {
    const uint64_t stamp = NextStamp();
    Info().SetU64(blk::kStamp, stamp);
    Info().SetU64(blk::kStampUnit, kStampUnit);
    BuildParameterCommand(Info(), kActionNone, kActionNone, commandWrite_);
    WriteU16(commandWrite_, kCmdStatus);
    SendCommand(stamp);
  }

  // The system time, made unique per command so an echo names one command.
  uint64_t NextStamp() {
    uint64_t t = SystemFileTime();
    if (t <= lastStamp_) t = lastStamp_ + 1;
    lastStamp_ = t;
    return t;
  }

  void StatusPoll() {
    exchange_.Begin(kOpStatus);
    SendStatus();
  }

  void PutInfo(const Message& m) {
    DeviceInfoBlock caller;
    std::memcpy(caller.bytes, m.Payload(), kBlockSize);
    putInfoCounter_ = caller.U16(blk::kChangeCounter);
    const int r = ApplyPutInfo(Info(), caller);
    if (r != 0) {
      session_.CompleteCurrent(r);
      return;
    }
    const int adcAction = PutInfoAdcAction(Info());
    if (adcAction < 0) {
      session_.CompleteCurrent(0);
      return;
    }
    exchange_.Begin(kOpPutInfo);
    SendParameters(static_cast<uint16_t>(adcAction), kActionNone);
  }

  void StartAdc() {
    DeviceInfoBlock& info = Info();
    adcStream_.Reset();
    info.SetU32(blk::kAdcWriteIndex, 0);
    info.SetU64(blk::kAdcPacketCounter, 0);
    info.SetU16(blk::kAdcRunning, 1);
    exchange_.Begin(kOpStartAdc);
    session_.Server().Broadcast(MakeAdcProgress(session_.Index(), 0, 0));
    StopAdcReading();
    SendParameters(kActionStart, info.U32(blk::kDacRunning) != 0 ? kActionStart : kActionNone);
  }

  void StartDac() {
    exchange_.Begin(kOpStartDac);
    dacStream_.ResetPositions();
    Info().SetU32(blk::kDacReadIndex, 0);
    session_.Server().Broadcast(MakeDacProgress(session_.Index(), 0));
    SendParameters(kActionNone, kActionStart);
  }

  void StopAdc() {
    exchange_.Begin(kOpStopAdcFirst);
    data_.SetBlocksPerRead(1);
    Info().SetU16(blk::kAdcRunning, 0);
    Info().SetU32(blk::kDacRunning, 0);
    SendParameters(kActionStop, kActionStop);
  }

  void StopDac() {
    exchange_.Begin(kOpStopDac);
    Info().SetU32(blk::kDacRunning, 0);
    SendParameters(kActionNone, kActionStop);
  }

  void Passthrough(const Message& m) {
    exchange_.Begin(kOpPassthrough);
    std::memcpy(commandWrite_, m.Payload(), kCommandSize);
    session_.commandRequester = session_.CurrentKey();
    SendCommand();  // its timer is the session's timeoutMs
  }

  void ResetDac() {
    dacStream_.ResetPositions();
    Info().SetU32(blk::kDacReadIndex, 0);
  }

  // --- streams ---

  // The data channel stops reading, back to one packet per read.
  void StopAdcReading() {
    data_.StopReading();
    data_.SetBlocksPerRead(1);
  }

  void OnAdcRead(const uint8_t* data, int packets) {
    DeviceInfoBlock& info = Info();
    if (info.U16(blk::kAdcRunning) == 1) {
      const AdcReadResult r = adcStream_.OnRead(data, packets, info.U16(blk::kAdcWordsPerPacket), adcRing_.View(),
                                                adcRing_.Size(), info.U64(blk::kAdcPacketCounter),
                                                static_cast<uint64_t>(Config().adcMinPackets));
      if (r.resynchronised) {
        BumpChangeCounter();
        session_.BroadcastInfo();
      } else if (r.publish) {
        info.SetU32(blk::kAdcWriteIndex, adcStream_.WriteIndex());
        info.SetU64(blk::kAdcPacketCounter, adcStream_.Expected());
        session_.Server().Broadcast(
            MakeAdcProgress(session_.Index(), adcStream_.WriteIndex(), adcStream_.Expected()));
      }
      return;
    }
    if (exchange_.Operation() != kOpStopAdcWaiting) return;
    for (int i = 0; i < packets; ++i) {
      if (IsEndPacket(data + size_t(i) * kUnitBytes)) {
        StopAdcReading();
        StartTimer<&TcpDeviceLink::OnOperationTimer>(operationTimer_, 0);
        return;
      }
    }
  }

  void DacBlocks() {
    DeviceInfoBlock& info = Info();
    if (info.U32(blk::kDacRunning) != 1) {
      if (exchange_.Operation() == kOpStopDacWaiting) StartTimer<&TcpDeviceLink::OnOperationTimer>(operationTimer_, 0);
      return;
    }
    // A block still in flight (left by a stop that settled by its timer) is
    // written from dacWrite_: the next one is staged when it is done.
    if (dac_.WriteBusy()) return;
    if (dacStream_.Next(dacRing_.View(), dacRing_.Size(), info.U16(blk::kDacWordsPerBlock),
                        info.U16(blk::kDacBlocksPerBatch), dacWrite_)) {
      info.SetU32(blk::kDacReadIndex, dacStream_.ReadIndex());
      session_.Server().Broadcast(MakeDacProgress(session_.Index(), dacStream_.ReadIndex()));
    }
    if (dac_.Ready() && !dac_.WriteBusy()) dac_.Write(dacWrite_);
  }

  DeviceSession& session_;
  SessionChannel command_;
  SessionChannel data_;
  SessionChannel dac_;
  SharedRing adcRing_;
  SharedRing dacRing_;
  AdcStream adcStream_;
  DacStream dacStream_;
  CommandExchange exchange_;
  uint8_t heldType_ = 0;  // the request waiting for a probe
  Message held_;
  uint64_t lastStamp_ = 0;
  uv_timer_t* connectTimer_ = nullptr;
  uv_timer_t* keepAlive_ = nullptr;
  uv_timer_t* operationTimer_ = nullptr;
  int pendingCloses_ = 0;
  LinkHandshake handshake_;
  int typeError_ = 0;
  uint16_t putInfoCounter_ = 0;
  bool closing_ = false;
  bool released_ = false;
  // Fixed buffers: no allocation per command, packet or block.
  uint8_t commandWrite_[kUnitBytes] = {};
  uint8_t commandRead_[kUnitBytes] = {};
  uint8_t dataRead_[kDataReadBlocks * kUnitBytes] = {};
  uint8_t dacWrite_[kUnitBytes] = {};
  uint8_t dacRead_[kUnitBytes] = {};
};

}  // namespace

void SetLinkTimings(const LinkTimings& timings) {
  g_reconnectDelayMs = timings.reconnectDelayMs > 0 ? timings.reconnectDelayMs : 5000;
  g_stopSettleMs = timings.stopSettleMs > 0 ? timings.stopSettleMs : 1000;
}

LinkTimings GetLinkTimings() { return LinkTimings{g_reconnectDelayMs.load(), g_stopSettleMs.load()}; }

std::unique_ptr<DeviceLink> MakeTcpDeviceLink(DeviceSession& session) {
  return std::make_unique<TcpDeviceLink>(session);
}

}  // namespace lanx
