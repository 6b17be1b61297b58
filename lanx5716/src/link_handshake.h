// LinkHandshake: what a new command channel goes through before the link is
// open, without I/O. A status command first, whose reply must be accepted
// and come from a module of ours (it sets up the block); then a parameter
// command without actions, whose accepted reply refreshes the block again.
#pragma once

#include <cstdint>

#include "device_info_block.h"

namespace lanx {

enum class HandshakeOutcome {
  Ignored,         // no handshake is running
  TearDown,        // the module refused a command: the link ends
  NotOurModule,    // the link ends, and the open fails with the type error
  SendParameters,  // the parameter command (no actions) goes out next
  Done,            // the command channel is set up
};

class LinkHandshake {
 public:
  // The status command has gone out on a ready command channel.
  void Begin() { step_ = 1; }
  void Reset() { step_ = 0; }
  bool Running() const { return step_ != 0; }

  // A reply during the handshake. typeError: why the module is not ours.
  HandshakeOutcome OnReply(DeviceInfoBlock& info, uint8_t* reply, uint32_t stampWords[4], uint32_t& serialWord,
                           int& typeError);

 private:
  int step_ = 0;
};

}  // namespace lanx
