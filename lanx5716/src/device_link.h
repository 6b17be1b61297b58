// DeviceLink: the module side of a DeviceSession (TCP channels, handshake,
// module operations). The session owns the sharing state (current request,
// queue, command lock) and hands the link only what needs the module.
#pragma once

#include <cstdint>
#include <memory>

#include "ipc_message.h"

namespace lanx {

class DeviceSession;

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // REQ_OPEN accepted in LINK_CLOSED: the session holds address and time-outs.
  // Returns false (nothing started, nothing to release) when the link cannot
  // start; the session then answers ERR_FAILED.
  virtual bool Start() = 0;
  // A module request while LINK_OPEN (types 19, 20, 23..28, 30, 31). The
  // link answers through DeviceSession::CompleteCurrent or a NOTE_REPLY.
  virtual void Serve(uint8_t type, const Message& m) = 0;
  // Tears the link down from LINK_OPEN, LINK_CONNECTING or LINK_INITIALISING;
  // calls DeviceSession::LinkTornDown once every handle has closed and the
  // rings are released. If the session is LINK_LOST when that returns (an
  // open link broke), the link starts its reconnect delay.
  virtual void TearDown() = 0;
  // Close at the owner role's end while LINK_LOST: stop the reconnect delay.
  virtual void StopReconnect() = 0;
  // Stops every timer and handle without reporting back (session release).
  virtual void Release() = 0;
  // A module operation is still in progress.
  virtual bool Busy() const = 0;
};

// Delays of the TCP link, settings so tests can run them on a shorter clock.
struct LinkTimings {
  int reconnectDelayMs = 5000;  // after a broken open link has been torn down
  int stopSettleMs = 1000;      // longest wait for the end of a stream at stop
};
void SetLinkTimings(const LinkTimings& timings);
LinkTimings GetLinkTimings();

using DeviceLinkFactory = std::unique_ptr<DeviceLink> (*)(DeviceSession& session);

// The factory used for new sessions; tests install one that needs no module.
void SetDeviceLinkFactory(DeviceLinkFactory factory);
DeviceLinkFactory GetDeviceLinkFactory();

// The TCP link (module protocol on loopback or the network).
std::unique_ptr<DeviceLink> MakeTcpDeviceLink(DeviceSession& session);

}  // namespace lanx
