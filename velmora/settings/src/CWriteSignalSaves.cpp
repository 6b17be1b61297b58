#include "settings/CWriteSignalSaves.h"

#include "path/CDOrlixPath.h"

namespace velmora {

CWriteSignalSaves DefaultWriteSignalSaves(const std::string& resultFolder) {
  CWriteSignalSaves s;
  s.prefix = kRecordPrefix;
  s.folder = path::WithTrailingSlash(resultFolder);
  s.lastFilePath = s.folder + kRecordFirstFileName;
  return s;
}

} // namespace velmora
