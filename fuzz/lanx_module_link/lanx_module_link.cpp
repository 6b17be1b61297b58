// What a module sends on its connections, fed to the link's units without a
// network: the greeting (read as the channel reads it, in cuts of varying
// size), the handshake's replies, then a run of events on the command
// channel through the command exchange, whose replies and timer expiries are
// handled as the module operations plan them (refreshing the device
// information block), and ADC reads through the ADC stream into a small ring
// whose packet size comes from that block.
//
// Input: byte 0 the greeting's cut, byte 1 the ring size, then the greeting,
// then records of one control byte and its 1024-byte units.
// Checks: the greeting is read within its space and never past its length;
// a module that is not ours is refused with a reason; no more replies are
// owed than commands went out; a refusal or a timed-out operation ends with
// an error; what a plan copies lies inside the reply and the block; the ring's write index stays inside the ring; the packet counter only
// falls when the module's own counter does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "adc_stream.h"
#include "byte_order.h"
#include "command_exchange.h"
#include "device_info_block.h"
#include "greeting_reader.h"
#include "link_handshake.h"
#include "module_operation.h"
#include "session_channel.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Returns the bytes the greeting took, or 0 when the connection would end.
size_t ReadGreeting(const uint8_t* data, size_t size, size_t cut) {
  lanx::GreetingReader g;
  size_t at = 0;
  while (at < size) {
    const size_t room = g.SpaceSize();
    Check(room > 0 && room <= lanx::kGreetingMax);
    size_t n = size - at < cut ? size - at : cut;
    if (n > room) n = room;
    std::memcpy(g.Space(), data + at, n);
    at += n;
    switch (g.Got(n)) {
      case lanx::GreetingStep::More:
        break;
      case lanx::GreetingStep::Done:
        Check(at == 4 + lanx::ReadU32(data));
        return at;
      case lanx::GreetingStep::Refused:
        Check(at == 4 && lanx::ReadU32(data) > lanx::kGreetingMax);
        return 0;
    }
  }
  return 0;  // the module stopped in its greeting
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t cut = 1 + data[0] % 32;
  const uint32_t ringSize = 1 + uint32_t{data[1]} * 8;
  data += 2;
  size -= 2;
  const size_t greeting = ReadGreeting(data, size, cut);
  if (greeting == 0) return 0;
  data += greeting;
  size -= greeting;

  lanx::CommandExchange exchange;
  lanx::AdcStream adc;
  lanx::DeviceInfoBlock info{};
  uint32_t stamps[4] = {};
  uint32_t serial = 0;
  uint64_t stamp = 0;
  uint32_t sent = 0;  // commands out since nothing was owed
  uint64_t published = 0;
  std::vector<int16_t> ring(ringSize);  // exactly the ring: the sanitizer sees any overrun
  std::vector<uint8_t> unit(lanx::kUnitBytes * 4);
  lanx::LinkHandshake handshake;
  handshake.Begin();

  // What the link does with a plan, less the I/O.
  auto Carry = [&](const lanx::OperationPlan& p, uint8_t* reply) {
    if (reply != nullptr && p.parseReply) {
      lanx::ParseReply(info, reply, stamps);
      Check(info.U16(lanx::blk::kAdcWordsPerPacket) <= 504);
    }
    if (reply != nullptr && p.replyWordOffset != 0) {
      Check(p.replyWordOffset + 4 <= lanx::kCommandSize && p.blockWordOffset + 4 <= lanx::kBlockSize);
      info.SetU32(p.blockWordOffset, lanx::ReadU32(reply + p.replyWordOffset));
    }
    if (p.clearAdcRunning) info.SetU16(lanx::blk::kAdcRunning, 0);
    switch (p.end) {
      case lanx::PlanEnd::Complete:
      case lanx::PlanEnd::ServeHeld:
        exchange.End();
        break;
      case lanx::PlanEnd::Continue:
        Check(p.nextOp != lanx::kOpIdle);
        exchange.Begin(p.nextOp);
        if (p.settle) {
          exchange.Settle();
        } else {
          exchange.CommandSent(0);  // the parameter command
          ++sent;
        }
        break;
      case lanx::PlanEnd::Nothing:
        break;
    }
  };

  size_t at = 0;
  while (at < size) {
    const uint8_t control = data[at++];
    const int units = control % 8 == 6 ? 1 + (control >> 3) % 4 : 1;
    std::fill(unit.begin(), unit.end(), 0);
    const size_t n = size - at < units * lanx::kUnitBytes ? size - at : units * lanx::kUnitBytes;
    std::memcpy(unit.data(), data + at, n);
    at += n;
    switch (control % 8) {
      case 0:
        exchange.Begin(1 + (control >> 3) % 16);
        Check(exchange.Operation() == 1 + (control >> 3) % 16 && !exchange.AwaitingReply());
        break;
      case 1: {
        if (!exchange.InFlight()) break;  // the link sends only for an operation
        const uint64_t s = (control & 8) ? ++stamp : 0;
        exchange.CommandSent(s);
        ++sent;
        Check(exchange.AwaitingReply());
        break;
      }
      case 2:
        if (exchange.InFlight()) exchange.Settle();
        break;
      case 3: {
        if (handshake.Running()) {  // replies go to the handshake until the link is open
          int typeError = 0;
          switch (handshake.OnReply(info, unit.data(), stamps, serial, typeError)) {
            case lanx::HandshakeOutcome::NotOurModule:
              Check(typeError != 0 && !handshake.Running());
              break;
            case lanx::HandshakeOutcome::Done:
              Check(!handshake.Running());
              break;
            case lanx::HandshakeOutcome::Ignored:
              Check(false);
              break;
            default:
              Check(handshake.Running());
              break;
          }
          break;
        }
        // Bit 3: the reply echoes the latest stamp, as a module that caught up does.
        if (control & 8) lanx::WriteU64(unit.data() + 480, stamp);
        const bool awaited = exchange.AwaitingReply();
        const int op = exchange.Operation();
        const lanx::ReplyFor r = exchange.OnReply(lanx::ReadU64(unit.data() + 480));
        if (r == lanx::ReplyFor::Operation) {
          Check(awaited && !exchange.AwaitingReply());
          const bool ok = lanx::ReadU16(unit.data()) == 0;
          const lanx::OperationPlan plan = lanx::PlanReply(op, ok, (control & 16) != 0);
          if (!ok && plan.end == lanx::PlanEnd::Complete && op != lanx::kOpPassthrough) Check(plan.result != 0);
          Carry(plan, unit.data());
          if (exchange.Owed() == 0) sent = exchange.AwaitingReply() ? 1 : 0;
        }
        break;
      }
      case 4: {
        const int op = exchange.Operation();
        switch (exchange.OnTimer()) {
          case lanx::TimerEvent::ReplyTimedOut: {
            Check(!exchange.InFlight());
            const lanx::OperationPlan plan = lanx::PlanTimedOut(op);
            Check(plan.end == lanx::PlanEnd::Complete && plan.result != 0);
            Carry(plan, nullptr);
            break;
          }
          case lanx::TimerEvent::Settled:
            Carry(lanx::PlanSettled(op), nullptr);
            break;
          case lanx::TimerEvent::None:
            break;
        }
        break;
      }
      case 5:
        exchange.End();
        Check(!exchange.InFlight() && !exchange.AwaitingReply());
        break;
      case 6: {
        const uint64_t before = adc.Expected();
        bool moduleFell = false;
        for (int i = 0; i < units; ++i) {
          // A counter within reach of 2^64 wraps next (after centuries of streaming): that counts as falling.
          const uint64_t s = lanx::ReadU64(unit.data() + size_t(i) * lanx::kUnitBytes + 1016);
          if (s < before || s > UINT64_MAX - 4 * lanx::kCounterJumpLimit) moduleFell = true;
        }
        const lanx::AdcReadResult r =
            adc.OnRead(unit.data(), units, info.U16(lanx::blk::kAdcWordsPerPacket), ring.data(), ringSize,
                       published, 1 + (control >> 5));
        Check(adc.WriteIndex() < ringSize);
        Check(moduleFell || adc.Expected() >= before);
        if (r.publish) published = adc.Expected();
        break;
      }
      default:  // the link is set up again
        exchange.Reset();
        handshake.Begin();
        adc.Reset();
        published = 0;
        sent = 0;
        Check(exchange.Owed() == 0 && !exchange.InFlight());
        break;
    }
    Check(exchange.Owed() <= sent);
  }
  return 0;
}
