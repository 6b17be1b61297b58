/*
 * Maps an operation and what happened to it (a reply, the end of a wait, an expired time limit) to
 * a plan, and keeps no state of its own. A plan starts with every step off, and each case switches
 * on what it needs and picks the ending. Stopping the ADC takes a command, a wait and a second
 * command; stopping the DAC takes one command and a wait, so its final steps are in PlanSettled
 * rather than PlanReply.
 */
#include "module_operation.h"

#include "ipc_message.h"
#include "lanx5716/lanx5716.h"

namespace lanx {
namespace {

OperationPlan Complete(OperationPlan p, int result = 0) {
  p.end = PlanEnd::Complete;
  p.result = result;
  return p;
}

OperationPlan Refused() { return Complete(OperationPlan{}, LANX_ERR_DEVICE_REFUSED); }

OperationPlan Continue(int nextOp, bool settle) {
  OperationPlan p;
  p.end = PlanEnd::Continue;
  p.nextOp = nextOp;
  p.settle = settle;
  return p;
}

}  // namespace

OperationPlan PlanReply(int op, bool ok, bool callerKeepsCounter) {
  OperationPlan p;
  switch (op) {
    case kOpProbe:
      // A refused probe refreshes nothing, but its reply still ends the probe, so the held request
      // is served either way.
      p.parseReply = p.broadcastInfo = ok;
      p.end = PlanEnd::ServeHeld;
      return p;
    case kOpPassthrough:
      p.forwardReply = true;  // whatever its status: the caller reads it
      return Complete(p);
    case kOpStatus:
      if (!ok) return Refused();
      p.parseReply = p.broadcastInfo = true;
      return Complete(p);
    case kOpPutInfo:
      if (!ok) return Refused();
      p.parseReply = p.broadcastInfo = true;
      p.bumpChangeCounter = !callerKeepsCounter;
      return Complete(p);
    case kOpStartAdc:
      if (!ok) {
        // A refused start has to clear the ADC running flag, whereas the DAC case below sets its
        // flag only on success.
        p.clearAdcRunning = true;
        return Complete(p, LANX_ERR_DEVICE_REFUSED);
      }
      p.bumpChangeCounter = p.broadcastInfo = p.startAdcReading = true;
      return Complete(p);
    case kOpStartDac:
      if (!ok) return Refused();
      p.bumpChangeCounter = p.setDacRunning = p.broadcastInfo = p.startDacBlocks = true;
      return Complete(p);
    case kOpStopAdcFirst:
      if (!ok) return Refused();
      return Continue(kOpStopAdcWaiting, true);  // for the stream's end packet
    case kOpStopAdcSecond:
      p.stopAdcReading = true;  // stopped either way
      if (!ok) return Complete(p, LANX_ERR_DEVICE_REFUSED);
      p.bumpChangeCounter = p.resetDac = p.broadcastInfo = true;
      return Complete(p);
    case kOpStopDac:
      if (!ok) return Refused();
      return Continue(kOpStopDacWaiting, true);  // for the last block in flight
    case kOpReadInputs:
    case kOpWriteOutputs:
    case kOpOutputEnable:
      if (!ok) return Refused();
      if (op == kOpReadInputs) {
        p.replyWordOffset = 216;
        p.blockWordOffset = blk::kDigitalInputs;
      } else if (op == kOpWriteOutputs) {
        p.replyWordOffset = 220;
        p.blockWordOffset = blk::kDigitalOutputs;
      } else {
        p.replyWordOffset = 316;
        p.blockWordOffset = blk::kOutputEnable;
      }
      p.broadcastInfo = true;
      return Complete(p);
    default:
      // Idle and waiting operations expect no reply, so the untouched plan leaves them as they
      // are.
      return p;
  }
}

OperationPlan PlanSettled(int op) {
  if (op == kOpStopAdcWaiting) return Continue(kOpStopAdcSecond, false);
  if (op == kOpStopDacWaiting) {
    OperationPlan p;
    p.bumpChangeCounter = p.resetDac = p.broadcastInfo = true;
    return Complete(p);
  }
  return OperationPlan{};
}

OperationPlan PlanTimedOut(int op) {
  // The operation ends with its error and the session is free; the reply,
  // should it come, is owed.
  OperationPlan p;
  p.clearAdcRunning = op == kOpStartAdc;
  p.stopAdcReading = op == kOpStopAdcSecond;
  p.dropHeld = op == kOpProbe;
  p.restartKeepAlive = true;
  return Complete(p, op == kOpPassthrough ? LANX_ERR_FAILED : LANX_ERR_TIMEOUT);
}

bool MustProbeFirst(uint32_t owedReplies, uint8_t requestType) {
  // With two replies owed, REQ_START waits for a probe while REQ_GET_INFO goes out at once.
  return owedReplies > 0 && requestType != REQ_GET_INFO;
}

int PutInfoAdcAction(const DeviceInfoBlock& info) {
  if (info.U16(blk::kAdcRunning) == 0) return kActionNone;
  // Reached only while the ADC runs: device type 2 gives -1, type 3 gets kActionApply.
  if (info.U16(blk::kDeviceType) < 3) return -1;
  return kActionApply;
}

bool KeepAlivePolls(bool sessionBusy, const DeviceInfoBlock& info) {
  // Only the high byte of the sync word counts: 0x00FF lets the poll go out, 0x0100 holds it back.
  return !sessionBusy && (info.U16(blk::kSyncWord) >> 8) == 0;
}

}  // namespace lanx
