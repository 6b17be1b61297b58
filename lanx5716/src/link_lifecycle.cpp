/*
 * Decides what an expired connect timer does in each link state, and which error a finished
 * teardown reports and whether a reconnect follows.
 */
#include "link_lifecycle.h"

#include "lanx5716/lanx5716.h"

namespace lanx {

ConnectTimerAction OnConnectTimerExpiry(int linkState, bool closing) {
  if (linkState == LANX_LINK_CONNECTING || linkState == LANX_LINK_INITIALISING) return ConnectTimerAction::TearDown;
  if (linkState == LANX_LINK_LOST && !closing) return ConnectTimerAction::Reconnect;
  return ConnectTimerAction::None;
}

TeardownOutcome AfterTeardown(int typeError, int timeoutMs, bool wasOpen) {
  // A type error takes precedence over the general failure.
  return TeardownOutcome{typeError != 0 ? typeError : LANX_ERR_FAILED, timeoutMs != 0 && wasOpen};
}

}  // namespace lanx
