/*
 * Derives the names of the process-shared objects and checks that what stands behind them is
 * closed to other users. Make builds one scope string from the user id and the namespace, and the
 * paths and shared memory names all start from it, so processes of one user with the same
 * namespace and family meet at the same objects. EnsurePrivateDirectory vets the directory before
 * files are put in it; DescriptorIsPrivate vets a single object once it is open.
 */
#include "object_names.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lanx {
namespace {

// The text becomes part of file and shared memory names, so a slash or a dot must not get in.
bool ValidNameSpace(const char* ns) {
  if (ns == nullptr) return false;
  const size_t n = std::strlen(ns);
  if (n == 0 || n > 32) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = ns[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

ObjectNames ObjectNames::Make(const std::string& family, const char* nameSpace) {
  std::string scope = "lanx5716-" + std::to_string(static_cast<unsigned long>(getuid()));
  // A refused namespace is dropped silently: for user 1000, "lab" gives lanx5716-1000-lab, but
  // "a/b" gives the plain lanx5716-1000.
  if (ValidNameSpace(nameSpace)) scope += std::string("-") + nameSpace;
  ObjectNames n;
  n.directory = "/tmp/" + scope;
  n.mutexPath = n.directory + "/lanx_ipc_mutex." + family;
  n.eventInitLock = n.directory + "/lanx_ipc_event." + family + ".init";
  n.pipePath = n.directory + "/lanx_ipc_pipe." + family;
  n.usersPath = n.directory + "/lanx_ipc_users." + family;
  n.shmPrefix = "/" + scope + ".";
  n.eventShm = n.shmPrefix + "lanx_ipc_event." + family;
  n.family_ = family;
  return n;
}

std::string ObjectNames::AdcRing(unsigned device) const {
  return shmPrefix + "lanx_buffer_adc." + family_ + "." + std::to_string(device);
}

std::string ObjectNames::DacRing(unsigned device) const {
  return shmPrefix + "lanx_buffer_dac." + family_ + "." + std::to_string(device);
}

namespace {

// Every call fails while the directory is refused; the user hears why once
// per process, since there is no other channel for it.
void TellRefusedOnce(const std::string& path, const std::string& why) {
  // exchange returns the old value, so only the first refusal prints, even if a later one has
  // another path or reason.
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    std::fprintf(stderr, "lanx5716: %s %s; modules cannot be shared until it is removed\n",
                 path.c_str(), why.c_str());
}

}  // namespace

bool EnsurePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    TellRefusedOnce(path, std::string("cannot be created: ") + std::strerror(errno));
    return false;
  }
  struct stat st;
  // lstat does not follow a symbolic link, so a link fails the directory test below instead of
  // having its target judged.
  if (lstat(path.c_str(), &st) != 0) {
    TellRefusedOnce(path, std::string("cannot be read: ") + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    TellRefusedOnce(path, "is not a directory");
    return false;
  }
  if (st.st_uid != getuid()) {
    TellRefusedOnce(path, "belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
                              std::to_string(getuid()) + ")");
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    TellRefusedOnce(path, std::string("is open to other users (mode ") + mode + ")");
    return false;
  }
  return true;
}

bool DescriptorIsPrivate(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace lanx

namespace lanx {

int OpenSharedMemory(const std::string& name) {
  // A second slash would lead into a subdirectory of /dev/shm.
  if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos) return -1;
  const std::string path = "/dev/shm" + name;
  // The mode counts only at creation, so for an existing object the caller still needs
  // DescriptorIsPrivate.
  return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace lanx
