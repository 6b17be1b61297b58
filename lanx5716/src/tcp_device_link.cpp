// The TCP link of a session: rings, connect timer and the command channel's
// connection. The module protocol that follows the connection (greeting,
// data and DAC channels, handshake, module operations) belongs to the device
// link protocol and plugs in here; until then a connected module is never
// reported open and the open ends when its connect time-out expires.
#include <cstring>

#include <uv.h>

#include "device_link.h"
#include "device_server.h"
#include "device_session.h"
#include "driver.h"
#include "shared_ring.h"

namespace lanx {
namespace {

class TcpDeviceLink final : public DeviceLink {
 public:
  explicit TcpDeviceLink(DeviceSession& s) : session_(s) {}
  ~TcpDeviceLink() override { Release(); }

  bool Start() override {
    const ObjectNames& names = Driver::Get().Names();
    const uint32_t size = Driver::Get().Config().adcRingSize;
    if (!adcRing_.Map(names.AdcRing(session_.Index()), size)) return false;
    if (!dacRing_.Map(names.DacRing(session_.Index()), Driver::Get().Config().dacRingSize)) {
      adcRing_.Release();
      return false;
    }
    connectTimer_ = new uv_timer_t;
    uv_timer_init(session_.Loop(), connectTimer_);
    connectTimer_->data = this;
    uv_timer_start(connectTimer_, [](uv_timer_t* t) { static_cast<TcpDeviceLink*>(t->data)->OnConnectTimeout(); },
                   static_cast<uint64_t>(session_.connectTimeoutMs) + 100, 0);
    session_.SetLinkState(LANX_LINK_CONNECTING);
    ConnectCommandChannel();
    return true;
  }

  void Serve(uint8_t, const Message&) override {
    // The link never reaches LINK_OPEN without the module protocol.
    session_.CompleteCurrent(LANX_ERR_FAILED);
  }

  void TearDown() override {
    if (closing_) return;
    closing_ = true;
    CloseHandle(reinterpret_cast<uv_handle_t*>(connectTimer_));
    connectTimer_ = nullptr;
    CloseHandle(reinterpret_cast<uv_handle_t*>(command_));
    command_ = nullptr;
    CheckTornDown();
  }

  void StopReconnect() override {
    if (connectTimer_ != nullptr) uv_timer_stop(connectTimer_);
  }

  void Release() override {
    released_ = true;
    CloseHandle(reinterpret_cast<uv_handle_t*>(connectTimer_));
    connectTimer_ = nullptr;
    CloseHandle(reinterpret_cast<uv_handle_t*>(command_));
    command_ = nullptr;
    adcRing_.ReleaseAll();
    dacRing_.ReleaseAll();
  }

 private:
  void ConnectCommandChannel() {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr, session_.address.bytes + 4, 4);
    sa.sin_port = htons(session_.address.Port());
    command_ = new uv_tcp_t;
    uv_tcp_init(session_.Loop(), command_);
    command_->data = this;
    connect_.data = this;
    if (uv_tcp_connect(&connect_, command_, reinterpret_cast<const sockaddr*>(&sa), OnConnected) != 0) {
      TearDown();
    }
  }

  static void OnConnected(uv_connect_t* req, int status) {
    if (status == UV_ECANCELED) return;  // handle closed under the request
    auto* self = static_cast<TcpDeviceLink*>(req->data);
    if (self == nullptr || self->released_ || self->closing_) return;
    if (status != 0) {
      self->TearDown();
      return;
    }
    uv_read_start(
        reinterpret_cast<uv_stream_t*>(self->command_),
        [](uv_handle_t* h, size_t, uv_buf_t* buf) {
          auto* link = static_cast<TcpDeviceLink*>(h->data);
          buf->base = reinterpret_cast<char*>(link->readBuffer_);
          buf->len = sizeof link->readBuffer_;
        },
        [](uv_stream_t* s, ssize_t n, const uv_buf_t*) {
          if (n < 0) static_cast<TcpDeviceLink*>(s->data)->TearDown();
        });
  }

  void OnConnectTimeout() {
    const int state = session_.LinkState();
    if (state == LANX_LINK_CONNECTING || state == LANX_LINK_INITIALISING) TearDown();
  }

  void CloseHandle(uv_handle_t* h) {
    if (h == nullptr || uv_is_closing(h)) return;
    ++pendingCloses_;
    h->data = released_ ? nullptr : this;
    uv_close(h, [](uv_handle_t* closed) {
      auto* link = static_cast<TcpDeviceLink*>(closed->data);
      if (closed->type == UV_TCP) delete reinterpret_cast<uv_tcp_t*>(closed);
      else delete reinterpret_cast<uv_timer_t*>(closed);
      if (link != nullptr) {
        --link->pendingCloses_;
        link->CheckTornDown();
      }
    });
  }

  void CheckTornDown() {
    if (!closing_ || released_ || pendingCloses_ > 0) return;
    closing_ = false;
    adcRing_.Release();
    dacRing_.Release();
    session_.LinkTornDown();
  }

  DeviceSession& session_;
  SharedRing adcRing_;
  SharedRing dacRing_;
  uv_timer_t* connectTimer_ = nullptr;
  uv_tcp_t* command_ = nullptr;
  uv_connect_t connect_{};
  uint8_t readBuffer_[1024];
  int pendingCloses_ = 0;
  bool closing_ = false;
  bool released_ = false;
};

}  // namespace

std::unique_ptr<DeviceLink> MakeTcpDeviceLink(DeviceSession& session) {
  return std::make_unique<TcpDeviceLink>(session);
}

}  // namespace lanx
