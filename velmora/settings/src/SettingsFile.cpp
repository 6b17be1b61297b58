/*
 * Moves the settings record between memory, a byte string and a file. The same Serialize call
 * serves both directions, and the way the archive was made decides which. Saving builds the
 * complete bytes first and hands them to ReplaceFile; loading reports the archive's error.
 */
#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/ReplaceFile.h"

namespace velmora {

std::string StoreSettings(CGlobalSaves& saves) {
  std::string bytes;
  CArchive ar = CArchive::Storing([&](const uint8_t* data, size_t size) {
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  });
  saves.Serialize(ar);
  // The archive buffers its output, so the last part reaches bytes only here.
  ar.Flush();
  return bytes;
}

bool LoadSettingsBytes(const std::string& bytes, CGlobalSaves& saves, std::string* error) {
  CArchive ar = CArchive::LoadingFrom(bytes);
  saves.Serialize(ar);
  if (!ar.Ok() && error)
    *error = ar.Error();
  return ar.Ok();
}

bool ReadSettingsFile(const std::string& path, CGlobalSaves& saves, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error)
      *error = std::strerror(errno);
    return false;
  }
  CArchive ar = CArchive::Loading([fd](uint8_t* data, size_t size) -> long long {
    for (;;) {
      const ssize_t n = ::read(fd, data, size);
      if (n < 0 && errno == EINTR)
        continue;
      return n;
    }
  });
  saves.Serialize(ar);
  ::close(fd);
  if (!ar.Ok() && error)
    *error = ar.Error();
  return ar.Ok();
}

bool WriteSettingsFile(const std::string& path, CGlobalSaves& saves, std::string* reason) {
  const size_t slash = path.rfind('/');
  // The slash > 0 test leaves out a file directly under the root, whose folder part would be
  // empty.
  if (slash != std::string::npos && slash > 0)
    MakeFolders(path.substr(0, slash));
  return ReplaceFile(path, StoreSettings(saves), reason);
}

} // namespace velmora
