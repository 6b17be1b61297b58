/*
 * Builds the default recording strings from a result folder, and picks that folder from the
 * configured directory or the user's home.
 */
#include "settings/CWriteSignalSaves.h"

#include <cstdlib>

#include "path/CDOrlixPath.h"

namespace velmora {

CWriteSignalSaves DefaultWriteSignalSaves(const std::string& resultFolder) {
  CWriteSignalSaves s;
  s.prefix = kRecordPrefix;
  s.folder = path::WithTrailingSlash(resultFolder);
  s.lastFilePath = s.folder + kRecordFirstFileName;
  return s;
}

std::string DefaultResultFolder(const path::CDOrlixPath& pathService) {
  const std::string set = pathService.GetDirectory("DirResult");
  if (!set.empty())
    return set;
  // An unset HOME (null) and an empty one both give "./tavrix/result".
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/tavrix/result";
}

} // namespace velmora
