/*
 * Turns the replies to the two handshake commands into block contents and the caller's next move.
 * step_ is 1 while the status reply is awaited, 2 for the parameter reply and 0 when no handshake
 * runs.
 */
#include "link_handshake.h"

namespace lanx {

HandshakeOutcome LinkHandshake::OnReply(DeviceInfoBlock& info, uint8_t* reply, uint32_t stampWords[4],
                                        uint32_t& serialWord, int& typeError) {
  const bool ok = ReadU16(reply) == 0;
  if (step_ == 1) {
    // A refusal leaves step_ alone, so Running() stays true until Reset().
    if (!ok) return HandshakeOutcome::TearDown;
    info.SetU32(blk::kAdcChannelMask, 1);
    info.SetU16(blk::kAdcActiveCount, 1);
    info.SetU16(blk::kDacActive, 1);
    info.SetU32(blk::kDacChannelMask, 1);
    ParseReply(info, reply, stampWords);
    const int r = FirstContact(info, reply, serialWord);
    if (r != 0) {
      step_ = 0;
      typeError = r;
      return HandshakeOutcome::NotOurModule;
    }
    step_ = 2;
    return HandshakeOutcome::SendParameters;
  }
  if (step_ == 2) {
    if (!ok) return HandshakeOutcome::TearDown;
    ParseReply(info, reply, stampWords);
    step_ = 0;
    info.SetU16(blk::kChangeCounter, static_cast<uint16_t>(info.U16(blk::kChangeCounter) + 1));
    return HandshakeOutcome::Done;
  }
  return HandshakeOutcome::Ignored;
}

}  // namespace lanx
