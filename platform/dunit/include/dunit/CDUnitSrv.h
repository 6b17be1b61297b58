// The data-unit server control: the program's end of the link to the larger
// system. Calls keep the numbers and status values of the control's dispatch
// interface; the link is a Unix-domain socket to a host (DUnitWire.h).
//
// Commands and show/hide requests from the host are queued by a reader thread,
// which then calls the notification (the program posts itself 0x498 there); the
// program takes them on its own thread. Sending never blocks: what the socket
// cannot take at once waits in a bounded queue, and lists that do not fit are
// dropped. A host that goes away ends the link quietly: sends return
// kNotConnected and the notification runs once more so the program can tell.
#ifndef DUNIT_CDUNITSRV_H
#define DUNIT_CDUNITSRV_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dunit/DUnitCommandRecord.h"
#include "dunit/IDUnitCommandSource.h"
#include "dunit/DUnitFrameParser.h"

namespace dunit {

class CDUnitSrv : public IDUnitCommandSource {
 public:
  // Dispatch numbers of the control's methods.
  static constexpr int kMethodConnect = 1;
  static constexpr int kMethodDisconnect = 2;
  static constexpr int kMethodReadCommand = 4;
  static constexpr int kMethodReport = 7;
  static constexpr int kMethodSendValues = 10;
  static constexpr int kMethodPendingSize = 18;

  enum Status : int32_t {
    kOk = 0,
    kNotConnected = 1,   // no link, or the host went away
    kNoCommand = 2,      // nothing pending
    kBufferTooSmall = 3, // the record's capacity is below the pending size
    kBadArgument = 4,    // null address, or a count beyond the wire's limit
    kNoHost = 5,         // connect: nobody listens, or the place is not safe
    kRefused = 6,        // connect: the listener belongs to another user
    kQueueFull = 7,      // the host reads too slowly; this list was dropped
  };

  // An empty path means DefaultSocketPlace().
  explicit CDUnitSrv(std::string socketPath = {});
  ~CDUnitSrv() override;
  CDUnitSrv(const CDUnitSrv&) = delete;
  CDUnitSrv& operator=(const CDUnitSrv&) = delete;

  // Runs on the reader thread after a command or show request was queued, and
  // once when the link ends from the host's side. Set before Connect.
  void SetNotify(std::function<void()> notify) { notify_ = std::move(notify); }

  // 1: connects, checks the host's user and says hello; 0 when connected.
  int32_t Connect();
  // 2: ends the link; the queues are emptied.
  void Disconnect();
  // 18: size in bytes of the pending command's value.
  int32_t GetPendingSize(int32_t* size) override;
  // 4: the pending command into record; removed from the queue once read, and
  // also (kBufferTooSmall) when the record's capacity cannot hold its value.
  int32_t ReadCommand(DUnitCommandRecord* record) override;
  // 7: one value of a kind.
  int32_t Report(int32_t kind, float value);
  // 10: a list of values of a kind.
  int32_t SendValues(int32_t kind, uint32_t count, const float* values);

  // A show (1) or hide (0) request of the host; false when none is pending.
  bool TakeShowRequest(bool* show);
  // Connected and the host still there.
  bool IsConnected() const { return connected_.load() && !lost_.load(); }
  // Why the last connect failed, or why the link ended.
  std::string LastError() const;
  const std::string& SocketPath() const { return path_; }
  // Lists dropped because the host did not keep up.
  uint64_t DroppedLists() const { return dropped_.load(); }
  // Bytes the outgoing queue holds now: those waiting and those already sent
  // that it has not let go of yet (never more than are waiting).
  size_t HeldSendBytes() const;

 private:
  void ReaderLoop();
  void Lose(const std::string& why);  // reader thread or sender: the link is gone
  bool FlushLocked();                 // false when the link broke
  void Wake();
  int32_t Queue(const std::vector<uint8_t>* frame, int32_t kind, uint32_t count, const float* values);

  std::string path_;
  std::function<void()> notify_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> lost_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> dropped_{0};

  mutable std::mutex lock_;  // queues and the error text
  std::deque<CommandFrame> commands_;
  std::deque<bool> shows_;
  std::string error_;

  mutable std::mutex sendLock_;  // the outgoing bytes
  std::vector<uint8_t> out_;
  size_t outStart_ = 0;
};

}  // namespace dunit

#endif
