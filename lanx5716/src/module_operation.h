// The module operations without I/O: what a reply means for the operation
// that waited for it, which command or wait comes next, and what the end of
// a wait or of a reply's time limit does. Each answer is a plan; the link
// carries out its steps in the order of the fields, then its ending.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device_info_block.h"

namespace lanx {

enum Operation {
  kOpIdle = 0,
  kOpStatus = 1,
  kOpPutInfo = 2,
  kOpStartAdc = 3,
  kOpStartDac = 4,
  kOpStopAdcFirst = 6,
  kOpStopAdcWaiting = 7,
  kOpStopAdcSecond = 8,
  kOpStopDac = 9,
  kOpStopDacWaiting = 10,
  kOpPassthrough = 12,
  kOpReadInputs = 13,
  kOpWriteOutputs = 14,
  kOpOutputEnable = 15,
  // Before an operation while replies are owed: a status command whose
  // echoed stamp shows when the module has caught up.
  kOpProbe = 16,
};

enum CommandCode : uint16_t { kCmdStatus = 0, kCmdReadInputs = 1, kCmdWriteOutputs = 2, kCmdOutputEnable = 3 };

enum class PlanEnd {
  Nothing,        // the operation goes on as it is (or nothing was running)
  Complete,       // the operation is over with `result`; the next request is picked
  ServeHeld,      // the probe is over: the request it held back is served now
  Continue,       // the operation goes on as `nextOp`: a parameter command, or a settle wait
};

struct OperationPlan {
  bool stopAdcReading = false;     // the data channel stops, back to one packet per read
  bool clearAdcRunning = false;    // the module did not start (or never said so)
  bool parseReply = false;         // the reply refreshes the block and the stamp words
  size_t replyWordOffset = 0;      // a u32 of the reply copied into the block at blockWordOffset (0: none)
  size_t blockWordOffset = 0;
  bool bumpChangeCounter = false;
  bool setDacRunning = false;
  bool resetDac = false;           // DAC read position and block counter back to 0
  bool broadcastInfo = false;
  bool startAdcReading = false;    // at adcPacketsPerRead packets per read
  bool startDacBlocks = false;     // a new batch, its first block written
  bool forwardReply = false;       // the reply goes to the command requester
  bool dropHeld = false;           // the request a probe held back gets no service
  PlanEnd end = PlanEnd::Nothing;
  int result = 0;                  // Complete
  int nextOp = kOpIdle;            // Continue
  bool settle = false;             // Continue: wait without a command (else send parameters, no actions)
  bool restartKeepAlive = false;   // after the ending
};

// The reply the operation waited for has come. ok: its status word is 0.
// callerKeepsCounter: a put-info whose caller asked to leave changeCounter alone.
OperationPlan PlanReply(int op, bool ok, bool callerKeepsCounter);
// A wait without a command is over (its time, or the stream's end).
OperationPlan PlanSettled(int op);
// The reply did not come in time; the exchange has ended the operation.
OperationPlan PlanTimedOut(int op);

// While replies are owed, every request but a status poll (whose own reply
// is known by its stamp) waits for a probe to show that the module has
// caught up; otherwise it could take an owed reply for its own.
bool MustProbeFirst(uint32_t owedReplies, uint8_t requestType);

// The ADC action of a put-info's parameter command, once the caller's block
// is applied; none (-1) when the module cannot change its ADC settings while
// running and the request is done without a command.
int PutInfoAdcAction(const DeviceInfoBlock& info);

// The keep-alive's turn: an idle link whose module takes commands polls
// its status (which answers nobody); otherwise it waits another period.
bool KeepAlivePolls(bool sessionBusy, const DeviceInfoBlock& info);

}  // namespace lanx
