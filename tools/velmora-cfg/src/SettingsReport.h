// What velmora-cfg prints about a settings file: every field by section and
// name (colours as #RRGGBB, strings as text), then whether the program would
// accept the file and what it would correct.
#ifndef VELMORA_CFG_SETTINGSREPORT_H
#define VELMORA_CFG_SETTINGSREPORT_H

#include <string>

#include "settings/CGlobalSaves.h"

namespace velmora {

// #RRGGBB of a colour 0x00BBGGRR.
std::string ColourText(uint32_t colour);

// The fields of saves, one "name = value" a line under a header per section.
std::string DescribeFields(const CGlobalSaves& saves);

// The whole report for the file at path; ok is whether the program would
// accept it.
std::string ReportSettingsFile(const std::string& path, bool& ok);

} // namespace velmora

#endif
