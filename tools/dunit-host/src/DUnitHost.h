// The host side of the data-unit link: listens on the socket, takes one unit at
// a time (of this user only), prints an event line per frame and sends the
// commands read from its input.
#ifndef DUNIT_HOST_DUNITHOST_H
#define DUNIT_HOST_DUNITHOST_H

#include <cstdio>
#include <string>

#include "dunit/DUnitFrameParser.h"

namespace dunit_host {

class DUnitHost {
 public:
  DUnitHost(std::string socketPath, std::string directory, bool full, std::FILE* out, std::FILE* err);
  ~DUnitHost();
  DUnitHost(const DUnitHost&) = delete;
  DUnitHost& operator=(const DUnitHost&) = delete;

  // Makes the user-only directory when one is named, binds and listens. False
  // with a message on err when the place is not safe or taken.
  bool Listen();
  // Runs until "quit", a signal or the end of input and of the unit; returns the
  // exit status.
  int Run(int inputFd);

 private:
  void Accept();
  void ReadUnit();
  void CloseUnit(const char* why);
  void HandleLine(const std::string& line, bool* quit);
  bool SendToUnit(const std::vector<uint8_t>& frame);
  void Print(const std::string& line);

  std::string path_;
  std::string directory_;
  bool full_;
  std::FILE* out_;
  std::FILE* err_;
  int listen_ = -1;
  int unit_ = -1;
  bool greeted_ = false;  // the unit said hello: "connected" was printed
  dunit::DUnitFrameParser parser_{dunit::DUnitFrameParser::Side::Host};
  std::string input_;
};

}  // namespace dunit_host

#endif
