/*
 * Turns the auxiliary calls and the caller's own raw command into single command exchanges with a
 * device. Each call hands a pair of lambdas to Exchange, which checks the device, waits for its
 * lock, lets the first lambda build the command, submits it and passes the reply memory to the
 * second. Arguments come from the caller's block, and results return to that block or to the
 * buffer it points to.
 */
#include "aux_commands.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "driver.h"
#include "op_table.h"
#include "platform_time.h"

namespace lanx {
namespace {

// Limit on the payload bytes that follow the 8-byte header (code at 0, count at 4).
constexpr uint32_t kMaxPayload = 504;

// Runs one exchange of operation 23 under the device's api lock. Pre fills
// the command (or returns a result without a command), post moves the results.
template <typename Pre, typename Post>
int Exchange(int dev, int timeoutMs, DeviceInfoBlock* block, int userCommand, Pre&& pre, Post&& post) {
  if (dev < 0 || dev >= kDeviceCount) return LANX_ERR_FAILED;
  Driver& driver = Driver::Get();
  driver.EnsureStarted();
  ClientDevice* device = driver.Device(dev);
  if (device == nullptr) return LANX_ERR_FAILED;
  int wait = timeoutMs == 0 ? kDefaultTimeoutMs : timeoutMs;
  std::unique_lock<CallLock> api(device->apiLock, std::defer_lock);
  // Time spent waiting for the lock comes off the command's own timeout: 500 ms with 120 ms waited
  // leaves 380. The grace period lets the wait exceed the timeout, hence the floor of 1 ms.
  const int waited = LockWithin(api, std::chrono::milliseconds(wait + kCompletionGraceMs));
  if (waited < 0) return LANX_ERR_TIMEOUT;
  wait = std::max(1, wait - waited);
  // Checked once the lock is held, because another call may have closed the device or lost the
  // link during the wait.
  if (device->openCount.load() < 1) return LANX_ERR_FAILED;
  if (device->linkState.load() != LANX_LINK_OPEN) return LANX_ERR_NOT_READY;
  // The lambdas dereference the block without a check of their own, so this must come before pre.
  if (block == nullptr) return LANX_ERR_FAILED;

  uint8_t command[kCommandSize] = {};
  // Points at the zeroed local command unless pre redirects it. Bytes that pre leaves alone are
  // therefore sent as 0.
  uint8_t* memory = command;
  int early = -1;
  if (!pre(command, memory, early)) return early;

  RequestSlot slot;
  slot.op = OpTableRow(kOpCommand);
  slot.counterSnapshot = device->completionCounter.load();
  slot.timeoutMs = wait;
  slot.block = block;
  slot.buffer = memory;
  slot.userCommand = userCommand;
  const int result = driver.SubmitAndWait(*device, slot, slot.timeoutMs);
  // Runs after a failed exchange too, so a post that needs a valid reply has to test the result
  // itself.
  post(memory, result);
  return result;
}

uint8_t* BufferOf(DeviceInfoBlock* b) { return static_cast<uint8_t*>(b->Pointer(blk::kBuffer)); }

// Caps the caller's size at what one command can carry: 1000 becomes 504, 20 stays 20.
uint32_t PayloadCount(const DeviceInfoBlock* b) { return std::min(b->U32(blk::kBufferSize), kMaxPayload); }

void SetHeader(uint8_t* c, uint32_t code, uint32_t count) {
  WriteU32(c, code);
  WriteU32(c + 4, count);
}

// The common shape: status 0, code with count n, bufferSize = returned count.
int CountCommand(int dev, int timeoutMs, DeviceInfoBlock* b, uint32_t code) {
  return Exchange(
      dev, timeoutMs, b, 0,
      [&](uint8_t* c, uint8_t*&, int&) {
        b->SetU32(blk::kStatus, 0);
        SetHeader(c, code, PayloadCount(b));
        return true;
      },
      [&](const uint8_t* m, int r) {
        if (r == 0) b->SetU32(blk::kBufferSize, ReadU32(m + 4));
      });
}

// Copies min(count at 4, 504) payload bytes to dest; bufferSize follows.
void CopyReturned(DeviceInfoBlock* b, const uint8_t* m, uint8_t* dest) {
  // The count comes from the reply, so it is capped again before it sets the length of the copy.
  // The destination needs room for that many bytes, up to 504, whatever size the caller asked for.
  const uint32_t count = std::min(ReadU32(m + 4), kMaxPayload);
  std::memmove(dest, m + 8, count);
  b->SetU32(blk::kBufferSize, count);
}

}  // namespace

int ProcessCommand(int dev, int timeoutMs, DeviceInfoBlock* b) {
  return Exchange(
      dev, timeoutMs, b, 1,
      [&](uint8_t*, uint8_t*& memory, int& early) {
        uint8_t* buffer = BufferOf(b);
        if (buffer == nullptr) {
          early = LANX_ERR_FAILED;
          return false;
        }
        // The buffer serves directly as command and reply memory, so it must hold a full command.
        // A smaller one is refused before the block's status or size is changed.
        if (b->U32(blk::kBufferSize) < kCommandSize) {
          early = LANX_ERR_BUFFER_TOO_SMALL;
          return false;
        }
        b->SetU32(blk::kStatus, 0);
        b->SetU32(blk::kBufferSize, kCommandSize);
        memory = buffer;  // the reply replaces the command in place
        return true;
      },
      [](const uint8_t*, int) {});
}

int AuxCommand(AuxKind kind, int dev, int timeoutMs, DeviceInfoBlock* b) {
  switch (kind) {
    case AuxKind::ConfigSynhrQuartz:
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int& early) {
            b->SetU32(blk::kStatus, 0);
            const uint16_t mode = b->U16(blk::kAuxMode);
            const uint16_t a = b->U16(blk::kAuxParamA), p = b->U16(blk::kAuxParamB);
            // These combinations succeed without sending anything: mode 1 with a = 0, for example,
            // clears the status and returns 0. They must be tested before the mode check below,
            // which fails modes other than 1 and 2.
            if ((mode == 1 && a != 1) || (mode == 2 && p == 0)) {
              early = 0;
              return false;
            }
            if (mode != 1 && mode != 2) {
              early = LANX_ERR_FAILED;
              return false;
            }
            if (mode == 1) {
              SetHeader(c, 0x303, 0);
            } else {
              SetHeader(c, 0x302, 4);
              WriteU16(c + 8, a);
              WriteU16(c + 10, p);
            }
            return true;
          },
          [](const uint8_t*, int) {});
    case AuxKind::GetSynhrTimeQuartz:
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int&) {
            b->SetU32(blk::kStatus, 0);
            // Taken after the lock is held, so the measured span covers the exchange but not the
            // wait for the lock. The block carries this stamp over to the second lambda.
            b->SetU64(blk::kStamp, PerformanceCounter());
            SetHeader(c, 0x301, 0);
            return true;
          },
          [&](const uint8_t* m, int r) {
            if (r != 0) return;
            const uint64_t before = b->U64(blk::kStamp), after = PerformanceCounter();
            b->SetU64(blk::kStamp2, after);
            // Stores the absolute difference, so a stamp that is not later cannot wrap to a huge
            // unsigned value. The unit stored next is ticks per second, which lets the caller
            // convert the span.
            b->SetU64(blk::kStamp3, after > before ? after - before : before - after);
            b->SetU64(blk::kStampUnit, kPerformanceFrequency);
            std::memcpy(b->bytes + blk::kChannelCode, m + 8, 12);
          });
    case AuxKind::ConfigUart:
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int& early) {
            b->SetU32(blk::kStatus, 0);
            // A mode other than 1 counts as success with nothing sent.
            if (b->U16(blk::kAuxMode) != 1) {
              early = 0;
              return false;
            }
            const uint16_t a = b->U16(blk::kAuxParamA);
            SetHeader(c, 0x306, 0);
            // Parameter A is packed: the low four bits go out as one word, and bits 4, 5 and 6 as
            // a word each. For example, 0x53 gives 3, then 1, 0 and 1 at offsets 14, 16 and 18.
            WriteU16(c + 8, a & 0xFu);
            WriteU16(c + 10, b->U16(blk::kAuxParamB));
            WriteU16(c + 12, b->U16(blk::kAuxParamC));
            WriteU16(c + 14, (a >> 4) & 1u);
            WriteU16(c + 16, (a >> 5) & 1u);
            WriteU16(c + 18, (a >> 6) & 1u);
            return true;
          },
          [](const uint8_t*, int) {});
    case AuxKind::ReadUart:
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int& early) {
            if (BufferOf(b) == nullptr) {
              early = LANX_ERR_FAILED;
              return false;
            }
            b->SetU32(blk::kStatus, 0);
            SetHeader(c, 0x305, PayloadCount(b));
            return true;
          },
          [&](const uint8_t* m, int r) {
            if (r != 0) {
              // A failed read reports zero bytes, so the caller does not take its requested size
              // for received data.
              b->SetU32(blk::kBufferSize, 0);
              return;
            }
            CopyReturned(b, m, BufferOf(b));
          });
    case AuxKind::WriteUart:
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int& early) {
            const uint8_t* buffer = BufferOf(b);
            if (buffer == nullptr) {
              early = LANX_ERR_FAILED;
              return false;
            }
            b->SetU32(blk::kStatus, 0);
            // The same capped count goes into the header and sizes the copy, so the two agree and
            // the copy stays within the payload.
            const uint32_t n = PayloadCount(b);
            SetHeader(c, 0x304, n);
            std::memcpy(c + 8, buffer, n);
            return true;
          },
          [&](const uint8_t* m, int r) {
            if (r == 0) b->SetU32(blk::kBufferSize, ReadU32(m + 4));
          });
    case AuxKind::SwitchUart:
    case AuxKind::AsynchrGate: {
      // The two kinds differ only in code and operand width: the gate reads 2 bytes from the
      // caller's buffer, the switch 4. The buffer must hold at least that many.
      const bool gate = kind == AuxKind::AsynchrGate;
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int& early) {
            const uint8_t* buffer = BufferOf(b);
            if (buffer == nullptr) {
              early = LANX_ERR_FAILED;
              return false;
            }
            b->SetU32(blk::kStatus, 0);
            SetHeader(c, gate ? 0x309 : 0x307, 0);
            if (gate) WriteU16(c + 8, ReadU16(buffer));
            else WriteU32(c + 8, ReadU32(buffer));
            return true;
          },
          [&](const uint8_t* m, int r) {
            if (r == 0) b->SetU32(blk::kBufferSize, ReadU32(m + 4));
          });
    }
    case AuxKind::ReadFromUart:
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int& early) {
            if (BufferOf(b) == nullptr) {
              early = LANX_ERR_FAILED;
              return false;
            }
            b->SetU32(blk::kStatus, 0);
            SetHeader(c, 0x308, PayloadCount(b));
            return true;
          },
          [&](const uint8_t* m, int) { CopyReturned(b, m, BufferOf(b)); });
    // This call and ResetAm send only a code and the count taken from the block's buffer size; the
    // payload stays zero.
    case AuxKind::SetRegistratorMode:
      return CountCommand(dev, timeoutMs, b, 0x208);
    case AuxKind::ResetAm:
      return CountCommand(dev, timeoutMs, b, 0x298);
    case AuxKind::ReadUt:
      // Needs no caller buffer: the reply's payload overwrites the start of the block itself, up
      // to 504 bytes.
      return Exchange(
          dev, timeoutMs, b, 0,
          [&](uint8_t* c, uint8_t*&, int&) {
            b->SetU32(blk::kStatus, 0);
            SetHeader(c, 0x300, PayloadCount(b));
            return true;
          },
          [&](const uint8_t* m, int) { CopyReturned(b, m, b->bytes); });
  }
  // Reached only when kind matches none of the cases, since each of them returns.
  return LANX_ERR_FAILED;
}

}  // namespace lanx
