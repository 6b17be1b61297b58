// OpTable: one row per operation number with the argument kind, the
// caller-side handler, the loop-side request builder and the serialise flag.
#pragma once

#include <cstdint>

#include "client_device.h"
#include "ipc_message.h"

namespace lanx {

enum class ArgKind { None, TextPort, Open, Timeout, TimeoutBlock, TimeoutUserBuffer };

using CallerHandler = int (*)(ClientDevice& dev, RequestSlot& slot);
// Builds the request from the slot (request lock held, the caller waiting);
// false when nothing is to be sent.
using RequestBuilder = bool (*)(RequestSlot& slot, uint32_t device, Message& out);

struct OpRow {
  int op = 0;
  ArgKind kind = ArgKind::None;
  bool serialised = false;
  CallerHandler caller = nullptr;
  RequestBuilder build = nullptr;
  uint8_t requestType = 0;  // low byte recorded in pendingType
};

constexpr int kOpCount = 24;
enum Op {
  kOpNone = 0, kOpGetReady = 1, kOpGetReadyExt = 2, kOpOpen = 3, kOpClose = 4, kOpGetData = 5,
  kOpPutData = 6, kOpGetInfo = 7, kOpPutInfo = 8, kOpLock = 9, kOpUnlock = 10, kOpSend = 11,
  kOpReceive = 12, kOpBuffer = 13, kOpRemBuffer = 14, kOpBufferSize = 15, kOpStart = 16,
  kOpStop = 17, kOpFlag = 18, kOpStart19 = 19, kOpGetDigInput = 20, kOpSetDigOutput = 21,
  kOpSetDigOutEnable = 22, kOpCommand = 23,
};

void FillOpTable();
const OpRow* OpTableRow(int op);  // null for numbers outside the table

// The exported call path: device check, start, argument reading by kind,
// api lock for serialised rows.
int DispatchCall(int op, int dev, RequestSlot& args);

}  // namespace lanx
