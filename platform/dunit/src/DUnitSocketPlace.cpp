/*
 * Chooses where the socket lives, makes sure its directory belongs to this user alone, and asks
 * the kernel which user is at the other end of a connection. An explicit path leaves the directory
 * empty; otherwise the path is built inside the chosen directory.
 */
#include "dunit/DUnitSocketPlace.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dunit {

SocketPlace DefaultSocketPlace() {
  SocketPlace place;
  if (const char* explicitPath = std::getenv("VELMORA_DUNIT_SOCKET"); explicitPath && *explicitPath) {
    place.path = explicitPath;
    return place;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime)
    place.directory = std::string(runtime) + "/velmora";
  else
    place.directory = "/tmp/velmora-" + std::to_string(::getuid());
  place.path = place.directory + "/dunit.sock";
  return place;
}

bool SecureSocketDirectory(const std::string& directory, bool create, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = directory + ": " + why;
    return false;
  };
  struct stat st {};
  // lstat looks at the path itself, so a link is seen as a link and not as its target.
  if (::lstat(directory.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) return fail(std::strerror(errno));
    // EEXIST is accepted because another process may create the directory first; the second lstat
    // then judges whatever is there.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
    if (::lstat(directory.c_str(), &st) != 0) return fail(std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return fail("is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return fail("is not a directory");
  if (st.st_uid != ::getuid()) return fail("belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  // Mode 0755 has 055 left under the mask and is narrowed; 0700 leaves 0 and is not touched.
  if ((st.st_mode & 077) != 0 && ::chmod(directory.c_str(), 0700) != 0)
    return fail(std::string("cannot be made private: ") + std::strerror(errno));
  return true;
}

bool PeerUserId(int fd, unsigned* uid) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  *uid = cred.uid;
  return true;
}

}  // namespace dunit
