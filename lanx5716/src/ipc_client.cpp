/*
 * Connects this process to the one that owns the devices and keeps a per-device copy of the
 * owner's state for the calls made here. A watcher thread sleeps on a shared event and wakes the
 * loop thread, which connects the pipe, receives a snapshot and then handles messages until the
 * pipe ends. Notes refresh the link state and cached block, while completions and replies release
 * the caller waiting in Driver::SubmitAndWait. Losing the owner marks the devices closed, fails
 * the requests already sent and sets the watcher waiting for the next owner. Caller threads share
 * the device records, so their fields are changed under the record's locks.
 */
#include "ipc_client.h"

#include <chrono>
#include <cstring>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

#include "driver.h"
#include "op_table.h"
#include "uv_handles.h"

namespace lanx {
namespace {

// libuv needs both the request and the bytes to stay in place until the write callback, so they
// live and die in one heap object.
struct WriteRequest {
  uv_write_t req;
  std::vector<uint8_t> bytes;
};

}  // namespace

IpcClient::~IpcClient() = default;

void IpcClient::Init() {
  FillOpTable();
  // Without the records InitDone must still be set, or Driver::Start would wait for ever; Device()
  // then yields null.
  devices_.reset(new (std::nothrow) ClientDevice[kDeviceCount]);
  if (!devices_) {
    driver_.InitDone().Set();
    initDoneSet_ = true;
    return;
  }
  for (int i = 0; i < kDeviceCount; ++i) {
    ClientDevice& d = devices_[i];
    d.index = i;
    d.wakeup = new uv_async_t;
    uv_async_init(driver_.Loop(), d.wakeup, [](uv_async_t* a) {
      Driver::Get().OnDeviceWakeup(*static_cast<ClientDevice*>(a->data));
    });
    d.wakeup->data = &d;
  }
  const ObjectNames& names = driver_.Names();
  if (EnsurePrivateDirectory(names.directory)) {
    mutex_.Open(names.mutexPath);
    event_.Open(names.eventShm, names.eventInitLock);
  }
  // Must exist before the watcher starts, because the watcher sends it. uv_async_send is the one
  // libuv call that another thread may make on a running loop.
  attachSignal_ = new uv_async_t;
  uv_async_init(driver_.Loop(), attachSignal_, [](uv_async_t*) { Driver::Get().Client().Attach(); });

  if (event_.IsOpen()) {
    watcherRunning_ = uv_thread_create(&watcher_, WatcherMain, this) == 0;
  }
  if (event_.IsSet()) {
    Attach();
  } else {
    // No owner yet: the start need not wait for one, and the watcher is armed for the first that
    // appears.
    SetOwnerNeeded();
    driver_.InitDone().Set();
    initDoneSet_ = true;
  }
}

void IpcClient::WatcherMain(void* arg) { static_cast<IpcClient*>(arg)->WatcherLoop(); }

// Waits in turn for ownerNeeded_ and for the shared event, then leaves the attaching to the loop
// thread. Waiting for the flag again after each signal keeps it from signalling over and over
// while the event stays set during an attachment.
void IpcClient::WatcherLoop() {
  auto waitOwnerNeeded = [this] {
    std::unique_lock<std::mutex> lock(watchMutex_);
    watchCond_.wait(lock, [this] { return watcherStop_.load() || ownerNeeded_; });
    return !watcherStop_.load();
  };
  if (!waitOwnerNeeded()) return;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(watchMutex_);
      // Cleared before the signal goes out, not after: an attach that fails quickly sets the flag
      // again, and clearing it then would leave the watcher asleep with no owner attached.
      ownerNeeded_ = false;
    }
    event_.WaitSetOrStop(watcherStop_);
    if (watcherStop_.load()) return;
    uv_async_send(attachSignal_);
    if (!waitOwnerNeeded()) return;
    // An owner that holds the mutex but does not listen yet would make us
    // retry at once; a short pause keeps that from spinning.
    std::unique_lock<std::mutex> lock(watchMutex_);
    // Waiting on the condition rather than sleeping lets Shutdown cut the pause short.
    watchCond_.wait_for(lock, std::chrono::milliseconds(20), [this] { return watcherStop_.load(); });
    if (watcherStop_.load()) return;
  }
}

// The flag is set under the mutex, so a call made while the watcher is not waiting yet is still
// seen when it gets there.
void IpcClient::SetOwnerNeeded() {
  std::lock_guard<std::mutex> lock(watchMutex_);
  ownerNeeded_ = true;
  watchCond_.notify_all();
}

void IpcClient::Attach() {
  if (state_ != kDetached || driver_.Server().Role() != kNotOwner) return;
  // A late wake-up for an owner that has gone meanwhile (often this very
  // process's ended role): attaching now would only make an open in this
  // process fail while the connect fails. Wait for the next owner instead.
  if (!event_.IsSet()) {
    SetOwnerNeeded();
    return;
  }
  driver_.Server().Attaching() = true;
  pipe_ = new uv_pipe_t;
  uv_pipe_init(driver_.Loop(), pipe_, 0);
  pipe_->data = this;
  connectReq_.data = this;
  // connectReq_ is a single member, so a new connect must not begin until the callback of this one
  // has run; ClosePipe's callback checks the flag before it declares the owner lost.
  connectInFlight_ = true;
  state_ = kAwaitingSnapshot;
  uv_pipe_connect(&connectReq_, pipe_, driver_.Names().pipePath.c_str(), [](uv_connect_t* req, int status) {
    auto* self = static_cast<IpcClient*>(req->data);
    self->connectInFlight_ = false;
    if (status != 0 || !self->PeerIsSameUser()) {
      self->ClosePipe();
      return;
    }
    self->reader_ = std::make_unique<FrameAssembler>(kMaxFromOwner);
    uv_read_start(
        reinterpret_cast<uv_stream_t*>(self->pipe_),
        [](uv_handle_t*, size_t, uv_buf_t* buf) {
          // One buffer serves all reads because OnRead is done with the bytes before the next
          // read; Feed has to keep its own copy of an unfinished frame.
          thread_local static char scratch[65536];
          buf->base = scratch;
          buf->len = sizeof scratch;
        },
        [](uv_stream_t* s, ssize_t n, const uv_buf_t* buf) {
          auto* client = static_cast<IpcClient*>(s->data);
          // Negative is end of stream or an error; 0 only means nothing was there to read and
          // passes through as an empty feed.
          if (n < 0) {
            client->ClosePipe();
            return;
          }
          client->OnRead(reinterpret_cast<const uint8_t*>(buf->base), static_cast<size_t>(n));
        });
  });
}

// The kernel reports the user of the process at the other end, so a socket found under the right
// name is not enough to be accepted as owner. A missing pipe or a failed query counts as a
// different user.
bool IpcClient::PeerIsSameUser() {
  uv_os_fd_t fd;
  if (pipe_ == nullptr || uv_fileno(reinterpret_cast<uv_handle_t*>(pipe_), &fd) != 0) return false;
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

void IpcClient::OnRead(const uint8_t* data, size_t size) {
  const bool ok = reader_->Feed(data, size, [this](Message&& m) {
    // Tested per frame, since one read can hold several and handling one can change the state.
    if (state_ == kAwaitingSnapshot || state_ == kAttached) Dispatch(std::move(m));
  });
  if (!ok) ClosePipe();  // bad length: the connection ends
}

// pipe_ is nulled at once, which stops further writes and makes a second call return early. The
// handle is freed only in the close callback, as libuv uses it until then, and LostOwner runs
// after that.
void IpcClient::ClosePipe() {
  if (pipe_ == nullptr) return;
  state_ = kClosingPipe;
  uv_handle_t* h = reinterpret_cast<uv_handle_t*>(pipe_);
  pipe_ = nullptr;
  uv_close(h, [](uv_handle_t* closed) {
    auto* self = static_cast<IpcClient*>(closed->data);
    delete reinterpret_cast<uv_pipe_t*>(closed);
    if (self->state_ == kClosingPipe && !self->connectInFlight_) self->LostOwner();
  });
}

// Drops the message unless attached. A write that fails later is not reported to the request,
// which ends when the connection is closed or its caller's time runs out.
void IpcClient::WriteToOwner(Message&& m) {
  if (pipe_ == nullptr || state_ != kAttached) return;
  auto* w = new WriteRequest;
  w->bytes = std::move(m.bytes);
  uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(w->bytes.data()), static_cast<unsigned>(w->bytes.size()));
  w->req.data = w;
  if (uv_write(&w->req, reinterpret_cast<uv_stream_t*>(pipe_), &buf, 1,
               [](uv_write_t* req, int) { delete static_cast<WriteRequest*>(req->data); }) != 0) {
    // When uv_write itself fails, its callback does not run, so the request is freed here.
    delete w;
  }
}

void IpcClient::LostOwner() {
  state_ = kDetached;
  reader_.reset();
  if (devices_) {
    // Every device reads closed before any waiting caller learns of the loss.
    for (int i = 0; i < kDeviceCount; ++i) {
      ClientDevice& d = devices_[i];
      {
        std::lock_guard<std::mutex> lock(d.stateLock);
        d.linkState = LANX_LINK_CLOSED;
        d.address = WireAddress{};
      }
      d.ClearReplies();
    }
    for (int i = 0; i < kDeviceCount; ++i) {
      // Only requests that went to the lost owner fail. One the loop has not
      // taken yet is routed afresh, and an open waiting for this very change
      // is tried again below.
      if (!driver_.Opens().Holds(devices_[i])) driver_.CompleteSentRequest(devices_[i], LANX_ERR_FAILED);
    }
  }
  driver_.Server().Attaching() = false;
  if (!initDoneSet_) {
    initDoneSet_ = true;
    driver_.InitDone().Set();
  }
  // A dead owner leaves the event set; clear it if nobody holds the mutex.
  if (mutex_.TryTake()) {
    event_.Reset();
    mutex_.Release();
  }
  // Comes after the event has been cleared, so that the watcher does not wake at once for the
  // owner that has just gone.
  SetOwnerNeeded();
  // Last, because the state is now detached: a retried open gets past the waiting cases of
  // Driver::TryRouteOpen and may make this process the owner.
  driver_.Opens().Retry();
}

// Takes messages from the pipe as well as completions made in this process. The length test here
// is what allows the handlers to read payloads at fixed offsets without bounds checks.
void IpcClient::Dispatch(Message&& m) {
  if (m.Class() != kClassAnswer || m.Length() != AnswerLength(m.Type())) return;
  if (m.Type() == NOTE_SNAPSHOT_END) {
    if (state_ == kAwaitingSnapshot) {
      state_ = kAttached;
      attachments_.fetch_add(1);
      driver_.Opens().Retry();  // an open that waited for the attach
      // The first attach releases Driver::Start, so callers begin with the snapshot already in
      // place.
      if (!initDoneSet_) {
        initDoneSet_ = true;
        driver_.InitDone().Set();
      }
    }
    return;
  }
  // Numbers past 137, the last device, become 1000, which stays out of range as an int; 0xFFFFFFFF
  // cast directly would turn into -1.
  ClientDevice* dev = Device(static_cast<int>(m.Device() > 137 ? 1000 : m.Device()));
  if (dev == nullptr) return;
  OnDeviceMessage(*dev, std::move(m));
}

void IpcClient::OnDeviceMessage(ClientDevice& d, Message&& m) {
  const uint8_t* p = m.Payload();
  switch (m.Type()) {
    case NOTE_STATE: {
      const int v = static_cast<int>(ReadU32(p));
      {
        std::lock_guard<std::mutex> lock(d.stateLock);
        const int now = d.linkState.load();
        // Lost is taken only from open, and connecting does not replace lost, so callers keep
        // seeing the loss while the owner reconnects: open, lost, connecting, open is stored as
        // open, lost, lost, open.
        if (v == LANX_LINK_LOST) {
          if (now == LANX_LINK_OPEN) d.linkState = LANX_LINK_LOST;
        } else if (!(v == LANX_LINK_CONNECTING && now == LANX_LINK_LOST)) {
          d.linkState = v;
        }
        if (v == LANX_LINK_CLOSED) d.address = WireAddress{};
        else std::memcpy(d.address.bytes, p + 4, 16);
      }
      // Replies queued before a state change must not answer a receive made after it.
      d.ClearReplies();
      return;
    }
    case NOTE_INFO: {
      std::lock_guard<std::mutex> lock(d.blockLock);
      std::memcpy(d.cachedBlock.bytes, p, kBlockSize);
      // Done under the same lock as the copy, so no reader holding blockLock sees the owner's
      // values in these fields.
      d.cachedBlock.ClearProcessLocal();
      for (int i = 0; i < 5; ++i) d.replyStamp[i] = ReadU32(p + kBlockSize + 4 * i);
      return;
    }
    case NOTE_ADC_PROGRESS: {
      std::lock_guard<std::mutex> lock(d.blockLock);
      // Index and counter change under one lock, so a reader holding it gets a matching pair.
      d.cachedBlock.SetU32(blk::kAdcWriteIndex, ReadU32(p + 4));
      d.cachedBlock.SetU64(blk::kAdcPacketCounter, ReadU64(p + 8));
      return;
    }
    case NOTE_DAC_PROGRESS: {
      std::lock_guard<std::mutex> lock(d.blockLock);
      d.cachedBlock.SetU32(blk::kDacReadIndex, ReadU32(p + 4));
      return;
    }
    case NOTE_REPLY:
      OnReply(d, m);
      return;
    default:
      OnCompletion(d, m);
      return;
  }
}

void IpcClient::OnCompletion(ClientDevice& d, const Message& m) {
  const uint8_t type = m.Type();
  const uint8_t* p = m.Payload();
  const int result = static_cast<int>(ReadU32(p));
  // A command lock granted to a call that has returned would be held without
  // anyone knowing: it is given back (outside the request lock: in the owner
  // process the unlock's answer comes back through here at once).
  const bool lockGranted = type == REQ_LOCK && result == 0 && m.Sequence() != 0;
  std::unique_lock<std::mutex> lock(d.requestLock);
  RequestSlot& s = d.slot;
  // The sequence tells apart two requests of one type: if number 7 timed out and number 8 is
  // waiting, a late answer to 7 stops here instead of completing 8.
  if (s.op == nullptr || d.pendingType.load() != type || m.Sequence() != d.pendingSequence ||
      d.completionCounter.load() != s.counterSnapshot) {
    lock.unlock();  // not the request that is waiting: a late answer to one that gave up
    if (lockGranted) driver_.SendUnanswered(MakeRequest(REQ_UNLOCK, static_cast<uint32_t>(d.index), 0));
    return;
  }
  // Covers a call that timed out with its request still in the slot: the answer matches, but
  // nobody is left to use the lock.
  const bool giveBack = lockGranted && d.callGaveUp;
  DeviceInfoBlock* block = s.block;
  switch (type) {
    case REQ_OPEN:
      d.openCount = result == 0 ? 1 : 0;
      break;
    case REQ_CLOSE:
      d.openCount = 0;
      break;
    case REQ_PUT_DATA: case REQ_GET_INFO: case REQ_PUT_INFO: case REQ_START: case REQ_STOP:
      if (block != nullptr) {
        // blockLock is taken inside requestLock here; taking them in the opposite order elsewhere
        // could deadlock.
        std::lock_guard<std::mutex> blockLock(d.blockLock);
        std::memcpy(block->bytes, d.cachedBlock.bytes, kBlockSize);
        block->SetU32(blk::kStatus, 0);
      }
      break;
    case REQ_GET_INPUTS: case REQ_SET_OUTPUTS: case REQ_SET_OUTPUT_ENABLE: {
      const uint32_t enable = ReadU32(p + 4), inputs = ReadU32(p + 8), outputs = ReadU32(p + 12);
      {
        std::lock_guard<std::mutex> blockLock(d.blockLock);
        d.cachedBlock.SetU32(blk::kDigitalInputs, inputs);
        d.cachedBlock.SetU32(blk::kDigitalOutputs, outputs);
        d.cachedBlock.SetU32(blk::kOutputEnable, enable);
      }
      if (block != nullptr) {
        block->SetU32(blk::kDigitalInputs, inputs);
        block->SetU32(blk::kDigitalOutputs, outputs);
        block->SetU32(blk::kOutputEnable, enable);
        block->SetU32(blk::kStatus, 0);
      }
      break;
    }
    case REQ_SEND_COMMAND:
      if (block != nullptr) block->SetU32(blk::kStatus, 0);
      break;
    default:
      break;
  }
  // A spinning caller may see the new count before the result is stored, but it then takes
  // requestLock, which is held here until the slot is finished.
  d.completionCounter.fetch_add(1);
  d.pendingType = 0;
  s.result = result;
  s.op = nullptr;
  d.requestDone.notify_all();
  lock.unlock();
  if (giveBack) driver_.SendUnanswered(MakeRequest(REQ_UNLOCK, static_cast<uint32_t>(d.index), 0));
  driver_.KeepPolling(Driver::kPollAfterCompletion);
}

// A reply with the waiting round trip's sequence goes straight to its buffer, another nonzero
// sequence is dropped, and sequence 0 goes through the queue.
void IpcClient::OnReply(ClientDevice& d, const Message& m) {
  std::lock_guard<std::mutex> lock(d.requestLock);
  RequestSlot& s = d.slot;
  const bool pending = s.op != nullptr && d.completionCounter.load() == s.counterSnapshot;
  const int type = pending ? d.pendingType.load() : 0;
  const uint32_t sequence = m.Sequence();
  if ((type == REQ_USER_COMMAND || type == REQ_AUX_COMMAND) && sequence == d.pendingSequence) {
    if (s.buffer != nullptr) std::memcpy(s.buffer, m.Payload(), kCommandSize);
  } else if (sequence != 0) {
    return;  // the answer of a round trip whose call has given up
  } else {
    CommandReply copy;
    std::memcpy(copy.data(), m.Payload(), kCommandSize);
    std::lock_guard<std::mutex> queueLock(d.queueLock);
    // When full, the queue gives up its oldest reply to make room and counts the loss.
    if (d.replyQueue.size() >= kMaxQueuedReplies) {
      d.replyQueue.pop_front();
      d.repliesDropped.fetch_add(1);
    }
    d.replyQueue.push_back(copy);
    if (type != REQ_RECEIVE_COMMAND) return;
    // The waiting receive gets the oldest reply, not the one just added: with A queued and B
    // arriving, it gets A and B stays for the next call.
    const CommandReply oldest = d.replyQueue.front();
    d.replyQueue.pop_front();
    if (s.buffer != nullptr) std::memcpy(s.buffer, oldest.data(), kCommandSize);
    if (s.block != nullptr) {
      s.block->SetU32(blk::kBufferSize, kCommandSize);
      s.block->SetU32(blk::kStatus, 0);
    }
  }
  d.completionCounter.fetch_add(1);
  d.pendingType = 0;
  s.result = 0;
  s.op = nullptr;
  d.requestDone.notify_all();
  driver_.KeepPolling(Driver::kPollAfterCompletion);
}

// Runs on the loop thread after uv_run has returned, so close callbacks no longer come and
// LostOwner is not called.
void IpcClient::Shutdown() {
  const int st = state_.load();
  const bool attached = st == kAwaitingSnapshot || st == kAttached;
  if (attached) state_ = kClosingPipe;
  if (attached && pipe_ != nullptr) {
    uv_handle_t* h = reinterpret_cast<uv_handle_t*>(pipe_);
    pipe_ = nullptr;
    // The loop does not run again; the descriptor closes now, the handle's
    // memory goes with the process.
    uv_close(h, nullptr);
  }
  // Set before both wake-ups, since the watcher may be sleeping on the condition or on the shared
  // event and checks this flag when it wakes from either.
  watcherStop_ = true;
  {
    std::lock_guard<std::mutex> lock(watchMutex_);
    watchCond_.notify_all();
  }
  event_.WakeWaiters();
  if (watcherRunning_) uv_thread_join(&watcher_);
  watcherRunning_ = false;
  // The watcher is stopped in every process, so no thread of ours outlives
  // the library; the rest is left to the end of an owner's or detached process.
  if (!attached) return;
  // Only after the join, because the watcher waits on event_ until it ends.
  event_.Close();
  mutex_.Close();
  if (devices_) {
    for (int i = 0; i < kDeviceCount; ++i) {
      devices_[i].adcRing.ReleaseAll();
      devices_[i].dacRing.ReleaseAll();
    }
  }
}

}  // namespace lanx
