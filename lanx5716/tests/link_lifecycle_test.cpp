// The link's start and end without I/O: the connect timer in each state,
// and what a finished teardown reports.
#include <gtest/gtest.h>

#include "lanx5716/lanx5716.h"
#include "link_lifecycle.h"

namespace lanx {
namespace {

TEST(LinkLifecycle, TheConnectTimerEndsASlowStartAndRetriesALostLink) {
  struct Case {
    int state;
    bool closing;
    ConnectTimerAction action;
  } cases[] = {
      {LANX_LINK_CONNECTING, false, ConnectTimerAction::TearDown},
      {LANX_LINK_INITIALISING, false, ConnectTimerAction::TearDown},
      {LANX_LINK_LOST, false, ConnectTimerAction::Reconnect},
      {LANX_LINK_LOST, true, ConnectTimerAction::None},  // being closed: no new attempt
      {LANX_LINK_OPEN, false, ConnectTimerAction::None},
      {LANX_LINK_CLOSED, false, ConnectTimerAction::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnConnectTimerExpiry(c.state, c.closing), c.action) << c.state << " " << c.closing;
  }
}

TEST(LinkLifecycle, OnlyAnOpenLinkThatBrokeTriesAgain) {
  struct Case {
    int typeError, timeoutMs;
    bool wasOpen;
    int fail;
    bool reconnect;
  } cases[] = {
      {0, 1000, true, LANX_ERR_FAILED, true},    // broke while open
      {0, 0, true, LANX_ERR_FAILED, false},      // closed on request
      {0, 1000, false, LANX_ERR_FAILED, false},  // never opened
      {LANX_ERR_DEVICE_TYPE, 1000, false, LANX_ERR_DEVICE_TYPE, false},
      {25, 1000, true, 25, true},                // another type seen while reconnecting
  };
  for (const Case& c : cases) {
    const TeardownOutcome o = AfterTeardown(c.typeError, c.timeoutMs, c.wasOpen);
    EXPECT_EQ(o.failResult, c.fail) << c.typeError << " " << c.timeoutMs << " " << c.wasOpen;
    EXPECT_EQ(o.reconnect, c.reconnect) << c.typeError << " " << c.timeoutMs << " " << c.wasOpen;
  }
}

}  // namespace
}  // namespace lanx
