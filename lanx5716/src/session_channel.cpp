/*
 * Runs one TCP connection at a time over libuv, from connect through greeting to 1024-byte writes
 * and unit-sized reads. Connect allocates a Handles block whose callbacks find the channel through
 * its owner pointer and pass events to the private methods, which report to the listener. Close is
 * asynchronous: the block is deleted once both handles have closed and no request is pending, and
 * then Closed is reported and Connect works again. Detach cuts the owner link instead, so the
 * remaining callbacks free the block without touching the channel.
 */
#include "session_channel.h"

#include <cstring>

#include "byte_order.h"

namespace lanx {

// The libuv handles and requests of one connection. They outlive the channel
// when it is detached: the last callback frees them.
struct SessionChannel::Handles {
  uv_tcp_t tcp;
  uv_timer_t timer;
  uv_connect_t connect;
  uv_write_t write;
  // Null after Detach; callbacks check it before they touch the channel.
  SessionChannel* owner = nullptr;
  // Counts tcp and timer: 2 after Connect, one less per close callback.
  int openHandles = 0;
  bool connectPending = false;
  bool writePending = false;
  bool closing = false;
};

namespace {

SessionChannel::Handles* Of(void* data) { return static_cast<SessionChannel::Handles*>(data); }

}  // namespace

SessionChannel::SessionChannel(ChannelListener& listener, int id, uint8_t* readBuffer, size_t readCapacity)
    : listener_(listener), id_(id), readBuffer_(readBuffer), readCapacity_(readCapacity) {}

SessionChannel::~SessionChannel() { Detach(); }

void SessionChannel::SetState(ChannelState s) {
  state_ = s;
  listener_.OnChannelState(*this, s);
}

// Runs after each close callback and after a request callback on a closing or detached connection;
// whichever comes last frees the block. The owner is read out first and told after the delete, so
// its Closed report may start a new Connect.
void SessionChannel::FreeIfDone(Handles* h) {
  if (h->openHandles > 0 || h->connectPending || h->writePending) return;
  SessionChannel* owner = h->owner;
  delete h;
  if (owner != nullptr) owner->OnHandleClosed();
}

void SessionChannel::Connect(uv_loop_t* loop, const sockaddr_in& to, int writeTimeoutMs) {
  if (state_ != ChannelState::Closed) return;
  auto* h = new Handles;
  h->owner = this;
  uv_tcp_init(loop, &h->tcp);
  uv_timer_init(loop, &h->timer);
  // Each callback gets only its own handle or request, so all four carry the block pointer.
  h->tcp.data = h->timer.data = h->connect.data = h->write.data = h;
  h->openHandles = 2;
  handles_ = h;
  writeTimeoutMs_ = writeTimeoutMs;
  writeBusy_ = false;
  deferred_ = nullptr;
  reading_ = false;
  fill_ = 0;
  greeting_.Reset();
  state_ = ChannelState::Connecting;
  const int r = uv_tcp_connect(&h->connect, &h->tcp, reinterpret_cast<const sockaddr*>(&to),
                               [](uv_connect_t* req, int status) {
                                 Handles* hh = Of(req->data);
                                 hh->connectPending = false;
                                 if (hh->owner != nullptr && !hh->closing) hh->owner->OnConnected(status);
                                 else FreeIfDone(hh);
                               });
  if (r != 0) {
    // An immediate failure reports the same sequence as a late one: Connecting, Closing, then
    // Closed from the loop.
    SetState(ChannelState::Connecting);
    Close();
    return;
  }
  h->connectPending = true;
  SetState(ChannelState::Connecting);
}

void SessionChannel::OnConnected(int status) {
  if (status != 0) {
    Close();
    return;
  }
  greeting_.Reset();
  ResumeReading();
  SetState(ChannelState::GreetingLength);
}

void SessionChannel::Alloc(uv_buf_t* buf) {
  switch (state_) {
    case ChannelState::GreetingLength:
    case ChannelState::GreetingBody:
      buf->base = reinterpret_cast<char*>(greeting_.Space());
      buf->len = greeting_.SpaceSize();
      return;
    default:
      // Appends after the partial unit that DeliverUnits kept; that is less than one unit, so room
      // remains.
      buf->base = reinterpret_cast<char*>(readBuffer_ + fill_);
      buf->len = readCapacity_ - fill_;
      return;
  }
}

void SessionChannel::OnRead(ssize_t n) {
  if (n == 0) return;
  if (n < 0) {
    Close();
    return;
  }
  const size_t got = static_cast<size_t>(n);
  switch (state_) {
    case ChannelState::GreetingLength:
    case ChannelState::GreetingBody:
      switch (greeting_.Got(got)) {
        case GreetingStep::Refused:
          Close();
          return;
        case GreetingStep::Done:
          GreetingDone();
          return;
        case GreetingStep::More:
          if (greeting_.InBody() && state_ == ChannelState::GreetingLength) SetState(ChannelState::GreetingBody);
          return;
      }
      return;
    case ChannelState::Ready:
      fill_ += got;
      DeliverUnits();
      return;
    default:
      return;
  }
}

void SessionChannel::GreetingDone() {
  uv_read_stop(reinterpret_cast<uv_stream_t*>(&handles_->tcp));
  // Cleared before Ready is reported, because StartReading called from that report returns early
  // while reading_ is set. Later bytes wait in the socket.
  reading_ = false;
  fill_ = 0;
  SetState(ChannelState::Ready);
}

// Hands over units from the front and keeps the rest for the next read. With 2 blocks per read and
// 5000 bytes filled, units go out at 0 and 2048 and the last 904 bytes move to the start.
void SessionChannel::DeliverUnits() {
  size_t offset = 0;
  // The listener may stop, restart or close the channel from its handler;
  // what was read then counts as not read.
  const Handles* h = handles_;
  while (reading_ && state_ == ChannelState::Ready && handles_ == h) {
    // Worked out on each pass, since the listener may have changed the blocks per read.
    const size_t unit = static_cast<size_t>(blocksPerRead_) * kUnitBytes;
    if (fill_ < offset + unit) break;
    const size_t fillBefore = fill_;
    listener_.OnChannelRead(*this, readBuffer_ + offset, blocksPerRead_);
    if (fill_ != fillBefore) return;  // reset by StopReading
    offset += unit;
  }
  if (!reading_ || state_ != ChannelState::Ready || handles_ != h) return;
  if (offset > 0) {
    std::memmove(readBuffer_, readBuffer_ + offset, fill_ - offset);
    fill_ -= offset;
  }
}

bool SessionChannel::Write(const uint8_t* data) {
  if (state_ != ChannelState::Ready || handles_ == nullptr) return false;
  if (writeBusy_) {
    // An empty queue means the kernel has taken every byte, so only the completion callback is
    // outstanding. One block can then be held; a second is refused.
    const bool allSent =
        uv_stream_get_write_queue_size(reinterpret_cast<const uv_stream_t*>(&handles_->tcp)) == 0;
    if (!allSent || deferred_ != nullptr) return false;
    deferred_ = data;
    return true;
  }
  return StartWrite(data);
}

bool SessionChannel::StartWrite(const uint8_t* data) {
  Handles* h = handles_;
  uv_buf_t buf = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(data)), kUnitBytes);
  const int r = uv_write(&h->write, reinterpret_cast<uv_stream_t*>(&h->tcp), &buf, 1,
                         [](uv_write_t* req, int status) {
                           Handles* hh = Of(req->data);
                           hh->writePending = false;
                           if (hh->owner != nullptr && !hh->closing) hh->owner->OnWriteDone(status);
                           else FreeIfDone(hh);
                         });
  if (r != 0) {
    Close();
    return false;
  }
  h->writePending = true;
  writeBusy_ = true;
  if (writeTimeoutMs_ > 0) {
    uv_timer_start(&h->timer, [](uv_timer_t* t) {
      Handles* hh = Of(t->data);
      if (hh->owner != nullptr && !hh->closing) hh->owner->OnWriteTimeout();
    }, static_cast<uint64_t>(writeTimeoutMs_), 0);
  }
  return true;
}

void SessionChannel::OnWriteDone(int status) {
  writeBusy_ = false;
  uv_timer_stop(&handles_->timer);
  // Taken out before anything else runs, so the listener can defer another write while this one is
  // in flight.
  const uint8_t* next = deferred_;
  deferred_ = nullptr;
  // A failed write closes the channel and is not reported as done; the listener sees the state
  // changes.
  if (status != 0) {
    Close();
    return;
  }
  if (next != nullptr && !StartWrite(next)) return;  // closed
  listener_.OnChannelWriteDone(*this, status);
}

void SessionChannel::OnWriteTimeout() {
  if (writeBusy_) Close();  // the module stopped taking commands
}

void SessionChannel::StartReading(int blocks) {
  if (state_ != ChannelState::Ready || handles_ == nullptr) return;
  SetBlocksPerRead(blocks);
  fill_ = 0;
  if (reading_) return;
  ResumeReading();
}

// Reads go to this channel for as long as it owns the handles.
void SessionChannel::ResumeReading() {
  reading_ = true;
  uv_read_start(
      reinterpret_cast<uv_stream_t*>(&handles_->tcp),
      [](uv_handle_t* handle, size_t, uv_buf_t* buf) {
        Handles* hh = Of(handle->data);
        if (hh->owner != nullptr) {
          hh->owner->Alloc(buf);
        } else {
          buf->base = nullptr;
          buf->len = 0;
        }
      },
      [](uv_stream_t* stream, ssize_t n, const uv_buf_t*) {
        Handles* hh = Of(stream->data);
        if (hh->owner != nullptr && !hh->closing) hh->owner->OnRead(n);
      });
}

void SessionChannel::StopReading() {
  if (handles_ != nullptr && reading_) uv_read_stop(reinterpret_cast<uv_stream_t*>(&handles_->tcp));
  reading_ = false;
  fill_ = 0;
}

// Keeps a unit within the read buffer: with 65536 bytes, 100 becomes 64 and 0 becomes 1.
void SessionChannel::SetBlocksPerRead(int blocks) {
  const int most = static_cast<int>(readCapacity_ / kUnitBytes);
  blocksPerRead_ = blocks < 1 ? 1 : (blocks > most ? most : blocks);
}

void SessionChannel::Close() {
  if (handles_ == nullptr || handles_->closing) return;
  Handles* h = handles_;
  // Set first, so that connect and write callbacks arriving before the close completes do not
  // reach the channel and a repeated Close returns.
  h->closing = true;
  reading_ = false;
  writeBusy_ = false;
  deferred_ = nullptr;
  auto closed = [](uv_handle_t* handle) {
    Handles* hh = Of(handle->data);
    --hh->openHandles;
    FreeIfDone(hh);
  };
  uv_close(reinterpret_cast<uv_handle_t*>(&h->tcp), closed);
  uv_close(reinterpret_cast<uv_handle_t*>(&h->timer), closed);
  SetState(ChannelState::Closing);
}

void SessionChannel::OnHandleClosed() {
  handles_ = nullptr;
  fill_ = 0;
  SetState(ChannelState::Closed);
}

void SessionChannel::Detach() {
  if (handles_ == nullptr) {
    state_ = ChannelState::Closed;
    return;
  }
  Handles* h = handles_;
  handles_ = nullptr;
  h->owner = nullptr;
  state_ = ChannelState::Closed;
  reading_ = false;
  writeBusy_ = false;
  deferred_ = nullptr;
  // If Close already ran, its callbacks are on the way and finish the freeing; uv_close must not
  // be called twice on a handle.
  if (!h->closing) {
    h->closing = true;
    auto closed = [](uv_handle_t* handle) {
      Handles* hh = Of(handle->data);
      --hh->openHandles;
      FreeIfDone(hh);
    };
    uv_close(reinterpret_cast<uv_handle_t*>(&h->tcp), closed);
    uv_close(reinterpret_cast<uv_handle_t*>(&h->timer), closed);
  }
}

}  // namespace lanx
