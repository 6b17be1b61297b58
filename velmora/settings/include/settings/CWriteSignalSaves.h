// The three recording strings the main window keeps for the whole run and the
// settings file stores: the file name prefix, the last file written and its
// folder.
#ifndef SETTINGS_CWRITESIGNALSAVES_H
#define SETTINGS_CWRITESIGNALSAVES_H

#include <string>

namespace path {
class CDOrlixPath;
}

namespace velmora {

inline constexpr const char* kRecordPrefix = "osc_signal_";
inline constexpr const char* kRecordExtension = ".dtu";
// The last file's name before anything was recorded.
inline constexpr const char* kRecordFirstFileName = "osc_signal.dtu";

class CWriteSignalSaves {
 public:
  virtual ~CWriteSignalSaves() = default;

  std::string prefix = kRecordPrefix;
  std::string lastFilePath; // full path of the last recording
  std::string folder;       // its folder, with a trailing '/'

  bool operator==(const CWriteSignalSaves& o) const {
    return prefix == o.prefix && lastFilePath == o.lastFilePath && folder == o.folder;
  }
};

// The strings of a first run: resultFolder (with or without its trailing '/')
// as the folder and "osc_signal.dtu" in it as the last file.
CWriteSignalSaves DefaultWriteSignalSaves(const std::string& resultFolder);

// The result folder of a run: the path service's "DirResult", else
// $HOME/tavrix/result (./tavrix/result without a home).
std::string DefaultResultFolder(const path::CDOrlixPath& pathService);

} // namespace velmora

#endif
