#include "device_server.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "uv_handles.h"

namespace lanx {
namespace {

// Unsent bytes a pipe client may have queued at the owner. Progress notes
// are coalesced, so only other messages count towards it.
constexpr size_t kMaxClientBacklog = size_t{4} << 20;
// A write to a client that has not completed in this time: the client has
// stopped reading altogether and is let go.
constexpr uint64_t kStalledWriteMs = 3000;

bool PeerIsSameUser(uv_pipe_t* pipe) {
  uv_os_fd_t fd;
  if (uv_fileno(reinterpret_cast<uv_handle_t*>(pipe), &fd) != 0) return false;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

uv_loop_t* DeviceServer::Loop() { return driver_.Loop(); }

uint32_t DeviceServer::NextKey() {
  ++keyCounter_;
  if (keyCounter_ < 2) keyCounter_ = 2;
  return keyCounter_;
}

OwnerBid DeviceServer::BecomeOwner() {
  if (role_ == kRoleStopping) return OwnerBid::kElsewhere;
  if (role_ == kRoleRunning) return OwnerBid::kOwner;
  if (attaching_.load()) return OwnerBid::kElsewhere;
  const ObjectNames& names = driver_.Names();
  if (!EnsurePrivateDirectory(names.directory)) return OwnerBid::kFailed;

  sessions_.clear();
  sessions_.reserve(kDeviceCountU);
  for (uint32_t i = 0; i < kDeviceCountU; ++i) sessions_.push_back(std::make_unique<DeviceSession>(*this, i));

  bool taken = false;
  bool opened = false;
  if (event_.Open(names.eventShm, names.eventInitLock) && mutex_.Open(names.mutexPath)) {
    opened = true;
    taken = mutex_.TryTake();
  }
  if (taken) {
    // We hold the mutex, so a socket file left behind is a dead owner's.
    unlink(names.pipePath.c_str());
    listener_ = new uv_pipe_t;
    uv_pipe_init(Loop(), listener_, 0);
    listener_->data = this;
    if (uv_pipe_bind(listener_, names.pipePath.c_str()) == 0 &&
        chmod(names.pipePath.c_str(), 0600) == 0 &&
        uv_listen(reinterpret_cast<uv_stream_t*>(listener_), 16, OnConnection) == 0) {
      openSessions_ = 0;  // counted per session whose link starts
      role_ = kRoleRunning;
      event_.Set();
      return OwnerBid::kOwner;
    }
    CloseAndDelete(listener_);
    unlink(names.pipePath.c_str());
  }
  mutex_.Close();
  event_.Close();
  FreeSessions();
  return opened && !taken ? OwnerBid::kElsewhere : OwnerBid::kFailed;
}

void DeviceServer::OnConnection(uv_stream_t* listener, int status) {
  auto* self = static_cast<DeviceServer*>(listener->data);
  if (status != 0) {
    if (self->role_ == kRoleRunning) self->BeginRoleEnd();
    return;
  }
  self->Accept();
}

void DeviceServer::Accept() {
  auto* c = new PipeClient;
  c->server = this;
  c->key = NextKey();
  c->pipe = new uv_pipe_t;
  uv_pipe_init(Loop(), c->pipe, 0);
  c->pipe->data = c;
  if (uv_accept(reinterpret_cast<uv_stream_t*>(listener_), reinterpret_cast<uv_stream_t*>(c->pipe)) != 0 ||
      !PeerIsSameUser(c->pipe) || role_ != kRoleRunning) {
    CloseAndDelete(c->pipe);
    delete c;
    return;
  }
  c->reader = std::make_unique<FrameAssembler>(kMaxToOwner);
  c->progressAt.assign(kDeviceCountU * 2, -1);
  c->stallTimer = new uv_timer_t;
  uv_timer_init(Loop(), c->stallTimer);
  c->stallTimer->data = c;
  clients_.push_front(c);
  uv_read_start(
      reinterpret_cast<uv_stream_t*>(c->pipe),
      [](uv_handle_t*, size_t suggested, uv_buf_t* buf) {
        thread_local static char scratch[65536];
        (void)suggested;
        buf->base = scratch;
        buf->len = sizeof scratch;
      },
      [](uv_stream_t* s, ssize_t n, const uv_buf_t* buf) {
        auto* client = static_cast<PipeClient*>(s->data);
        DeviceServer* server = client->server;
        if (n < 0) {
          server->CloseClient(client);
          return;
        }
        const uint32_t key = client->key;
        bool closed = false;
        const bool ok = client->reader->Feed(
            reinterpret_cast<const uint8_t*>(buf->base), static_cast<size_t>(n),
            [&](Message&& m) {
              if (!closed) server->Dispatch(std::move(m), key);
              // Dispatch may end the role and close this client.
              closed = server->role_ != kRoleRunning;
            });
        if (!ok && !closed) server->CloseClient(client);
        // The same client's next request usually follows at once.
        server->driver_.KeepPolling(Driver::kPollAfterCompletion);
      });
  SendSnapshot(*c);
}

void DeviceServer::SendSnapshot(PipeClient& c) {
  std::vector<uint8_t> all;
  for (auto& s : sessions_) {
    if (s->LinkState() == LANX_LINK_CLOSED) continue;
    const Message state = MakeState(s->Index(), s->LinkState(), s->address);
    s->info.ClearProcessLocal();
    const Message info = MakeInfo(s->Index(), s->info, s->stampWords, s->serialWord);
    all.insert(all.end(), state.bytes.begin(), state.bytes.end());
    all.insert(all.end(), info.bytes.begin(), info.bytes.end());
  }
  const Message end = MakeSnapshotEnd();
  all.insert(all.end(), end.bytes.begin(), end.bytes.end());
  Message m;
  m.bytes = std::move(all);
  Write(c, m);
}

void DeviceServer::Write(PipeClient& c, const Message& m) {
  if (c.pipe == nullptr) return;
  const uint8_t type = m.Type();
  const uint32_t device = m.Device();
  if (device < kDeviceCountU && (type == NOTE_ADC_PROGRESS || type == NOTE_DAC_PROGRESS)) {
    int32_t& at = c.progressAt[device * 2 + (type == NOTE_DAC_PROGRESS ? 1 : 0)];
    if (at >= 0) {
      std::memcpy(c.outgoing.data() + at, m.bytes.data(), m.Length());  // the newest position
      return;
    }
    at = static_cast<int32_t>(c.outgoing.size());
    c.outgoing.insert(c.outgoing.end(), m.bytes.begin(), m.bytes.end());
    // Notes alone wait up to a millisecond, so a fast stream costs each
    // client at most a thousand writes a second and leaves the loop free.
    if (c.notesOnly) {
      ScheduleNoteFlush(c);
      return;
    }
    ScheduleFlush(c);
    return;
  }
  if (device < kDeviceCountU) {
    // Keeps this device's messages in order: a later note must not move
    // ahead of this one.
    c.progressAt[device * 2] = c.progressAt[device * 2 + 1] = -1;
  }
  c.notesOnly = false;
  c.outgoing.insert(c.outgoing.end(), m.bytes.begin(), m.bytes.end());
  // A client that stops reading would make the owner keep every message
  // for it without end: it is let go. Notes alone cannot get it there.
  if (c.outgoing.size() > kMaxClientBacklog) {
    CloseClient(&c);
    return;
  }
  ScheduleFlush(c);
}

void DeviceServer::ScheduleFlush(PipeClient& c) {
  if (c.queuedForFlush || c.writeInFlight) return;  // a write's completion flushes again
  c.queuedForFlush = true;
  toFlush_.push_back(&c);
  if (flusher_ == nullptr) {
    flusher_ = new uv_idle_t;
    uv_idle_init(Loop(), flusher_);
    flusher_->data = this;
  }
  if (!uv_is_active(reinterpret_cast<uv_handle_t*>(flusher_))) {
    uv_idle_start(flusher_, [](uv_idle_t* h) {
      uv_idle_stop(h);
      static_cast<DeviceServer*>(h->data)->FlushAll();
    });
  }
}

void DeviceServer::ScheduleNoteFlush(PipeClient& c) {
  if (c.queuedForNotes || c.queuedForFlush || c.writeInFlight) return;
  c.queuedForNotes = true;
  notesToFlush_.push_back(&c);
  if (noteTimer_ == nullptr) {
    noteTimer_ = new uv_timer_t;
    uv_timer_init(Loop(), noteTimer_);
    noteTimer_->data = this;
  }
  if (!uv_is_active(reinterpret_cast<uv_handle_t*>(noteTimer_))) {
    uv_timer_start(noteTimer_, [](uv_timer_t* t) {
      auto* self = static_cast<DeviceServer*>(t->data);
      std::vector<PipeClient*> clients;
      clients.swap(self->notesToFlush_);
      for (PipeClient* c : clients) {
        c->queuedForNotes = false;
        self->Flush(*c);
      }
    }, 1, 0);
  }
}

void DeviceServer::FlushAll() {
  std::vector<PipeClient*> clients;
  clients.swap(toFlush_);
  for (PipeClient* c : clients) {
    c->queuedForFlush = false;
    Flush(*c);
  }
}

void DeviceServer::Flush(PipeClient& c) {
  if (c.pipe == nullptr || c.writeInFlight || c.outgoing.empty()) return;
  c.writing.swap(c.outgoing);
  c.outgoing.clear();
  c.notesOnly = true;
  std::fill(c.progressAt.begin(), c.progressAt.end(), -1);
  uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(c.writing.data()), static_cast<unsigned>(c.writing.size()));
  c.writeReq.data = &c;
  // A failed write is dropped without retry; a broken pipe shows up on read.
  if (uv_write(&c.writeReq, reinterpret_cast<uv_stream_t*>(c.pipe), &buf, 1, [](uv_write_t* req, int) {
        auto* client = static_cast<PipeClient*>(req->data);
        client->writeInFlight = false;
        if (client->stallTimer != nullptr) uv_timer_stop(client->stallTimer);
        client->writing.clear();
        // Closed meanwhile: the pipe's close callback, which comes after
        // this one, lets the client go.
        if (client->pipe != nullptr && !client->outgoing.empty()) {
          if (client->notesOnly) {
            client->server->ScheduleNoteFlush(*client);
          } else {
            client->server->ScheduleFlush(*client);
          }
        }
      }) == 0) {
    c.writeInFlight = true;
    if (c.stallTimer != nullptr && uv_stream_get_write_queue_size(reinterpret_cast<const uv_stream_t*>(c.pipe)) > 0) {
      uv_timer_start(c.stallTimer, [](uv_timer_t* t) {
        auto* client = static_cast<PipeClient*>(t->data);
        client->server->CloseClient(client);
      }, kStalledWriteMs, 0);
    }
  } else {
    c.writing.clear();
  }
}

void DeviceServer::Dispatch(Message&& m, uint32_t key) {
  if (role_ != kRoleRunning) return;
  if (!AcceptRequest(m)) return;  // dropped without an answer
  DeviceSession& s = *sessions_[m.Device()];
  if (s.Index() != m.Device()) return;
  if (s.MustQueue(key)) {
    s.Enqueue(std::move(m), key);
    return;
  }
  s.Serve(std::move(m), key);
}

namespace {
std::atomic<BroadcastObserver> g_broadcastObserver{nullptr};
}  // namespace

void SetBroadcastObserver(BroadcastObserver observer) { g_broadcastObserver = observer; }

void DeviceServer::Broadcast(Message&& m) {
  if (role_ != kRoleRunning) return;
  m.SetClass(kClassAnswer);
  if (BroadcastObserver observe = g_broadcastObserver.load()) observe(m);
  for (PipeClient* c : clients_) Write(*c, m);
  driver_.Client().Dispatch(std::move(m));
}

void DeviceServer::SendToKey(uint32_t key, Message&& m) {
  if (role_ != kRoleRunning || key == 0) return;
  m.SetClass(kClassAnswer);
  if (key == kOwnKey) {
    driver_.Client().Dispatch(std::move(m));
    return;
  }
  for (PipeClient* c : clients_) {
    if (c->key == key) {
      Write(*c, m);
      return;
    }
  }
}

void DeviceServer::CloseClient(PipeClient* c) {
  if (c->pipe == nullptr) return;
  if (c->stallTimer != nullptr) {
    uv_close(reinterpret_cast<uv_handle_t*>(c->stallTimer),
             [](uv_handle_t* h) { delete reinterpret_cast<uv_timer_t*>(h); });
    c->stallTimer = nullptr;
  }
  uv_handle_t* h = reinterpret_cast<uv_handle_t*>(c->pipe);
  c->pipe = nullptr;
  uv_read_stop(reinterpret_cast<uv_stream_t*>(h));
  uv_close(h, [](uv_handle_t* closed) {
    auto* client = static_cast<PipeClient*>(closed->data);
    delete reinterpret_cast<uv_pipe_t*>(closed);
    client->server->ClientGone(client);
  });
}

void DeviceServer::ClientGone(PipeClient* c) {
  toFlush_.erase(std::remove(toFlush_.begin(), toFlush_.end(), c), toFlush_.end());
  notesToFlush_.erase(std::remove(notesToFlush_.begin(), notesToFlush_.end(), c), notesToFlush_.end());
  for (auto& s : sessions_) s->ForgetKey(c->key);
  clients_.remove(c);
  delete c;
  if (clients_.empty() && listener_ == nullptr && role_ == kRoleStopping) ContinueRoleEnd();
}

void DeviceServer::SessionClosed() {
  if (openSessions_ > 0) --openSessions_;
  CheckIdle();
}

void DeviceServer::CheckIdle() {
  if (openSessions_ == 0 && role_ == kRoleRunning) BeginRoleEnd();
}

void DeviceServer::BeginRoleEnd() {
  role_ = kRoleStopping;
  CloseAndDelete(listener_);
  unlink(driver_.Names().pipePath.c_str());
  if (clients_.empty()) {
    ContinueRoleEnd();
    return;
  }
  std::vector<PipeClient*> all(clients_.begin(), clients_.end());
  for (PipeClient* c : all) CloseClient(c);
}

void DeviceServer::ContinueRoleEnd() {
  for (auto& s : sessions_) {
    if (s->LinkState() != LANX_LINK_CLOSED) s->Close();
  }
  if (roleEndTimer_ == nullptr) {
    roleEndTimer_ = new uv_timer_t;
    uv_timer_init(Loop(), roleEndTimer_);
    roleEndTimer_->data = this;
  }
  // Checked every 10 ms until no link is still being set up or torn down.
  uv_timer_start(
      roleEndTimer_,
      [](uv_timer_t* t) {
        auto* self = static_cast<DeviceServer*>(t->data);
        for (auto& s : self->sessions_) {
          const int st = s->LinkState();
          if (st == LANX_LINK_OPEN || st == LANX_LINK_CONNECTING || st == LANX_LINK_INITIALISING) return;
        }
        uv_timer_stop(t);
        self->FinishRoleEnd();
      },
      0, 10);
}

void DeviceServer::FinishRoleEnd() {
  CloseAndDelete(roleEndTimer_);
  mutex_.Release();
  mutex_.Close();
  event_.Reset();
  event_.Close();
  FreeSessions();
  openSessions_ = 0;
  // The role reads 0 only once the end is complete: a request handed over
  // after that must not be failed by this process's lost owner.
  driver_.Client().LostOwner();
  role_ = kNotOwner;
  driver_.Opens().Retry();  // opens that came while the role was ending
}

void DeviceServer::FreeSessions() {
  for (auto& s : sessions_) s->Release();
  sessions_.clear();
}

}  // namespace lanx
