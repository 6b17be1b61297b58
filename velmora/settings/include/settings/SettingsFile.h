// Reading and writing "Velmora.cfg" through the archive. A file is read whole
// or not at all; it is written to a temporary file in the same folder, flushed
// to the disk and renamed over the old one, so a failed or interrupted write
// leaves the previous settings in place.
#ifndef SETTINGS_SETTINGSFILE_H
#define SETTINGS_SETTINGSFILE_H

#include <string>

#include "settings/CGlobalSaves.h"

namespace velmora {

// The file's bytes for saves.
std::string StoreSettings(CGlobalSaves& saves);
// Reads saves from bytes; false with error set when they end early.
bool LoadSettingsBytes(const std::string& bytes, CGlobalSaves& saves, std::string* error);

// Reads the file at path; false with error set when it cannot be opened or read
// or ends early (saves then holds what was read up to there).
bool ReadSettingsFile(const std::string& path, CGlobalSaves& saves, std::string* error);
// Writes the file at path (its folder made when missing); false with reason set
// when it could not be written, the previous file then untouched.
bool WriteSettingsFile(const std::string& path, CGlobalSaves& saves, std::string* reason);

} // namespace velmora

#endif
