// The operation table and the caller-side handlers (the api part: argument
// and state checks on the caller's thread).
#include "op_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "driver.h"
#include "platform_time.h"

namespace lanx {
namespace {

// Indexed by operation number. Until FillOpTable has run, each row has a null caller, which
// DispatchCall answers with LANX_ERR_UNKNOWN_OP.
OpRow g_table[kOpCount];
std::once_flag g_tableOnce;

Driver& D() { return Driver::Get(); }

// The order of the checks decides the error: a device nobody has opened gives LANX_ERR_FAILED,
// while an opened one whose link is not up gives LANX_ERR_NOT_READY.
int GenericSubmit(ClientDevice& dev, RequestSlot& slot, int waitMs) {
  if (dev.openCount.load() < 1) return LANX_ERR_FAILED;
  if (dev.linkState.load() != LANX_LINK_OPEN) return LANX_ERR_NOT_READY;
  return D().SubmitAndWait(dev, slot, waitMs);
}

int WithBlock(ClientDevice& dev, RequestSlot& slot) {
  if (dev.openCount.load() < 1 || slot.block == nullptr) return LANX_ERR_FAILED;
  return GenericSubmit(dev, slot, slot.timeoutMs);
}

// --- caller-side handlers ---

int GetReady(ClientDevice& dev, RequestSlot&) { return dev.linkState.load(); }

int GetReadyExt(ClientDevice& dev, RequestSlot& slot) {
  const int state = dev.linkState.load();
  WireAddress a;
  if (state != LANX_LINK_CLOSED) {
    // This row is not serialised, so the address may change during the call; the state lock keeps
    // the copy whole.
    std::lock_guard<std::mutex> lock(dev.stateLock);
    if (dev.address.Family() != 0) a = dev.address;
  }
  if (slot.textOut != nullptr) {
    std::memset(slot.textOut, 0, 16);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u", a.bytes[4], a.bytes[5], a.bytes[6], a.bytes[7]);
    if (n > 0 && n <= 15) std::memcpy(slot.textOut, text, static_cast<size_t>(n));
  }
  if (slot.portOut != nullptr) *slot.portOut = a.Port();
  return state;
}

int Open(ClientDevice& dev, RequestSlot& slot) {
  // On an open link a further open only adds a user: nothing is sent, and the address in the slot
  // is not even looked at.
  if (dev.linkState.load() == LANX_LINK_OPEN) {
    dev.openCount.fetch_add(1);
    return 0;
  }
  // While attaching, the loop side decides once the snapshot shows the
  // owner's devices.
  if (!slot.address.Usable()) return LANX_ERR_FAILED;
  return D().SubmitAndWait(dev, slot, slot.connectTimeoutMs);
}

int Close(ClientDevice& dev, RequestSlot& slot) {
  if (dev.openCount.load() <= 0) return LANX_ERR_FAILED;
  // fetch_sub returns the old count. With 3 users, 3 - 1 = 2 and the link stays up; with 1 the
  // result is 0 and the close request goes out. The count stays lowered whatever the request
  // returns.
  if (dev.openCount.fetch_sub(1) - 1 > 0) return 0;
  return D().SubmitAndWait(dev, slot, slot.timeoutMs);
}

// Answers from the cached block without sending anything, so it can run beside a long call on the
// same device.
int GetData(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (b == nullptr || dev.openCount.load() <= 0 || dev.linkState.load() != LANX_LINK_OPEN) {
    return LANX_ERR_FAILED;
  }
  static const uint8_t kMarker[4] = {0x00, 0x0A, 0x1E, 0x1F};
  // Must be read before the copy below overwrites the caller's block, marker included.
  const bool marker = std::memcmp(b->bytes + blk::kStampMarker, kMarker, 4) == 0;
  uint32_t stamp[6];
  {
    // Block and stamp are copied under one hold of the lock, so no update can fall between them.
    std::lock_guard<std::mutex> lock(dev.blockLock);
    std::memcpy(b->bytes, dev.cachedBlock.bytes, kBlockSize);
    std::memcpy(stamp, dev.replyStamp, sizeof stamp);
  }
  if (marker) {
    b->SetU32(blk::kStamp, stamp[0]);
    b->SetU32(blk::kStamp + 4, stamp[1]);
    b->SetU32(blk::kStampWord2, stamp[2]);
    b->SetU32(blk::kStampWord3, stamp[3]);
    b->SetU32(blk::kBufferSize, stamp[4]);
  } else {
    // Covers the same eight bytes as the two 32-bit writes of the other branch.
    b->SetU64(blk::kStamp, SystemFileTime());
    b->SetU32(blk::kStampWord2, 0);
    b->SetU32(blk::kBufferSize, 0);
    b->SetU32(blk::kStampWord3, 0);
  }
  b->SetU32(blk::kStatus, 0);
  return 0;
}

// Bounded like every call (10 s, as for a time-out of 0): a wait without
// limit would hold the device's call lock for ever.
int Lock(ClientDevice& dev, RequestSlot& slot) { return GenericSubmit(dev, slot, slot.timeoutMs); }

// Uses the default time-out whatever the caller passed, so the time spent waiting for the api lock
// does not shorten it either.
int Unlock(ClientDevice& dev, RequestSlot& slot) { return GenericSubmit(dev, slot, kDefaultTimeoutMs); }

int Send(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (dev.openCount.load() < 1 || b == nullptr) return LANX_ERR_FAILED;
  // The data pointer comes from the caller's block; whatever slot.buffer held before is replaced.
  slot.buffer = static_cast<uint8_t*>(b->Pointer(blk::kBuffer));
  if (slot.buffer == nullptr) return LANX_ERR_FAILED;
  if (b->U32(blk::kBufferSize) < kCommandSize) return LANX_ERR_BUFFER_TOO_SMALL;
  return GenericSubmit(dev, slot, slot.timeoutMs);
}

int Receive(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (dev.openCount.load() < 1 || b == nullptr) return LANX_ERR_FAILED;
  slot.buffer = static_cast<uint8_t*>(b->Pointer(blk::kBuffer));
  if (slot.buffer == nullptr) return LANX_ERR_FAILED;
  const uint32_t size = b->U32(blk::kBufferSize);
  // The capacity is saved first, then the field is cleared, so each error return from here on
  // leaves a length of 0 in the caller's block.
  b->SetU32(blk::kBufferSize, 0);
  if (size < kCommandSize) return LANX_ERR_BUFFER_TOO_SMALL;
  if (dev.linkState.load() != LANX_LINK_OPEN) return LANX_ERR_FAILED;
  {
    std::lock_guard<std::mutex> lock(dev.queueLock);
    // A reply already queued is handed over at once, oldest first; only an empty queue leads to a
    // wait on the loop side.
    if (!dev.replyQueue.empty()) {
      std::memcpy(slot.buffer, dev.replyQueue.front().data(), kCommandSize);
      dev.replyQueue.pop_front();
      b->SetU32(blk::kBufferSize, kCommandSize);
      b->SetU32(blk::kStatus, 0);
      return 0;
    }
  }
  return D().SubmitAndWait(dev, slot, slot.timeoutMs);
}

int Buffer(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (dev.openCount.load() < 1 || b == nullptr) return LANX_ERR_FAILED;
  // The fields of both directions are cleared first. If the mapping fails, the caller finds a view
  // of 0 and a size of 0, which is how it can tell, since the call returns 0 either way.
  for (size_t off : {blk::kAdcRingViewSlot, blk::kDacRingViewSlot, blk::kAdcRingSize, blk::kDacRingSize}) {
    b->SetU32(off, 0);
  }
  b->SetU64(blk::kAdcRingView, 0);
  b->SetU64(blk::kDacRingView, 0);
  const bool dac = b->U16(blk::kDirection) != 0;
  const ObjectNames& names = D().Names();
  SharedRing& ring = dac ? dev.dacRing : dev.adcRing;
  const uint32_t size = dac ? D().Config().dacRingSize : D().Config().adcRingSize;
  if (ring.Map(dac ? names.DacRing(dev.index) : names.AdcRing(dev.index), size)) {
    b->SetPointer(dac ? blk::kDacRingView : blk::kAdcRingView, ring.View());
    b->SetU32(dac ? blk::kDacRingSize : blk::kAdcRingSize, ring.Size());
  }
  b->SetU32(blk::kStatus, 0);
  return 0;
}

int RemBuffer(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (dev.openCount.load() < 1 || b == nullptr) return LANX_ERR_FAILED;
  (b->U16(blk::kDirection) != 0 ? dev.dacRing : dev.adcRing).Release();
  b->SetU32(blk::kStatus, 0);
  return 0;
}

int BufferSize(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (dev.openCount.load() < 1 || b == nullptr) return LANX_ERR_FAILED;
  b->SetU32(blk::kDacRingSize, 0);
  // The requested size is read from the ADC field for both directions; the direction only selects
  // the limits and the cached field it is stored in.
  const uint32_t requested = b->U32(blk::kAdcRingSize);
  const bool dac = b->U16(blk::kDirection) != 0;
  const DriverConfig& c = D().Config();
  // The lower limit is the minimum number of blocks at their largest size, two bytes a word: 64
  // words and 4 blocks would give 64 * 4 * 2 = 512. The upper limit is the configured ring size,
  // and both limits themselves are accepted.
  const uint32_t lo = dac ? uint32_t(c.dacWordsPerBlockMax) * c.dacMinBlocks * 2
                          : uint32_t(c.adcWordsPerPacketMax) * c.adcMinPackets * 2;
  const uint32_t hi = dac ? c.dacRingSize : c.adcRingSize;
  if (requested < lo || requested > hi) return LANX_ERR_OUT_OF_RANGE;
  {
    std::lock_guard<std::mutex> lock(dev.blockLock);
    // Only the cached block changes and no request is sent; GetData hands the new value out with
    // its next copy.
    dev.cachedBlock.SetU32(dac ? blk::kDacRingSize : blk::kAdcRingSize, requested);
  }
  b->SetU32(blk::kStatus, 0);
  return 0;
}

int Start(ClientDevice& dev, RequestSlot& slot) {
  DeviceInfoBlock* b = slot.block;
  if (dev.openCount.load() < 1 || b == nullptr) return LANX_ERR_FAILED;
  const bool dac = b->U16(blk::kDirection) != 0;
  {
    std::lock_guard<std::mutex> lock(dev.blockLock);
    const DeviceInfoBlock& c = dev.cachedBlock;
    // Judged from the cached block. A direction with nothing active fails this test just like one
    // that is running, and both get LANX_ERR_ALREADY_RUNNING.
    const bool ready = dac ? (c.U32(blk::kDacRunning) == 0 && c.U16(blk::kDacActive) != 0)
                           : (c.U16(blk::kAdcRunning) == 0 && c.U16(blk::kAdcActiveCount) != 0);
    if (!ready) return LANX_ERR_ALREADY_RUNNING;
  }
  // Submitted after the block lock is released, so GetData is not held up while this call waits
  // for its answer.
  const int r = GenericSubmit(dev, slot, slot.timeoutMs);
  // The pause follows every DAC result but LANX_ERR_NOT_READY, errors included. The api lock is
  // still held, so the next serialised call on the device waits as well.
  if (dac && r != LANX_ERR_NOT_READY) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return r;
}

int Stop(ClientDevice& dev, RequestSlot& slot) {
  const int r = WithBlock(dev, slot);
  // Only a successful stop pauses, also with the api lock held.
  if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return r;
}

int Command(ClientDevice& dev, RequestSlot& slot) {
  if (dev.openCount.load() < 1) return LANX_ERR_FAILED;
  if (dev.linkState.load() != LANX_LINK_OPEN) return LANX_ERR_NOT_READY;
  // The buffer comes straight from the caller's arguments here, as this operation has no block.
  if (slot.buffer == nullptr) return LANX_ERR_FAILED;
  return D().SubmitAndWait(dev, slot, slot.timeoutMs);
}

// --- loop-side request builders ---

bool BuildHeaderOnly(uint8_t type, uint32_t device, Message& out) {
  out = MakeRequest(type, device, 0);
  return true;
}

// The layout is 16 address bytes, then the connect time-out at 16 and the session time-out at 20,
// 24 in all; ReadOpenRequest reads the same offsets, so the two must change together.
bool BuildOpen(RequestSlot& s, uint32_t device, Message& out) {
  out = MakeRequest(REQ_OPEN, device, 24);
  std::memcpy(out.Payload(), s.address.bytes, 16);
  WriteU32(out.Payload() + 16, static_cast<uint32_t>(s.connectTimeoutMs));
  WriteU32(out.Payload() + 20, static_cast<uint32_t>(s.timeoutMs));
  return true;
}

// The request type is a template argument because the table stores plain function pointers of one
// signature, with no place to pass it.
template <uint8_t Type>
bool BuildEmpty(RequestSlot&, uint32_t device, Message& out) {
  return BuildHeaderOnly(Type, device, out);
}

template <uint8_t Type>
bool BuildWholeBlock(RequestSlot& s, uint32_t device, Message& out) {
  if (s.block == nullptr) return false;  // the caller has given up
  out = MakeRequest(Type, device, kBlockSize);
  // Cleared in a copy, since the caller's own block must keep its pointers.
  DeviceInfoBlock copy = *s.block;
  copy.ClearProcessLocal();  // addresses of this process stay here
  std::memcpy(out.Payload(), copy.bytes, kBlockSize);
  return true;
}

template <uint8_t Type>
bool BuildDirection(RequestSlot& s, uint32_t device, Message& out) {
  if (s.block == nullptr) return false;
  out = MakeRequest(Type, device, 4);
  // Any non-zero direction goes out as 1, the same test the caller-side handlers use.
  WriteU32(out.Payload(), s.block->U16(blk::kDirection) != 0 ? 1u : 0u);
  return true;
}

template <uint8_t Type, size_t Offset>
bool BuildBlockWord(RequestSlot& s, uint32_t device, Message& out) {
  if (s.block == nullptr) return false;
  out = MakeRequest(Type, device, 4);
  WriteU32(out.Payload(), s.block->U32(Offset));
  return true;
}

bool BuildSend(RequestSlot& s, uint32_t device, Message& out) {
  if (s.block == nullptr || s.buffer == nullptr) return false;
  out = MakeRequest(REQ_SEND_COMMAND, device, kCommandSize);
  std::memcpy(out.Payload(), s.buffer, kCommandSize);
  // Reports the length taken, which may be less than the caller offered: Send accepts larger
  // buffers, but exactly kCommandSize bytes go out.
  s.block->SetU32(blk::kBufferSize, kCommandSize);
  return true;
}

// Receive goes through the loop only to wait for a reply, so there is no request to build.
bool BuildNothing(RequestSlot&, uint32_t, Message&) { return false; }

bool BuildCommand(RequestSlot& s, uint32_t device, Message& out) {
  if (s.buffer == nullptr) return false;
  out = MakeRequest(s.userCommand ? REQ_USER_COMMAND : REQ_AUX_COMMAND, device, kCommandSize);
  std::memcpy(out.Payload(), s.buffer, kCommandSize);
  return true;
}

void Row(int op, ArgKind kind, bool serialised, CallerHandler caller, RequestBuilder build, uint8_t type) {
  g_table[op] = OpRow{op, kind, serialised, caller, build, type};
}

}  // namespace

void FillOpTable() {
  // Concurrent first calls wait here until the table is complete; later ones return at once.
  std::call_once(g_tableOnce, [] {
    using K = ArgKind;
    // With no caller handler, operation 0 gets LANX_ERR_UNKNOWN_OP, whereas a number outside the
    // table gets LANX_ERR_FAILED.
    Row(kOpNone, K::None, false, nullptr, nullptr, 0);
    Row(kOpGetReady, K::None, false, GetReady, nullptr, 0);
    Row(kOpGetReadyExt, K::TextPort, false, GetReadyExt, nullptr, 0);
    Row(kOpOpen, K::Open, true, Open, BuildOpen, REQ_OPEN);
    Row(kOpClose, K::Timeout, true, Close, BuildEmpty<REQ_CLOSE>, REQ_CLOSE);
    Row(kOpGetData, K::TimeoutBlock, false, GetData, nullptr, 0);
    Row(kOpPutData, K::TimeoutBlock, true, WithBlock, BuildWholeBlock<REQ_PUT_DATA>, REQ_PUT_DATA);
    Row(kOpGetInfo, K::TimeoutBlock, true, WithBlock, BuildEmpty<REQ_GET_INFO>, REQ_GET_INFO);
    Row(kOpPutInfo, K::TimeoutBlock, true, WithBlock, BuildWholeBlock<REQ_PUT_INFO>, REQ_PUT_INFO);
    Row(kOpLock, K::Timeout, true, Lock, BuildEmpty<REQ_LOCK>, REQ_LOCK);
    Row(kOpUnlock, K::Timeout, true, Unlock, BuildEmpty<REQ_UNLOCK>, REQ_UNLOCK);
    Row(kOpSend, K::TimeoutBlock, true, Send, BuildSend, REQ_SEND_COMMAND);
    Row(kOpReceive, K::TimeoutBlock, true, Receive, BuildNothing, REQ_RECEIVE_COMMAND);
    // This row and the next send nothing but are serialised, so that one call cannot release a
    // ring while another is mapping it.
    Row(kOpBuffer, K::TimeoutBlock, true, Buffer, nullptr, 0);
    Row(kOpRemBuffer, K::TimeoutBlock, true, RemBuffer, nullptr, 0);
    Row(kOpBufferSize, K::TimeoutBlock, true, BufferSize, nullptr, 0);
    Row(kOpStart, K::TimeoutBlock, true, Start, BuildDirection<REQ_START>, REQ_START);
    Row(kOpStop, K::TimeoutBlock, true, Stop, BuildDirection<REQ_STOP>, REQ_STOP);
    // This row and the next behave exactly like kOpStart; only the operation number differs.
    Row(kOpFlag, K::TimeoutBlock, true, Start, BuildDirection<REQ_START>, REQ_START);
    Row(kOpStart19, K::TimeoutBlock, true, Start, BuildDirection<REQ_START>, REQ_START);
    Row(kOpGetDigInput, K::TimeoutBlock, true, WithBlock, BuildEmpty<REQ_GET_INPUTS>, REQ_GET_INPUTS);
    Row(kOpSetDigOutput, K::TimeoutBlock, true, WithBlock,
        BuildBlockWord<REQ_SET_OUTPUTS, blk::kDigitalOutputs>, REQ_SET_OUTPUTS);
    Row(kOpSetDigOutEnable, K::TimeoutBlock, true, WithBlock,
        BuildBlockWord<REQ_SET_OUTPUT_ENABLE, blk::kOutputEnable>, REQ_SET_OUTPUT_ENABLE);
    // The type is 0 because BuildCommand chooses between two request types by userCommand.
    Row(kOpCommand, K::TimeoutUserBuffer, true, Command, BuildCommand, 0);
  });
}

const OpRow* OpTableRow(int op) { return op >= 0 && op < kOpCount ? &g_table[op] : nullptr; }

int DispatchCall(int op, int dev, RequestSlot& args) {
  if (dev < 0 || dev >= kDeviceCount) return LANX_ERR_FAILED;
  Driver& driver = Driver::Get();
  driver.EnsureStarted();
  const OpRow* row = OpTableRow(op);
  if (row == nullptr) return LANX_ERR_FAILED;
  if (row->caller == nullptr) return LANX_ERR_UNKNOWN_OP;
  ClientDevice* device = driver.Device(dev);
  if (device == nullptr) return LANX_ERR_FAILED;  // records could not be allocated

  // Work goes on in a copy, so the time-outs adjusted below do not change the caller's arguments;
  // results reach the caller through the pointers in the slot.
  RequestSlot slot = args;
  slot.op = row;
  slot.result = 0;
  if (slot.timeoutMs == 0) slot.timeoutMs = kDefaultTimeoutMs;
  if (row->kind == ArgKind::Open) slot.connectTimeoutMs = std::max(slot.connectTimeoutMs, kDefaultTimeoutMs);
  // These handlers may run at the same time as any other call on the device, so they must rely on
  // atomics and the narrower locks.
  if (!row->serialised) return row->caller(*device, slot);
  // Calls on a device run one at a time, but none waits for the one before
  // longer than its own time-out allows; what it waited is taken from it.
  const int budgetMs = row->kind == ArgKind::Open ? slot.connectTimeoutMs : slot.timeoutMs;
  std::unique_lock<CallLock> api(device->apiLock, std::defer_lock);
  // The grace lets the wait outlast the budget a little, so what is left below can come out at
  // zero or less.
  const int waited = LockWithin(api, std::chrono::milliseconds(budgetMs + kCompletionGraceMs));
  if (waited < 0) return LANX_ERR_TIMEOUT;
  // (An open's timeoutMs is the session's time-out it sends, not a wait.)
  if (waited > 0) {
    if (row->kind == ArgKind::Open) {
      slot.connectTimeoutMs = std::max(1, slot.connectTimeoutMs - waited);
    } else {
      // With 5000 ms allowed and 1200 waited, 3800 remain; with 5100 waited the difference is -100
      // and the call still gets 1 ms.
      slot.timeoutMs = std::max(1, slot.timeoutMs - waited);
    }
  }
  // Taken only once the lock is held, so completions counted during the wait are already included.
  slot.counterSnapshot = device->completionCounter.load();
  return row->caller(*device, slot);
}

}  // namespace lanx
