// Requests from attached processes as the owner takes them, without a pipe:
// three clients' byte streams interleaved in cuts of varying size, each cut
// into frames, checked (type, length by type, device number), and served or
// queued per device as a session does: a busy device or one locked by another
// client queues the request, one entry per client, and the lock holder's
// entry goes first. Every answer carries its request's sequence number, has
// its type's length, and reads back whole through the attached side's framing.
//
// Input: records of one control byte (client, cut, whether the module is
// busy after the request) and up to 32 bytes of that client's stream.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "driver_config.h"
#include "ipc_message.h"
#include "owner_requests.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr int kClients = 3;

struct Device {
  bool busy = false;
  uint32_t lockHolder = 0;
  int lockCount = 0;
  lanx::RequestQueue queue;
};

class Owner {
 public:
  void Take(uint32_t key, lanx::Message&& m, bool moduleBusy) {
    if (!lanx::AcceptRequest(m)) return;
    Check(m.Class() == lanx::kClassRequest && m.Device() < lanx::kDeviceCountU);
    Check(lanx::RequestLength(m.Type()) != 0 && m.Length() == lanx::RequestLength(m.Type()));
    Device& d = devices_[m.Device()];
    if (d.busy || (d.lockCount > 0 && d.lockHolder != key)) {
      d.queue.Put(key, std::move(m));
      Check(d.queue.Size() <= kClients);
      return;
    }
    Serve(d, key, m, moduleBusy);
  }

  // The module has answered: every busy device picks its next request.
  void ModuleDone() {
    for (auto& [device, d] : devices_) {
      d.busy = false;
      lanx::RequestQueue::Entry e;
      if (!d.queue.Take(d.lockCount > 0 ? d.lockHolder : 0, e)) continue;
      Check(e.message.Device() == device);
      Check(d.lockCount == 0 || e.key == d.lockHolder);
      Serve(d, e.key, e.message, false);
    }
  }

  void Gone(uint32_t key) {
    for (auto& [device, d] : devices_) {
      d.queue.Forget(key);
      if (d.lockHolder == key) {
        d.lockHolder = 0;
        d.lockCount = 0;
      }
    }
  }

 private:
  void Serve(Device& d, uint32_t key, const lanx::Message& m, bool moduleBusy) {
    const uint8_t type = m.Type();
    const uint32_t device = m.Device();
    const uint32_t sequence = m.Sequence();
    int result = 0;
    switch (type) {
      case lanx::REQ_OPEN: {
        const lanx::OpenRequest open = lanx::ReadOpenRequest(m);
        Check(open.connectTimeoutMs >= lanx::kDefaultTimeoutMs && open.timeoutMs > 0);
        Check(std::memcmp(open.address.bytes, m.Payload(), 16) == 0);
        break;
      }
      case lanx::REQ_LOCK:
        if (d.lockCount++ == 0) d.lockHolder = key;
        Check(d.lockHolder == key);
        break;
      case lanx::REQ_UNLOCK:
        if (d.lockCount > 0 && d.lockHolder == key) {
          if (--d.lockCount == 0) d.lockHolder = 0;
        } else {
          result = -1;
        }
        break;
      default:
        d.busy = moduleBusy;
        break;
    }
    Answer(type, device, result, sequence, m);
  }

  void Answer(uint8_t type, uint32_t device, int result, uint32_t sequence, const lanx::Message& request) {
    lanx::Message a;
    if (type >= lanx::REQ_GET_INPUTS && type <= lanx::REQ_SET_OUTPUT_ENABLE) {
      a = lanx::MakeIoCompletion(type, device, result, 1, 2, 3, sequence);
    } else if (type == lanx::REQ_USER_COMMAND || type == lanx::REQ_AUX_COMMAND) {
      a = lanx::MakeReply(device, request.Payload(), sequence);  // their answer is the reply
    } else if (lanx::AnswerLength(type) != 0) {
      a = lanx::MakeCompletion(type, device, result, sequence);
    } else {
      Check(type == lanx::REQ_PUT_DATA || type == lanx::REQ_GET_INFO || type == lanx::REQ_PUT_INFO ||
            type == lanx::REQ_LOCK || type == lanx::REQ_UNLOCK);
      return;  // answered by the notes that follow, not by a completion
    }
    Check(a.Length() == lanx::AnswerLength(a.Type()) && a.Device() == device && a.Sequence() == sequence);
    int frames = 0;
    Check(attached_.Feed(a.bytes.data(), a.Length(), [&](lanx::Message&& back) {
      ++frames;
      Check(back.bytes == a.bytes);
    }));
    Check(frames == 1);
  }

  std::map<uint32_t, Device> devices_;
  lanx::FrameAssembler attached_{lanx::kMaxFromOwner};  // every answer goes in whole, so it ends between frames
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Owner owner;
  std::unique_ptr<lanx::FrameAssembler> pipes[kClients];
  for (auto& p : pipes) p = std::make_unique<lanx::FrameAssembler>(lanx::kMaxToOwner);
  size_t at = 0;
  while (at < size) {
    const uint8_t control = data[at++];
    const int client = control % 4;
    if (client == kClients) {
      owner.ModuleDone();
      continue;
    }
    const uint32_t key = 2 + client;
    const bool moduleBusy = (control & 4) != 0;
    const size_t cut = 1 + (control >> 3);
    const size_t n = size - at < cut ? size - at : cut;
    if (!pipes[client]) {  // a client that broke the framing has gone; a new one takes its key
      pipes[client] = std::make_unique<lanx::FrameAssembler>(lanx::kMaxToOwner);
    }
    const bool ok = pipes[client]->Feed(data + at, n, [&](lanx::Message&& m) {
      Check(m.Length() >= lanx::kHeaderSize && m.Length() <= lanx::kMaxToOwner);
      owner.Take(key, std::move(m), moduleBusy);
    });
    at += n;
    if (!ok) {
      pipes[client].reset();
      owner.Gone(key);
    }
  }
  return 0;
}
