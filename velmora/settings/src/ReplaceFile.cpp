#include "settings/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The file path stands for: links followed (a relative one from its own
// folder), so a link kept in place of the file goes on pointing at it.
std::string FileBehind(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return at;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n <= 0)
      return at;
    link.resize(static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    at = link.front() == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
  }
  return at;
}

} // namespace

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty())
    return false;
  std::string partial;
  size_t pos = 0;
  while (pos <= folder.size()) {
    const size_t slash = folder.find('/', pos);
    const size_t end = slash == std::string::npos ? folder.size() : slash;
    partial = folder.substr(0, end);
    if (!partial.empty() && !IsFolder(partial) && ::mkdir(partial.c_str(), 0777) != 0 &&
        errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      break;
    pos = slash + 1;
  }
  return IsFolder(folder);
}

bool ReplaceFile(const std::string& named, const std::string& bytes, std::string* reason) {
  static std::atomic<unsigned> counter{0};
  const std::string path = FileBehind(named);
  // What is there already stays what it was: a pipe or a device is not
  // renamed over, and a file keeps its permissions.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    if (reason)
      *reason = S_ISDIR(existing.st_mode) ? Reason(EISDIR) : "not a regular file";
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    if (reason)
      *reason = Reason(EISDIR);
    return false;
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Short enough for any file system's name limit whatever the target's length.
    temp = folder + "." + name.substr(0, 160) + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      break;
  }
  if (fd < 0) {
    if (reason)
      *reason = Reason(errno);
    return false;
  }
  bool ok = (!exists || ::fchmod(fd, existing.st_mode & 0777) == 0) && WriteAll(fd, bytes) &&
            ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) {
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  } else {
    ::unlink(temp.c_str());
    if (reason)
      *reason = Reason(error);
  }
  return ok;
}

} // namespace velmora
