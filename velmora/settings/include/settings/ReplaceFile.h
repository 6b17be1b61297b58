// Writes a whole file so that readers see either the old content or the new,
// never a part: the bytes go to a new file in the same folder, are flushed to
// the disk and then renamed over the target. On failure the temporary file is
// removed, the target is untouched, and reason says why. A link is followed
// (the file it points at is replaced, the link stays), a replaced file keeps
// its permissions, and a name that stands for no regular file (a pipe, a
// device) is refused.
#ifndef SETTINGS_REPLACEFILE_H
#define SETTINGS_REPLACEFILE_H

#include <string>

namespace velmora {

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* reason);

// Creates folder and its missing parents (mode 0777 less the umask); true when
// it exists as a folder afterwards.
bool MakeFolders(const std::string& folder);

bool IsFolder(const std::string& path);

} // namespace velmora

#endif
