/*
 * Finds the directory of the running executable through /proc/self/exe, with a trailing slash, or
 * "./" if the link cannot be read.
 */
#include "panel/ProgramDirectory.h"

#include <unistd.h>

namespace velmora {

std::string ProgramDirectory() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0)
    return "./";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

} // namespace velmora
