#include "dunit/CDUnitSrv.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dunit/DUnitSocketPlace.h"

namespace dunit {

namespace {

// A host that stops reading costs at most this much memory; after that lists
// are dropped until it catches up.
constexpr size_t kMaxQueuedBytes = 16u << 20;
// Commands not yet taken by the program; more are dropped.
constexpr size_t kMaxPendingCommands = 1024;

}  // namespace

CDUnitSrv::CDUnitSrv(std::string socketPath) : path_(std::move(socketPath)) {}

CDUnitSrv::~CDUnitSrv() { Disconnect(); }

std::string CDUnitSrv::LastError() const {
  std::lock_guard<std::mutex> lock(lock_);
  return error_;
}

int32_t CDUnitSrv::Connect() {
  if (connected_.load()) return lost_.load() ? kNotConnected : kOk;
  auto fail = [&](Status status, const std::string& why) {
    std::lock_guard<std::mutex> lock(lock_);
    error_ = why;
    return status;
  };
  std::string path = path_;
  if (path.empty()) {
    const SocketPlace place = DefaultSocketPlace();
    path = place.path;
    std::string why;
    if (!place.directory.empty() && !SecureSocketDirectory(place.directory, false, &why))
      return fail(kNoHost, why);
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return fail(kNoHost, path + ": path too long");
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(kNoHost, std::strerror(errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const std::string why = path + ": " + std::strerror(errno);
    ::close(fd);
    return fail(kNoHost, why);
  }
  // Commands drive the panel: only a host of this user may send them.
  unsigned uid = 0;
  if (!PeerUserId(fd, &uid) || uid != ::getuid()) {
    ::close(fd);
    return fail(kRefused, path + ": the host belongs to another user");
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
      ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return fail(kNoHost, why);
  }
  fd_ = fd;
  {
    std::lock_guard<std::mutex> lock(lock_);
    error_.clear();
  }
  lost_ = false;
  stop_ = false;
  connected_ = true;
  {
    std::lock_guard<std::mutex> lock(sendLock_);
    const std::vector<uint8_t> hello = EncodeHello();
    out_.assign(hello.begin(), hello.end());
    outStart_ = 0;
    FlushLocked();
  }
  reader_ = std::thread([this] { ReaderLoop(); });
  return kOk;
}

void CDUnitSrv::Disconnect() {
  if (!connected_.load()) return;
  stop_ = true;
  Wake();
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  fd_ = wake_[0] = wake_[1] = -1;
  {
    std::lock_guard<std::mutex> lock(lock_);
    commands_.clear();
    shows_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(sendLock_);
    out_.clear();
    outStart_ = 0;
  }
  connected_ = false;
  lost_ = false;
}

void CDUnitSrv::Wake() {
  if (wake_[1] < 0) return;
  const uint8_t b = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &b, 1);
}

void CDUnitSrv::Lose(const std::string& why) {
  if (lost_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(lock_);
    error_ = why;
  }
  // The host sees the end at once; the descriptor itself stays valid until
  // Disconnect, so a send racing with this one fails instead of hitting a
  // reused number.
  ::shutdown(fd_, SHUT_RDWR);
  Wake();
}

bool CDUnitSrv::FlushLocked() {
  while (outStart_ < out_.size()) {
    const ssize_t n = ::send(fd_, out_.data() + outStart_, out_.size() - outStart_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      outStart_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Wake();  // the reader thread waits for room and writes the rest
      return true;
    }
    Lose(std::string("host gone: ") + (n < 0 ? std::strerror(errno) : "closed"));
    return false;
  }
  out_.clear();
  outStart_ = 0;
  return true;
}

int32_t CDUnitSrv::Queue(const std::vector<uint8_t>* frame, int32_t kind, uint32_t count, const float* values) {
  if (!IsConnected()) return kNotConnected;
  std::lock_guard<std::mutex> lock(sendLock_);
  const size_t add = frame ? frame->size() : ValuesFrameSize(count);
  if (out_.size() - outStart_ + add > kMaxQueuedBytes) {
    ++dropped_;
    return kQueueFull;
  }
  // What was sent goes once it is at least as much as what waits, so a host
  // that always lags a little does not keep every byte sent since the queue
  // was last empty (the move costs no more than the bytes sent).
  if (outStart_ > 0 && outStart_ >= out_.size() - outStart_) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outStart_));
    outStart_ = 0;
  }
  if (frame)
    out_.insert(out_.end(), frame->begin(), frame->end());
  else
    AppendValues(out_, kind, count, values);
  return FlushLocked() ? kOk : kNotConnected;
}

size_t CDUnitSrv::HeldSendBytes() const {
  std::lock_guard<std::mutex> lock(sendLock_);
  return out_.size();
}

int32_t CDUnitSrv::Report(int32_t kind, float value) {
  const std::vector<uint8_t> frame = EncodeReport(kind, value);
  return Queue(&frame, 0, 0, nullptr);
}

int32_t CDUnitSrv::SendValues(int32_t kind, uint32_t count, const float* values) {
  if (count > kMaxValueCount || (count > 0 && !values)) return kBadArgument;
  return Queue(nullptr, kind, count, values);
}

int32_t CDUnitSrv::GetPendingSize(int32_t* size) {
  if (!size) return kBadArgument;
  std::lock_guard<std::mutex> lock(lock_);
  if (commands_.empty()) return kNoCommand;
  *size = static_cast<int32_t>(commands_.front().value.size());
  return kOk;
}

int32_t CDUnitSrv::ReadCommand(DUnitCommandRecord* record) {
  if (!record) return kBadArgument;
  std::lock_guard<std::mutex> lock(lock_);
  if (commands_.empty()) return kNoCommand;
  const CommandFrame& c = commands_.front();
  // A command the caller has no room for is dropped, so every announcement
  // still matches one command in the queue.
  if (c.value.size() > record->capacity) {
    commands_.pop_front();
    return kBufferTooSmall;
  }
  if (!c.value.empty() && !record->buffer) return kBadArgument;
  record->valueType = static_cast<int32_t>(c.valueType);
  record->command = static_cast<int32_t>(c.command);
  record->size = static_cast<uint32_t>(c.value.size());
  if (!c.value.empty()) std::memcpy(record->buffer, c.value.data(), c.value.size());
  commands_.pop_front();
  return kOk;
}

bool CDUnitSrv::TakeShowRequest(bool* show) {
  std::lock_guard<std::mutex> lock(lock_);
  if (shows_.empty() || !show) return false;
  *show = shows_.front();
  shows_.pop_front();
  return true;
}

void CDUnitSrv::ReaderLoop() {
  DUnitFrameParser parser(DUnitFrameParser::Side::Unit);
  std::vector<uint8_t> chunk(65536);
  while (!stop_.load() && !lost_.load()) {
    bool wantOut;
    {
      std::lock_guard<std::mutex> lock(sendLock_);
      wantOut = outStart_ < out_.size();
    }
    pollfd fds[2] = {{fd_, static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0)), 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Lose(std::string("poll: ") + std::strerror(errno));
      break;
    }
    if (fds[1].revents & POLLIN) {
      uint8_t drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (stop_.load() || lost_.load()) break;
    if (fds[0].revents & POLLOUT) {
      std::lock_guard<std::mutex> lock(sendLock_);
      if (!FlushLocked()) break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), 0);
      if (n == 0) {
        Lose("host closed the link");
        break;
      }
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        Lose(std::string("host gone: ") + std::strerror(errno));
        break;
      }
      parser.Feed(chunk.data(), static_cast<size_t>(n));
      Frame frame;
      for (;;) {
        const auto status = parser.Next(frame);
        if (status == DUnitFrameParser::Status::NeedMore) break;
        if (status == DUnitFrameParser::Status::Malformed) {
          Lose("malformed frame from the host: " + parser.Error());
          break;
        }
        bool queued = false;
        {
          std::lock_guard<std::mutex> lock(lock_);
          if (frame.type == FrameType::Command && commands_.size() < kMaxPendingCommands) {
            commands_.push_back(std::move(frame.command));
            queued = true;
          } else if (frame.type == FrameType::Show && shows_.size() < kMaxPendingCommands) {
            shows_.push_back(frame.show);
            queued = true;
          }
        }
        if (queued && notify_) notify_();
      }
    }
  }
  // Told once, so the program can see the link is gone.
  if (lost_.load() && !stop_.load() && notify_) notify_();
}

}  // namespace dunit
