#include "namespace_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace lanx {
namespace {

// A users file removed by the last process out while we waited for its lock
// is no longer the one others find: lock the new one instead.
bool StillNamed(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr int kJoinAttempts = 20;

}  // namespace

NamespaceUsers::~NamespaceUsers() {
  if (fd_ >= 0) close(fd_);
}

bool NamespaceUsers::Join(const ObjectNames& names) {
  if (fd_ >= 0) return true;
  names_ = names;
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    if (!EnsurePrivateDirectory(names.directory)) return false;
    const int fd = open(names.usersPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;  // the directory went away meanwhile
    if (!DescriptorIsPrivate(fd)) {
      close(fd);
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, names.usersPath)) {
      // Nobody else is here: whatever is left is a dead process's.
      RemoveNamedObjects(names, false);
    }
    if (flock(fd, LOCK_SH) == 0 && StillNamed(fd, names.usersPath)) {
      fd_ = fd;
      return true;
    }
    close(fd);
  }
  return false;
}

void NamespaceUsers::Leave() {
  if (fd_ < 0) return;
  // Converting to exclusive may drop the shared lock first; we are leaving
  // anyway.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd_, names_.usersPath)) {
    RemoveNamedObjects(names_, true);
  }
  close(fd_);
  fd_ = -1;
}

void RemoveNamedObjects(const ObjectNames& names, bool usersFileAndDirectory) {
  const std::string prefix = names.shmPrefix.substr(1);  // without the leading '/'
  if (DIR* d = opendir("/dev/shm")) {
    while (dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) {
        shm_unlink(("/" + std::string(e->d_name)).c_str());
      }
    }
    closedir(d);
  }
  for (const std::string* path : {&names.mutexPath, &names.eventInitLock, &names.pipePath}) unlink(path->c_str());
  if (usersFileAndDirectory) {
    unlink(names.usersPath.c_str());
    rmdir(names.directory.c_str());  // only if nothing else is in it
  }
}

}  // namespace lanx
