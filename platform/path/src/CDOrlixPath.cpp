/*
 * Resolves folder names from environment variables and numbers the next recording by scanning a
 * folder. Folder lookups go through Environment, which makes an unset variable and an empty one
 * look alike, and then WithTrailingSlash, so callers can append a file name directly.
 * ProposeFileName works apart from them, passing directory entries to NumberIn and keeping the
 * maximum. Nothing is cached, and no file is created or reserved.
 */
#include "path/CDOrlixPath.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace path {

namespace {

std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDirectory() {
  std::string home = Environment("HOME");
  if (!home.empty())
    return home;
  if (const passwd* pw = ::getpwuid(::getuid()))
    if (pw->pw_dir && *pw->pw_dir)
      return pw->pw_dir;
  return {};
}

// The number in name when it is prefix + digits + extension, else -1.
long long NumberIn(const std::string& name, const std::string& prefix,
                   const std::string& extension) {
  // At least one digit must remain, and prefix and extension must not overlap: "osc_signal_.dtu"
  // has 15 characters, 11 + 4, and is refused.
  if (name.size() <= prefix.size() + extension.size())
    return -1;
  if (name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return -1;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  // Eighteen digits stay below 10^18, so neither n nor the later highest + 1 can overflow a long
  // long.
  if (digits.size() > 18)
    return -1;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

} // namespace

std::string WithTrailingSlash(std::string text) {
  if (text.empty())
    return text;
  // Stopping at one character keeps the root: "//" becomes "/", while "/srv/cfg//" becomes
  // "/srv/cfg" and regains one slash below.
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  if (text != "/")
    text.push_back('/');
  return text;
}

std::string UserConfigDirectory() {
  const std::string xdg = Environment("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/')
    return WithTrailingSlash(xdg) + "Tessarin/";
  const std::string home = HomeDirectory();
  if (home.empty())
    return {};
  return WithTrailingSlash(home) + ".config/Tessarin/";
}

std::string CDOrlixPath::GetDirectory(const std::string& name) const {
  if (name == "DirConfig") {
    const std::string set = Environment("VELMORA_DIR_CONFIG");
    return set.empty() ? UserConfigDirectory() : WithTrailingSlash(set);
  }
  if (name == "DirResult")
    return WithTrailingSlash(Environment("VELMORA_DIR_RESULT"));
  return {};
}

std::string CDOrlixPath::ProposeFileName(const std::string& folder, const std::string& prefix,
                                         const std::string& extension) const {
  long long highest = 0;
  const std::string dir = folder.empty() ? std::string(".") : folder;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (d) {
    while (const dirent* e = ::readdir(d.get())) {
      const long long n = NumberIn(e->d_name, prefix, extension);
      if (n > highest)
        highest = n;
    }
  }
  char number[32];
  // The width pads but does not truncate: 7 gives 008, 999 gives 1000.
  std::snprintf(number, sizeof number, "%03lld", highest + 1);
  return prefix + number + extension;
}

} // namespace path
