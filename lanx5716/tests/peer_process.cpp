#include "peer_process.h"

#include "driver.h"
#include "namespace_users.h"
#include "object_names.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <vector>

extern char** environ;

#ifndef LANX_TEST_PEER_PATH
#error "LANX_TEST_PEER_PATH must name the helper program"
#endif

namespace lanx {
namespace testing {

namespace {

// Named objects outlive their processes on this platform (shared memory stays
// until unlinked), so every namespace a test made is removed when it ends.
class NamespaceCleaner {
 public:
  ~NamespaceCleaner() {
    // This process's own driver goes first, so no loop thread of it is
    // still at work on the objects (or on descriptors) while they go away.
    Driver::Get().Shutdown();
    for (const std::string& ns : spaces) RemoveNamespaceObjects(ns);
  }
  std::vector<std::string> spaces;
};

NamespaceCleaner& Cleaner() {
  static NamespaceCleaner cleaner;
  return cleaner;
}

}  // namespace

std::string UniqueNamespace(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::string ns = "t" + std::to_string(getpid()) + "-" + tag + std::to_string(counter++);
  Cleaner().spaces.push_back(ns);
  return ns;
}

std::string UseUniqueNamespace(const std::string& tag) {
  std::string ns = UniqueNamespace(tag);
  setenv("LANX5716_NAMESPACE", ns.c_str(), 1);
  return ns;
}

void RemoveNamespaceObjects(const std::string& ns) {
  const ObjectNames names = ObjectNames::Make("5716", ns.c_str());
  // Whatever a test left in the directory goes as well as the driver's own files.
  if (DIR* d = opendir(names.directory.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') unlink((names.directory + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  RemoveNamedObjects(names, true);
}

int ClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);  // nothing listens there now
  return ntohs(sa.sin_port);
}

PeerProcess::PeerProcess(const std::string& nameSpace, const std::string& link) {
  // A peer that died makes a write to its input fail with EPIPE rather than
  // end the test process.
  static const bool ignorePipe = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignorePipe;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  // Everything the child needs is prepared before fork: between fork and
  // exec only async-signal-safe calls are made (other threads may hold locks).
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LANX5716_NAMESPACE=", 19) != 0 && std::strncmp(*e, "LANX_TEST_LINK=", 15) != 0) {
      env.emplace_back(*e);
    }
  }
  env.push_back("LANX5716_NAMESPACE=" + nameSpace);
  env.push_back("LANX_TEST_LINK=" + link);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  char path[] = LANX_TEST_PEER_PATH;
  char* argv[] = {path, nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execve(path, argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return;
  }
  pid_ = pid;
  toChild_ = in[1];
  fromChild_ = out[0];
}

PeerProcess::~PeerProcess() {
  // Bounded: a peer that does not end within 5 s is killed.
  if (pid_ > 0) Quit(5000);
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
}

bool PeerProcess::Quit(int timeoutMs) {
  if (pid_ <= 0) return false;
  const char quit[] = "quit\n";
  if (write(toChild_, quit, sizeof quit - 1) < 0) {
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    usleep(2000);
  } while (std::chrono::steady_clock::now() < deadline);
  Kill();
  return false;
}

void PeerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string PeerProcess::ReadLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return "";
    pollfd p{fromChild_, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    char buf[512];
    const ssize_t got = read(fromChild_, buf, sizeof buf);
    if (got <= 0) return "";
    pending_.append(buf, static_cast<size_t>(got));
  }
}

std::string PeerProcess::Call(const std::string& command, int timeoutMs) {
  if (pid_ <= 0) return "";
  const std::string line = command + "\n";
  if (write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return "";
    const std::string got = ReadLine(static_cast<int>(left));
    if (got.empty()) return "";
    if (got.rfind("= ", 0) == 0) return got.substr(2);
    if (got.rfind("& ", 0) == 0) asyncLines_ += got + "\n";
  }
}

std::string PeerProcess::AwaitAsync(const std::string& id, int timeoutMs) {
  const std::string prefix = "& " + id + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t pos = asyncLines_.find(prefix);
    if (pos != std::string::npos) {
      const size_t end = asyncLines_.find('\n', pos);
      std::string result = asyncLines_.substr(pos + prefix.size(), end - pos - prefix.size());
      asyncLines_.erase(pos, end - pos + 1);
      return result;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return "";
    const std::string got = ReadLine(static_cast<int>(left));
    if (got.empty()) return "";
    if (got.rfind("& ", 0) == 0) asyncLines_ += got + "\n";
  }
}

}  // namespace testing
}  // namespace lanx
