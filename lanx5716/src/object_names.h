// Names of the process-shared objects on this platform. The forms keep the
// given names and their %s suffix: "Global\" becomes a directory (or a shared
// memory prefix) private to the user, optionally narrowed by a namespace.
#pragma once

#include <string>

namespace lanx {

struct ObjectNames {
  std::string directory;     // /tmp/lanx5716-<uid>[-<ns>], mode 0700
  std::string mutexPath;     // <dir>/lanx_ipc_mutex.<family>
  std::string eventShm;      // /lanx5716-<uid>[-<ns>].lanx_ipc_event.<family>
  std::string eventInitLock; // <dir>/lanx_ipc_event.<family>.init
  std::string pipePath;      // <dir>/lanx_ipc_pipe.<family>
  std::string usersPath;     // <dir>/lanx_ipc_users.<family>
  std::string shmPrefix;     // /lanx5716-<uid>[-<ns>].

  std::string AdcRing(unsigned device) const;
  std::string DacRing(unsigned device) const;

  // From the family code and LANX5716_NAMESPACE (ignored unless it is 1..32
  // characters of [A-Za-z0-9_-]).
  static ObjectNames Make(const std::string& family, const char* nameSpace);

 private:
  std::string family_;
};

// Creates the directory with mode 0700 if needed; true only if it is a real
// directory owned by this user and closed to everyone else.
bool EnsurePrivateDirectory(const std::string& path);

// True if the open descriptor belongs to this user and has no group/other bits.
bool DescriptorIsPrivate(int fd);

// shm_open(name, O_RDWR | O_CREAT | O_NOFOLLOW, 0600), done as the open() of
// /dev/shm that it is on Linux, so ThreadSanitizer sees the descriptor being
// made (it does not see inside shm_open and takes a reused number for a race).
int OpenSharedMemory(const std::string& name);

}  // namespace lanx
