// The owner's requests before a session serves them: which frames it takes,
// what an open asks for, and who waits in the queue.
#include <gtest/gtest.h>

#include "driver_config.h"
#include "owner_requests.h"

namespace lanx {
namespace {

Message Frame(uint8_t type, uint8_t cls, uint32_t device, size_t length) {
  Message m;
  m.bytes.assign(length, 0);
  m.bytes[0] = uint8_t(length);
  m.bytes[1] = uint8_t(length >> 8);
  m.bytes[2] = type;
  m.bytes[3] = cls;
  WriteU32(m.bytes.data() + 4, device);
  return m;
}

TEST(OwnerRequests, TakesOnlyKnownRequestsOfTheirLengthForDevicesInRange) {
  struct Case {
    uint8_t type;
    uint8_t cls;
    uint32_t device;
    size_t length;
    bool accepted;
  } cases[] = {
      {REQ_OPEN, kClassRequest, 0, 36, true},
      {REQ_OPEN, kClassRequest, 137, 36, true},
      {REQ_OPEN, kClassRequest, 138, 36, false},         // one past the last device
      {REQ_OPEN, kClassRequest, 0xFFFFFFFFu, 36, false},
      {REQ_OPEN, kClassRequest, 0, 32, false},           // without its sequence number
      {REQ_OPEN, kClassAnswer, 0, 36, false},
      {REQ_CLOSE, kClassRequest, 3, 12, true},
      {REQ_PUT_INFO, kClassRequest, 3, 8 + kBlockSize + 4, true},
      {REQ_PUT_INFO, kClassRequest, 3, 8 + kBlockSize, false},
      {REQ_START, kClassRequest, 3, 16, true},
      {REQ_SEND_COMMAND, kClassRequest, 3, 8 + kCommandSize + 4, true},
      {REQ_AUX_COMMAND, kClassRequest, 3, 8 + kCommandSize + 5, false},
      {REQ_RECEIVE_COMMAND, kClassRequest, 3, 8 + kCommandSize + 4, false},  // never a request
      {NOTE_INFO, kClassRequest, 3, 8, false},
      {0, kClassRequest, 3, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " device " << c.device << " length " << c.length);
    EXPECT_EQ(AcceptRequest(Frame(c.type, c.cls, c.device, c.length)), c.accepted);
  }
}

TEST(OwnerRequests, AnOpenWithoutTimeLimitsGetsTheDefaults) {
  struct Case {
    uint32_t connect, timeout;
    int wantConnect, wantTimeout;
  } cases[] = {
      {0, 0, kDefaultTimeoutMs, kDefaultTimeoutMs},
      {50, 50, kDefaultTimeoutMs, 50},  // a short reply limit is the caller's choice
      {30000, 2000, 30000, 2000},
      {0xFFFFFFFFu, 0x80000000u, kDefaultTimeoutMs, kDefaultTimeoutMs},  // negative as int
  };
  for (const Case& c : cases) {
    Message m = Frame(REQ_OPEN, kClassRequest, 1, 36);
    WriteU16(m.Payload(), 2);
    m.Payload()[2] = 0x13;
    m.Payload()[3] = 0x88;
    WriteU32(m.Payload() + 16, c.connect);
    WriteU32(m.Payload() + 20, c.timeout);
    const OpenRequest r = ReadOpenRequest(m);
    EXPECT_EQ(r.connectTimeoutMs, c.wantConnect) << c.connect;
    EXPECT_EQ(r.timeoutMs, c.wantTimeout) << c.timeout;
    EXPECT_TRUE(r.address.Usable());
    EXPECT_EQ(r.address.Port(), 5000);
  }
}

TEST(OwnerRequests, TheQueueKeepsOneRequestPerKeyAndServesTheLockHolderFirst) {
  RequestQueue q;
  auto request = [](uint32_t sequence) {
    Message m = Frame(REQ_GET_INFO, kClassRequest, 1, 12);
    m.SetSequence(sequence);
    return m;
  };
  q.Put(2, request(10));
  q.Put(3, request(20));
  q.Put(2, request(11));  // replaces 10, which gets no answer
  q.Put(4, request(30));
  EXPECT_EQ(q.Size(), 3u);

  RequestQueue::Entry e;
  ASSERT_TRUE(q.Take(4, e));  // the lock holder's, though it came last
  EXPECT_EQ(e.key, 4u);
  EXPECT_EQ(e.message.Sequence(), 30u);
  EXPECT_FALSE(q.Take(4, e));  // the holder has nothing more; the others wait

  q.Forget(3);  // its client has gone
  ASSERT_TRUE(q.Take(0, e));
  EXPECT_EQ(e.key, 2u);
  EXPECT_EQ(e.message.Sequence(), 11u);
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.Take(0, e));
}

}  // namespace
}  // namespace lanx
