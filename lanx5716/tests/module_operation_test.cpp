// The module operations without I/O: for each operation, what its reply, the
// end of its wait and its time limit lead to.
#include <gtest/gtest.h>

#include "device_info_block.h"
#include "ipc_message.h"
#include "lanx5716/lanx5716.h"
#include "module_operation.h"

namespace lanx {
namespace {

// Checks functions that turn an operation and what happened to it into an OperationPlan, whose
// fields are compared directly. PlanReply, PlanSettled and PlanTimedOut cover a reply, the end of
// a settling wait and a missing reply; a plan that ends in Continue names the following step in
// nextOp, which is how a stop spans several steps. The last three tests cover decisions made from
// plain values or an info block. The tests share no mutable state and can run in any order.
constexpr int kRefused = LANX_ERR_DEVICE_REFUSED;

// An accepted stop of the ADC runs through three steps: kOpStopAdcFirst continues to
// kOpStopAdcWaiting, PlanSettled moves that on to kOpStopAdcSecond, and the reply to that one
// completes it. A refusal of the first command completes the stop at once with kRefused.
TEST(ModuleOperation, EachReplyEndsOrContinuesItsOperation) {
  struct Case {
    int op;
    bool ok;
    PlanEnd end;
    // A refused probe still expects 0 and ServeHeld: for a probe any answer will do, accepted or
    // not.
    int result;
    int nextOp;
    bool settle;
    // Separate flags because a status reply is parsed and broadcast without bumping the change
    // counter, while an accepted start bumps and broadcasts with nothing to parse.
    bool parse, bump, broadcast;
  } cases[] = {
      {kOpStatus, true, PlanEnd::Complete, 0, kOpIdle, false, true, false, true},
      {kOpStatus, false, PlanEnd::Complete, kRefused, kOpIdle, false, false, false, false},
      {kOpPutInfo, true, PlanEnd::Complete, 0, kOpIdle, false, true, true, true},
      {kOpPutInfo, false, PlanEnd::Complete, kRefused, kOpIdle, false, false, false, false},
      {kOpStartAdc, true, PlanEnd::Complete, 0, kOpIdle, false, false, true, true},
      {kOpStartDac, true, PlanEnd::Complete, 0, kOpIdle, false, false, true, true},
      {kOpStartDac, false, PlanEnd::Complete, kRefused, kOpIdle, false, false, false, false},
      {kOpStopAdcFirst, true, PlanEnd::Continue, 0, kOpStopAdcWaiting, true, false, false, false},
      {kOpStopAdcFirst, false, PlanEnd::Complete, kRefused, kOpIdle, false, false, false, false},
      {kOpStopAdcSecond, true, PlanEnd::Complete, 0, kOpIdle, false, false, true, true},
      {kOpStopDac, true, PlanEnd::Continue, 0, kOpStopDacWaiting, true, false, false, false},
      {kOpStopDac, false, PlanEnd::Complete, kRefused, kOpIdle, false, false, false, false},
      {kOpReadInputs, false, PlanEnd::Complete, kRefused, kOpIdle, false, false, false, false},
      {kOpPassthrough, false, PlanEnd::Complete, 0, kOpIdle, false, false, false, false},  // the caller reads it
      {kOpProbe, true, PlanEnd::ServeHeld, 0, kOpIdle, false, true, false, true},
      {kOpProbe, false, PlanEnd::ServeHeld, 0, kOpIdle, false, false, false, false},
      {kOpStopAdcWaiting, true, PlanEnd::Nothing, 0, kOpIdle, false, false, false, false},  // waits for no reply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << (c.ok ? " ok" : " refused"));
    // The last argument says that the caller keeps its counter; with true, the accepted put-info
    // row would no longer bump.
    const OperationPlan p = PlanReply(c.op, c.ok, false);
    EXPECT_EQ(p.end, c.end);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.nextOp, c.nextOp);
    EXPECT_EQ(p.settle, c.settle);
    EXPECT_EQ(p.parseReply, c.parse);
    EXPECT_EQ(p.bumpChangeCounter, c.bump);
    EXPECT_EQ(p.broadcastInfo, c.broadcast);
    EXPECT_EQ(p.forwardReply, c.op == kOpPassthrough);
    EXPECT_FALSE(p.restartKeepAlive);
  }
}

TEST(ModuleOperation, RepliesChangeTheStreamsAndTheBlockAsTheirOperationSays) {
  // A refused start leaves the ADC marked stopped; an accepted one starts reading.
  EXPECT_TRUE(PlanReply(kOpStartAdc, false, false).clearAdcRunning);
  EXPECT_FALSE(PlanReply(kOpStartAdc, false, false).startAdcReading);
  EXPECT_TRUE(PlanReply(kOpStartAdc, true, false).startAdcReading);
  // The DAC runs and sends its first block only once the module has taken the start.
  const OperationPlan dac = PlanReply(kOpStartDac, true, false);
  EXPECT_TRUE(dac.setDacRunning && dac.startDacBlocks);
  // The second stop command stops reading whatever the module says.
  EXPECT_TRUE(PlanReply(kOpStopAdcSecond, false, false).stopAdcReading);
  // Stopping the ADC resets the DAC as well; for a DAC stop the same reset comes from PlanSettled.
  EXPECT_TRUE(PlanReply(kOpStopAdcSecond, true, false).resetDac);
  // A put-info whose caller keeps its counter does not bump it.
  EXPECT_FALSE(PlanReply(kOpPutInfo, true, true).bumpChangeCounter);
  // Digital I/O: the reply's word lands in its field of the block.
  struct Io {
    int op;
    // Two different bases: reply is an offset into the module's reply, block one into the info
    // block.
    size_t reply, block;
  } io[] = {{kOpReadInputs, 216, blk::kDigitalInputs},
            {kOpWriteOutputs, 220, blk::kDigitalOutputs},
            {kOpOutputEnable, 316, blk::kOutputEnable}};
  for (const Io& c : io) {
    const OperationPlan p = PlanReply(c.op, true, false);
    EXPECT_EQ(p.replyWordOffset, c.reply) << c.op;
    EXPECT_EQ(p.blockWordOffset, c.block) << c.op;
    EXPECT_TRUE(p.broadcastInfo);
    EXPECT_EQ(p.end, PlanEnd::Complete);
  }
}

// A DAC stop has one command followed by a wait, so its reset, bump and broadcast are planned here
// and not at the reply. An ADC stop still has a command to send after its wait.
TEST(ModuleOperation, TheEndOfAStopsWaitSendsTheSecondCommandOrFinishes) {
  const OperationPlan adc = PlanSettled(kOpStopAdcWaiting);
  EXPECT_EQ(adc.end, PlanEnd::Continue);
  EXPECT_EQ(adc.nextOp, kOpStopAdcSecond);
  EXPECT_FALSE(adc.settle);  // a parameter command
  const OperationPlan dac = PlanSettled(kOpStopDacWaiting);
  EXPECT_EQ(dac.end, PlanEnd::Complete);
  EXPECT_EQ(dac.result, 0);
  EXPECT_TRUE(dac.resetDac && dac.bumpChangeCounter && dac.broadcastInfo);
  // kOpStatus ends by its reply, not by a wait, so a leftover expiry must not complete it.
  EXPECT_EQ(PlanSettled(kOpStatus).end, PlanEnd::Nothing);  // a stale expiry
}

TEST(ModuleOperation, AReplyThatDoesNotComeEndsTheOperationWithItsError) {
  struct Case {
    int op;
    int result;
    // A start without an answer clears the running mark just as a refused one does, and the second
    // stop ends reading with or without a reply. Only the unanswered probe drops what is held,
    // where an answered one serves it.
    bool clearAdc, stopReading, dropHeld;
  } cases[] = {
      {kOpStatus, LANX_ERR_TIMEOUT, false, false, false},
      {kOpStartAdc, LANX_ERR_TIMEOUT, true, false, false},
      {kOpStopAdcSecond, LANX_ERR_TIMEOUT, false, true, false},
      {kOpProbe, LANX_ERR_TIMEOUT, false, false, true},
      {kOpPassthrough, LANX_ERR_FAILED, false, false, false},
  };
  for (const Case& c : cases) {
    const OperationPlan p = PlanTimedOut(c.op);
    EXPECT_EQ(p.end, PlanEnd::Complete) << c.op;
    EXPECT_EQ(p.result, c.result) << c.op;
    EXPECT_EQ(p.clearAdcRunning, c.clearAdc) << c.op;
    EXPECT_EQ(p.stopAdcReading, c.stopReading) << c.op;
    EXPECT_EQ(p.dropHeld, c.dropHeld) << c.op;
    // Set on each time-out here, whereas the replies in the first test leave it unset.
    EXPECT_TRUE(p.restartKeepAlive) << c.op;
    EXPECT_FALSE(p.broadcastInfo) << c.op;
  }
}

// The first argument counts replies still owed. One of them could arrive late and be taken for the
// answer to a new request, so with 1 owed a start waits, and with 0 it does not.
TEST(ModuleOperation, OwedRepliesMakeEveryRequestButAStatusPollWaitForAProbe) {
  EXPECT_FALSE(MustProbeFirst(0, REQ_START));
  EXPECT_FALSE(MustProbeFirst(1, REQ_GET_INFO));  // its reply is known by its stamp
  EXPECT_TRUE(MustProbeFirst(1, REQ_START));
  EXPECT_TRUE(MustProbeFirst(3, REQ_SEND_COMMAND));
}

// The device type matters only while the ADC runs: type 2 expects kActionNone with running 0 and
// -1 with running 1.
TEST(ModuleOperation, APutInfoWhileRunningAppliesOrIsDoneWithoutACommand) {
  struct Case {
    uint16_t running, type;
    int action;
  } cases[] = {{0, 19, kActionNone}, {0, 2, kActionNone}, {1, 19, kActionApply}, {1, 3, kActionApply}, {1, 2, -1}};
  for (const Case& c : cases) {
    // A new block for each case, so no field carries over from the one before.
    DeviceInfoBlock info{};
    info.SetU16(blk::kAdcRunning, c.running);
    info.SetU16(blk::kDeviceType, c.type);
    EXPECT_EQ(PutInfoAdcAction(info), c.action) << c.running << " " << c.type;
  }
}

TEST(ModuleOperation, TheKeepAlivePollsOnlyAnIdleModuleThatTakesCommands) {
  DeviceInfoBlock info{};
  info.SetU16(blk::kSyncWord, 0x00FF);  // the low byte does not refuse commands
  EXPECT_TRUE(KeepAlivePolls(false, info));
  // Same block as the line above; the busy flag alone stops the poll.
  EXPECT_FALSE(KeepAlivePolls(true, info));
  // The reverse of 0x00FF: the high byte is 1 and the low byte 0, which refuses commands even
  // though the module is idle.
  info.SetU16(blk::kSyncWord, 0x0100);
  EXPECT_FALSE(KeepAlivePolls(false, info));
}

}  // namespace
}  // namespace lanx
