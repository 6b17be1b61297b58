/*
 * Plays the module's side of a device session on the session's own libuv loop, with no connection
 * behind it. Start and Serve return quickly, and the outcome reaches the session through its info
 * block, BroadcastInfo and CompleteCurrent, either directly or from a timer step. One timer and
 * one pending step serve the open, the delayed answers, the hang polling and the teardown, so a
 * newly scheduled step replaces the one still waiting. The two global atomics let a test hold back
 * or slow the answers while the loop runs.
 */
#include "instant_link.h"

#include <cstring>

#include "device_session.h"

namespace lanx {
namespace testing {

std::atomic<bool> g_instantLinkHangs{false};
std::atomic<int> g_instantLinkDelayMs{0};

void MakeStatusReply(uint8_t r[512], uint16_t channels, uint32_t type) {
  // Offsets not written below stay zero, whatever the caller's buffer held before.
  std::memset(r, 0, 512);
  WriteU16(r + 10, 1);  // DAC fitted
  WriteU16(r + 14, channels);
  WriteU16(r + 16, 1);
  WriteU32(r + 20, 0xFFFFFFFFu);
  WriteU32(r + 24, 1);
  WriteU16(r + 192, 240);
  WriteU16(r + 194, 500);
  WriteU32(r + 196, 16);
  WriteU32(r + 300, 0x00012345);
  WriteU32(r + 304, type);
  WriteU16(r + 504, 1);
}

namespace {

class InstantLink final : public DeviceLink {
 public:
  // The timer lives on the heap because libuv may still use the handle after uv_close, when this
  // object can already be gone.
  explicit InstantLink(DeviceSession& s) : s_(s) {
    timer_ = new uv_timer_t;
    uv_timer_init(s_.Loop(), timer_);
    timer_->data = this;
  }
  ~InstantLink() override { Release(); }

  // Only reports that connecting has begun; Opened runs from a later loop pass, so the caller's
  // code finishes before the state turns to open.
  bool Start() override {
    s_.SetLinkState(LANX_LINK_CONNECTING);
    Later([](InstantLink* self) { self->Opened(); });
    return true;
  }

  bool Busy() const override { return busy_; }

  // The request is copied when it cannot be answered at once, as the reference need not outlive
  // this call. A hang is tested before the delay, so a request held by a hang is answered without
  // the extra delay.
  void Serve(uint8_t type, const Message& m) override {
    busy_ = true;
    if (g_instantLinkHangs.load()) {  // the module does not answer while the hang lasts
      delayedType_ = type;
      delayed_ = m;
      WaitForHangToEnd();
      return;
    }
    const int delay = g_instantLinkDelayMs.load();
    if (delay > 0) {
      delayedType_ = type;
      delayed_ = m;
      Later([](InstantLink* self) { self->Answer(self->delayedType_, self->delayed_); },
            static_cast<uint64_t>(delay));
      return;
    }
    Answer(type, m);
  }

  // Clears busy_ first, so Busy() already reads false in whatever the session does from the calls
  // below.
  void Answer(uint8_t type, const Message& m) {
    busy_ = false;
    DeviceInfoBlock& info = s_.info;
    switch (type) {
      case REQ_PUT_INFO: {
        DeviceInfoBlock caller;
        std::memcpy(caller.bytes, m.Payload(), kBlockSize);
        // A non-zero result completes the request with that code and broadcasts nothing.
        const int r = ApplyPutInfo(info, caller);
        if (r == 0) s_.BroadcastInfo();
        s_.CompleteCurrent(r);
        return;
      }
      case REQ_START:
        if (ReadU32(m.Payload()) != 0) info.SetU32(blk::kDacRunning, 1);
        else info.SetU16(blk::kAdcRunning, 1);
        s_.BroadcastInfo();
        s_.CompleteCurrent(0);
        return;
      case REQ_STOP:
        info.SetU16(blk::kAdcRunning, 0);
        info.SetU32(blk::kDacRunning, 0);
        s_.BroadcastInfo();
        s_.CompleteCurrent(0);
        return;
      case REQ_GET_INPUTS:
        info.SetU32(blk::kDigitalInputs, 0x5A5A);
        s_.CompleteCurrent(0);
        return;
      case REQ_SET_OUTPUTS:
        info.SetU32(blk::kDigitalOutputs, ReadU32(m.Payload()));
        s_.CompleteCurrent(0);
        return;
      case REQ_SET_OUTPUT_ENABLE:
        info.SetU32(blk::kOutputEnable, ReadU32(m.Payload()));
        s_.CompleteCurrent(0);
        return;
      case REQ_SEND_COMMAND: case REQ_USER_COMMAND: case REQ_AUX_COMMAND: {
        s_.commandRequester = s_.CurrentKey();
        uint8_t reply[kCommandSize];
        std::memcpy(reply, m.Payload(), kCommandSize);
        if (ReadU32(reply) == 0x305) {  // UART read: more than fits
          WriteU32(reply + 4, 600);
          std::memset(reply + 8, 0xAB, kCommandSize - 8);
        }
        // Read before CompleteCurrent, which finishes the request the number belongs to. A raw
        // command's reply carries 0 instead.
        const uint32_t sequence = type == REQ_SEND_COMMAND ? 0 : s_.CurrentSequence();
        s_.CompleteCurrent(0);  // a raw command is answered once written
        s_.SendReplyToRequester(reply, sequence);
        return;
      }
      default:  // REQ_GET_INFO
        s_.BroadcastInfo();
        s_.CompleteCurrent(0);
        return;
    }
  }

  // Takes over the single timer, so an answer still waiting there is dropped and its request is
  // not completed by this link.
  void TearDown() override {
    Later([](InstantLink* self) { self->s_.LinkTornDown(); });
  }
  void StopReconnect() override {}
  // May be called twice, since the destructor calls it too. The handle is freed in the close
  // callback, so the loop has to run once more after this; Later must not be used from here on.
  void Release() override {
    if (timer_ != nullptr) {
      uv_close(reinterpret_cast<uv_handle_t*>(timer_),
               [](uv_handle_t* h) { delete reinterpret_cast<uv_timer_t*>(h); });
      timer_ = nullptr;
    }
  }

 private:
  using Step = void (*)(InstantLink*);
  void Later(Step step, uint64_t delayMs = 0) {
    step_ = step;
    uv_timer_start(timer_, [](uv_timer_t* t) {
      auto* self = static_cast<InstantLink*>(t->data);
      self->step_(self);
    }, delayMs, 0);
  }

  void WaitForHangToEnd() {
    // Polls every 20 ms: a hang cleared 5 ms after one check is noticed about 15 ms later.
    Later([](InstantLink* self) {
      if (g_instantLinkHangs.load()) {
        self->WaitForHangToEnd();
      } else {
        self->Answer(self->delayedType_, self->delayed_);
      }
    }, 20);
  }

  void Opened() {
    uint8_t reply[512];
    MakeStatusReply(reply, 2);
    DeviceInfoBlock& info = s_.info;
    info.SetU32(blk::kAdcChannelMask, 1);
    info.SetU16(blk::kAdcActiveCount, 1);
    info.SetU16(blk::kDacActive, 1);
    info.SetU32(blk::kDacChannelMask, 1);
    ParseReply(info, reply, s_.stampWords);
    FirstContact(info, reply, s_.serialWord);
    s_.SetLinkState(LANX_LINK_OPEN);
    s_.wasOpen = true;
    s_.BroadcastInfo();
    s_.CompleteCurrent(0);
  }

  DeviceSession& s_;
  uv_timer_t* timer_ = nullptr;
  Step step_ = nullptr;
  bool busy_ = false;
  uint8_t delayedType_ = 0;
  Message delayed_;
};

}  // namespace

std::unique_ptr<DeviceLink> MakeInstantLink(DeviceSession& session) {
  return std::make_unique<InstantLink>(session);
}

}  // namespace testing
}  // namespace lanx
