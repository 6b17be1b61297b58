// The command channel's handshake without I/O: status, then parameters, each
// reply accepted, from a module of ours.
#include <gtest/gtest.h>

#include "byte_order.h"
#include "instant_link.h"
#include "lanx5716/lanx5716.h"
#include "link_handshake.h"

namespace lanx {
namespace {

struct Handshaking : ::testing::Test {
  LinkHandshake h;
  DeviceInfoBlock info{};
  uint32_t stamps[4] = {};
  uint32_t serial = 0;
  int typeError = 0;
  uint8_t reply[kCommandSize] = {};

  HandshakeOutcome Reply() { return h.OnReply(info, reply, stamps, serial, typeError); }
};

TEST_F(Handshaking, AModuleOfOursIsSetUpInTwoAcceptedReplies) {
  EXPECT_EQ(Reply(), HandshakeOutcome::Ignored);  // nothing asked yet
  h.Begin();
  testing::MakeStatusReply(reply, 2);
  EXPECT_EQ(Reply(), HandshakeOutcome::SendParameters);
  EXPECT_TRUE(h.Running());
  EXPECT_EQ(info.U16(blk::kDeviceType), 19);  // set up from the status reply
  const uint16_t counter = info.U16(blk::kChangeCounter);
  EXPECT_EQ(Reply(), HandshakeOutcome::Done);
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(info.U16(blk::kChangeCounter), uint16_t(counter + 1));
  EXPECT_EQ(Reply(), HandshakeOutcome::Ignored);
}

TEST_F(Handshaking, ARefusedCommandEndsTheLink) {
  for (int refusedAt = 1; refusedAt <= 2; ++refusedAt) {
    SCOPED_TRACE(refusedAt);
    h.Begin();
    testing::MakeStatusReply(reply, 2);
    if (refusedAt == 2) {
      ASSERT_EQ(Reply(), HandshakeOutcome::SendParameters);
    }
    WriteU16(reply, 1);
    EXPECT_EQ(Reply(), HandshakeOutcome::TearDown);
    EXPECT_TRUE(h.Running());  // until the link has gone
    h.Reset();
  }
}

TEST_F(Handshaking, AnotherModuleTypeEndsTheLinkWithTheTypeError) {
  h.Begin();
  testing::MakeStatusReply(reply, 2, 7);
  EXPECT_EQ(Reply(), HandshakeOutcome::NotOurModule);
  EXPECT_EQ(typeError, LANX_ERR_DEVICE_TYPE);
  EXPECT_FALSE(h.Running());
}

}  // namespace
}  // namespace lanx
