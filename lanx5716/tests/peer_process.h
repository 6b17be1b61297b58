// Runs lanx_test_peer as a separate process and talks to it line by line,
// with a bounded wait on every read.
#pragma once

#include <string>
#include <sys/types.h>

namespace lanx {
namespace testing {

// A namespace unique to this test process (and a tag), for LANX5716_NAMESPACE;
// its named objects are removed when the test process ends.
std::string UniqueNamespace(const std::string& tag);
void RemoveNamespaceObjects(const std::string& ns);
// A UniqueNamespace set as LANX5716_NAMESPACE: a test program's own, taken
// by a global's initialiser so it is in place before the library starts.
std::string UseUniqueNamespace(const std::string& tag);

// A loopback TCP port on which nothing listens.
int ClosedLoopbackPort();

class PeerProcess {
 public:
  // link: "instant" or "tcp".
  PeerProcess(const std::string& nameSpace, const std::string& link);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  // Sends a command and returns what follows "= " ("" on time-out).
  std::string Call(const std::string& command, int timeoutMs = 20000);
  // Waits for "& <id> <result>" and returns the result ("" on time-out).
  std::string AwaitAsync(const std::string& id, int timeoutMs);
  void Kill();  // SIGKILL and reap
  // Asks the peer to end; true if it ended by itself within the time.
  // Otherwise it is killed.
  bool Quit(int timeoutMs);

 private:
  std::string ReadLine(int timeoutMs);
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
  std::string asyncLines_;
};

}  // namespace testing
}  // namespace lanx
