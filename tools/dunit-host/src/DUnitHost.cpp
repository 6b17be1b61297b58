/*
 * Serves one Unix-socket peer and a stream of typed lines from a single-threaded poll loop. Listen
 * has to succeed before Run is called, since Run polls the descriptor that Listen stores. Bytes
 * from the peer pass through ReadUnit, the frame parser and EventLine to Print; typed bytes gather
 * in input_ and pass through HandleLine and ParseHostLine to SendToUnit. Both paths share unit_,
 * where -1 means the one slot is free, and greeted_, which gates events as well as commands until
 * the peer has said hello.
 */
#include "DUnitHost.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "HostLine.h"
#include "dunit/DUnitSocketPlace.h"
#include "dunit/DUnitWire.h"

namespace dunit_host {

namespace {

// The handler does nothing but set this flag, which is all a signal handler may portably do. Run
// tests it on each pass, and nothing sets it back to 0.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

}  // namespace

DUnitHost::DUnitHost(std::string socketPath, std::string directory, bool full, std::FILE* out,
                     std::FILE* err)
    : path_(std::move(socketPath)), directory_(std::move(directory)), full_(full), out_(out), err_(err) {}

// listen_ is set only once Listen has fully succeeded, so a host that was turned away does not
// unlink a socket file belonging to another host.
DUnitHost::~DUnitHost() {
  if (unit_ >= 0) ::close(unit_);
  if (listen_ >= 0) {
    ::close(listen_);
    ::unlink(path_.c_str());
  }
}

// Flushed per line because stdio buffers a pipe in blocks, and a script waiting for an event would
// not see it in time.
void DUnitHost::Print(const std::string& line) {
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

bool DUnitHost::Listen() {
  std::string why;
  if (!directory_.empty() && !dunit::SecureSocketDirectory(directory_, true, &why)) {
    std::fprintf(err_, "dunit-host: %s\n", why.c_str());
    return false;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equality is refused as well, because the copy below includes the terminating NUL and needs one
  // byte more than the path's length.
  if (path_.size() >= sizeof addr.sun_path) {
    std::fprintf(err_, "dunit-host: %s: path too long\n", path_.c_str());
    return false;
  }
  std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::fprintf(err_, "dunit-host: socket: %s\n", std::strerror(errno));
    return false;
  }
  // A socket left behind by a host that died is replaced; a live host's is not,
  // and nothing that is not a socket is ever removed.
  struct stat st {};
  // lstat does not follow links, so a symbolic link counts as something other than a socket and is
  // refused, even when it points to one.
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      std::fprintf(err_, "dunit-host: %s exists and is not a socket\n", path_.c_str());
      ::close(fd);
      return false;
    }
    // A successful connect is the proof that a host is alive. That host sees a peer that comes and
    // goes without a hello and so prints no event for it.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) ::close(probe);
    if (live) {
      std::fprintf(err_, "dunit-host: another host listens on %s\n", path_.c_str());
      ::close(fd);
      return false;
    }
    ::unlink(path_.c_str());
  }
  // bind creates the socket file with the umask applied, so 0077 leaves no access for group or
  // others from the first moment. A chmod afterwards would leave a gap. The umask belongs to the
  // whole process, hence the restore right after.
  const mode_t old = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  if (!bound || ::listen(fd, 4) != 0) {
    std::fprintf(err_, "dunit-host: %s: %s\n", path_.c_str(), std::strerror(errno));
    ::close(fd);
    return false;
  }
  listen_ = fd;
  return true;
}

// Takes one waiting connection per call. The user check comes before the slot check, so a peer of
// another user is reported as such even while a unit is connected.
void DUnitHost::Accept() {
  const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  unsigned uid = 0;
  if (!dunit::PeerUserId(fd, &uid) || uid != ::getuid()) {
    std::fprintf(err_, "dunit-host: refused a unit of user %u\n", uid);
    std::fflush(err_);
    ::close(fd);
    return;
  }
  if (unit_ >= 0) {
    std::fprintf(err_, "dunit-host: refused a second unit\n");
    std::fflush(err_);
    ::close(fd);
    return;
  }
  unit_ = fd;
  greeted_ = false;
  // A fresh parser drops a half-received frame of the previous unit, which would otherwise be
  // joined to the first bytes of this one.
  parser_ = dunit::DUnitFrameParser(dunit::DUnitFrameParser::Side::Host);
}

// Frees the slot; does nothing when it is already free. A null why means an ordinary end and
// prints no error. "disconnected" appears only after a hello, so it always pairs with an earlier
// "connected".
void DUnitHost::CloseUnit(const char* why) {
  if (unit_ < 0) return;
  if (why) {
    std::fprintf(err_, "dunit-host: %s\n", why);
    std::fflush(err_);
  }
  ::close(unit_);
  unit_ = -1;
  if (greeted_)
    Print("disconnected");
  greeted_ = false;
}

// Does one recv per call, made after poll reported the descriptor ready, then drains every
// complete frame from the parser. A chunk may hold several frames or part of one; the parser keeps
// the remainder for the next call.
void DUnitHost::ReadUnit() {
  uint8_t chunk[65536];
  const ssize_t n = ::recv(unit_, chunk, sizeof chunk, 0);
  if (n == 0) return CloseUnit(nullptr);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    return CloseUnit(std::strerror(errno));
  }
  parser_.Feed(chunk, static_cast<size_t>(n));
  dunit::Frame frame;
  for (;;) {
    const auto status = parser_.Next(frame);
    if (status == dunit::DUnitFrameParser::Status::NeedMore) return;
    if (status == dunit::DUnitFrameParser::Status::Malformed) {
      const std::string why = "malformed frame from the unit: " + parser_.Error();
      return CloseUnit(why.c_str());
    }
    // A unit says hello first; until then the peer may be anything that
    // connects, another host checking whether this one lives among them.
    if (frame.type == dunit::FrameType::Hello) {
      if (!greeted_) Print("connected");
      greeted_ = true;
      // A repeated hello is accepted silently: "connected" is printed for the first one only.
      continue;
    }
    if (!greeted_) return CloseUnit("the unit did not say hello first");
    const std::string line = EventLine(frame, full_);
    if (!line.empty()) Print(line);
  }
}

// Sends the whole frame or closes the unit. Nothing is queued: without a greeted unit the frame is
// dropped with a message. MSG_NOSIGNAL turns a vanished peer into an error return, where SIGPIPE
// would by default end the process.
bool DUnitHost::SendToUnit(const std::vector<uint8_t>& frame) {
  if (unit_ < 0 || !greeted_) {
    std::fprintf(err_, "dunit-host: no unit connected\n");
    std::fflush(err_);
    return false;
  }
  size_t at = 0;
  while (at < frame.size()) {
    const ssize_t n = ::send(unit_, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseUnit(std::strerror(errno));
      return false;
    }
    // send may take only part of the frame, so the next round continues from this offset.
    at += static_cast<size_t>(n);
  }
  return true;
}

void DUnitHost::HandleLine(const std::string& line, bool* quit) {
  const HostLine l = ParseHostLine(line);
  switch (l.kind) {
  case HostLine::Kind::Empty: break;
  case HostLine::Kind::Quit: *quit = true; break;
  case HostLine::Kind::Show: SendToUnit(dunit::EncodeShow(true)); break;
  case HostLine::Kind::Hide: SendToUnit(dunit::EncodeShow(false)); break;
  case HostLine::Kind::Command:
    SendToUnit(dunit::EncodeCommand(l.valueType, l.command, l.value.data(), static_cast<uint32_t>(l.value.size())));
    break;
  case HostLine::Kind::Error:
    std::fprintf(err_, "dunit-host: %s\n", l.error.c_str());
    std::fflush(err_);
    break;
  }
}

int DUnitHost::Run(int inputFd) {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  bool quit = false;
  bool inputOpen = inputFd >= 0;
  while (!quit && !g_stop) {
    std::vector<pollfd> fds = {{listen_, POLLIN, 0}};
    if (unit_ >= 0) fds.push_back({unit_, POLLIN, 0});
    // The listener is at 0 and the unit, if any, at 1, so the input is at 1 or 2. The index is
    // kept because ReadUnit and Accept may change unit_ before the input entry is looked at.
    const size_t inputAt = fds.size();
    if (inputOpen) fds.push_back({inputFd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      // A signal interrupts poll; going back to the loop condition lets g_stop end the run.
      if (errno == EINTR) continue;
      std::fprintf(err_, "dunit-host: poll: %s\n", std::strerror(errno));
      return 1;
    }
    // The unit first: a peer that has already gone frees the one slot
    // before a newcomer waiting in the same round is accepted or refused.
    if (fds.size() > 1 && fds[1].fd == unit_ && unit_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      ReadUnit();
    if (fds[0].revents & POLLIN) Accept();
    if (inputOpen && (fds[inputAt].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t n = ::read(inputFd, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        // Without input the host keeps listening and printing until stopped.
        inputOpen = false;
        // The last line may lack its newline. It is still carried out, and a final "quit" takes
        // effect through the loop condition.
        if (!input_.empty()) HandleLine(input_, &quit);
        input_.clear();
        continue;
      }
      input_.append(buf, static_cast<size_t>(n));
      // One read may bring several lines or half of one. Lines after "quit" are not carried out.
      for (size_t nl; !quit && (nl = input_.find('\n')) != std::string::npos;) {
        const std::string line = input_.substr(0, nl);
        input_.erase(0, nl + 1);
        HandleLine(line, &quit);
      }
      // Unless quit was reached, what remains is a line still without its newline; the limit keeps
      // it from growing without end.
      if (input_.size() > 65536) {
        std::fprintf(err_, "dunit-host: input line too long\n");
        input_.clear();
      }
    }
  }
  CloseUnit(nullptr);
  return 0;
}

}  // namespace dunit_host
