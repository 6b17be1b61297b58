// A host for tests of the server control and of the program in remote mode:
// a listening Unix socket in a private temporary directory, read and written
// frame by frame with bounded waits.
#ifndef DUNIT_TESTING_TESTHOST_H
#define DUNIT_TESTING_TESTHOST_H

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunit/DUnitFrameParser.h"

namespace dunit_testing {

class TestDir {
 public:
  TestDir() {
    char name[] = "/tmp/dunit-test-XXXXXX";
    path_ = ::mkdtemp(name) ? name : "";
  }
  ~TestDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class TestHost {
 public:
  explicit TestHost(const std::string& path) : path_(path) {
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ::unlink(path.c_str());
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 4) != 0) {
      ::close(listen_);
      listen_ = -1;
    }
  }
  ~TestHost() {
    CloseUnit();
    if (listen_ >= 0) ::close(listen_);
    ::unlink(path_.c_str());
  }
  bool Listening() const { return listen_ >= 0; }

  bool Accept(int timeoutMs = 2000) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return false;
    unit_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    parser_ = dunit::DUnitFrameParser(dunit::DUnitFrameParser::Side::Host);
    return unit_ >= 0;
  }
  void CloseUnit() {
    if (unit_ >= 0) ::close(unit_);
    unit_ = -1;
  }
  bool Write(const std::vector<uint8_t>& bytes) {
    return unit_ >= 0 && ::send(unit_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // The next frame from the unit; false on a time-out, the end of the link or
  // a malformed frame.
  bool Read(dunit::Frame* frame, int timeoutMs = 2000) {
    for (int rounds = 0; rounds < 10000; ++rounds) {
      const auto s = parser_.Next(*frame);
      if (s == dunit::DUnitFrameParser::Status::Ready) return true;
      if (s == dunit::DUnitFrameParser::Status::Malformed) return false;
      pollfd p{unit_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) != 1) return false;
      uint8_t chunk[65536];
      const ssize_t n = ::recv(unit_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      parser_.Feed(chunk, static_cast<size_t>(n));
    }
    return false;
  }
  // Whether the unit closed its end within the time.
  bool SeesClose(int timeoutMs = 2000) {
    for (int rounds = 0; rounds < 10000; ++rounds) {
      pollfd p{unit_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) != 1) return false;
      uint8_t chunk[4096];
      const ssize_t n = ::recv(unit_, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
    }
    return false;
  }
  int UnitFd() const { return unit_; }

 private:
  std::string path_;
  int listen_ = -1;
  int unit_ = -1;
  dunit::DUnitFrameParser parser_{dunit::DUnitFrameParser::Side::Host};
};

}  // namespace dunit_testing

#endif
