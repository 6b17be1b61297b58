// velmora-cfg show FILE      every field of a settings file, and what the
//                            program would make of it
// velmora-cfg defaults FILE  writes a settings file with every default
#include <cstdio>
#include <cstring>
#include <string>

#include "SettingsReport.h"
#include "path/CDOrlixPath.h"
#include "settings/SettingsFile.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: velmora-cfg show FILE\n       velmora-cfg defaults FILE\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return Usage();
  const std::string command = argv[1], path = argv[2];
  if (command == "show") {
    bool ok = false;
    std::fputs(velmora::ReportSettingsFile(path, ok).c_str(), stdout);
    return ok ? 0 : 1;
  }
  if (command == "defaults") {
    velmora::CGlobalSaves saves = velmora::DefaultGlobalSaves(velmora::DefaultResultFolder(path::CDOrlixPath()));
    std::string reason;
    if (!velmora::WriteSettingsFile(path, saves, &reason)) {
      std::fprintf(stderr, "velmora-cfg: cannot write %s: %s\n", path.c_str(), reason.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
