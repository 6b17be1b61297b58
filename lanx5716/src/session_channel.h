// SessionChannel: one TCP connection of a session to its module. It connects,
// consumes the module's greeting, then carries 1024-byte writes (one at a
// time) and delivers reads in whole units of blocks-per-read x 1024 bytes.
// Every state change, write completion and unit read is reported to the
// listener (the session's link) on the loop thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <uv.h>

#include "greeting_reader.h"

namespace lanx {

constexpr size_t kUnitBytes = 1024;

enum class ChannelState { Closed = 0, Connecting = 1, Closing = 2, GreetingLength = 3, GreetingBody = 4, Ready = 5 };

class SessionChannel;

class ChannelListener {
 public:
  virtual ~ChannelListener() = default;
  virtual void OnChannelState(SessionChannel& c, ChannelState s) = 0;
  virtual void OnChannelWriteDone(SessionChannel& c, int status) = 0;
  // blocks whole 1024-byte units at data (blocks-per-read of them).
  virtual void OnChannelRead(SessionChannel& c, const uint8_t* data, int blocks) = 0;
};

class SessionChannel {
 public:
  // readBuffer: fixed storage of readCapacity bytes (a multiple of 1024).
  SessionChannel(ChannelListener& listener, int id, uint8_t* readBuffer, size_t readCapacity);
  ~SessionChannel();
  SessionChannel(const SessionChannel&) = delete;
  SessionChannel& operator=(const SessionChannel&) = delete;

  int Id() const { return id_; }
  ChannelState State() const { return state_; }
  bool Ready() const { return state_ == ChannelState::Ready; }
  bool WriteBusy() const { return writeBusy_; }

  // Closed channels only; writeTimeoutMs 0 means no write timer.
  void Connect(uv_loop_t* loop, const sockaddr_in& to, int writeTimeoutMs);
  // Ready only, no write in flight; data must stay valid until write done.
  // A write whose bytes have all gone to the socket counts as done even
  // while its completion is still queued in the loop (a reply can come
  // first): the next write then follows that completion.
  bool Write(const uint8_t* data);
  // Ready only. blocks 1..readCapacity/1024; a read in progress is dropped.
  void StartReading(int blocks);
  void StopReading();
  void SetBlocksPerRead(int blocks);
  int BlocksPerRead() const { return blocksPerRead_; }
  bool Reading() const { return reading_; }
  // Closes (state Closing, then Closed once every handle is gone).
  void Close();
  // Loop teardown without reports: the handles free themselves.
  void Detach();

  struct Handles;  // libuv handles of one connection (session_channel.cpp)

 private:
  void SetState(ChannelState s);
  void OnConnected(int status);
  void OnRead(ssize_t n);
  void OnWriteDone(int status);
  bool StartWrite(const uint8_t* data);
  void OnWriteTimeout();
  void OnHandleClosed();
  void GreetingDone();
  void DeliverUnits();
  void Alloc(uv_buf_t* buf);
  void ResumeReading();
  static void FreeIfDone(Handles* h);

  ChannelListener& listener_;
  int id_;
  ChannelState state_ = ChannelState::Closed;
  Handles* handles_ = nullptr;
  int writeTimeoutMs_ = 0;
  bool writeBusy_ = false;
  const uint8_t* deferred_ = nullptr;  // written once the previous completion has run
  bool reading_ = false;
  int blocksPerRead_ = 1;
  uint8_t* readBuffer_;
  size_t readCapacity_;
  size_t fill_ = 0;
  GreetingReader greeting_;
};

}  // namespace lanx
