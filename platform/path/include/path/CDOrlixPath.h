// The path service of the main window (its hidden control 1267): the folder
// configured for a name and a new file name for a recording.
//
// "DirConfig" is $VELMORA_DIR_CONFIG when set, else the user's configuration
// folder ($XDG_CONFIG_HOME/Tessarin/, else ~/.config/Tessarin/). "DirResult"
// is $VELMORA_DIR_RESULT when set, else empty, so that the program's own
// fallback applies. Any other name is empty. Folders end with '/'. The
// environment is read on every call, as the service is asked only at start-up
// and before each recording.
#ifndef PATH_CDORLIXPATH_H
#define PATH_CDORLIXPATH_H

#include <string>

namespace path {

// Dispatch numbers of the service's two methods.
constexpr int kDispIdDirectory = 3;
constexpr int kDispIdProposeFileName = 5;

class CDOrlixPath {
 public:
  // Method 3: the folder for name, with a trailing '/'; empty when none.
  std::string GetDirectory(const std::string& name) const;

  // Method 5: a file name (without folder) not yet used in folder: prefix, a
  // number one above the highest that prefix + number + extension already
  // has there (three digits at least: 001, 002, ...) and extension. A folder
  // that cannot be read counts as empty.
  std::string ProposeFileName(const std::string& folder, const std::string& prefix,
                              const std::string& extension) const;
};

// The configuration folder of the user ($XDG_CONFIG_HOME/Tessarin/ when that is
// an absolute path, else $HOME/.config/Tessarin/); empty when no home is known.
std::string UserConfigDirectory();

// text with exactly one '/' at its end; empty stays empty.
std::string WithTrailingSlash(std::string text);

} // namespace path

#endif
