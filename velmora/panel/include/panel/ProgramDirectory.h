// The folder of the running program file (from /proc/self/exe), with a trailing
// '/'; "./" when it cannot be read.
#ifndef PANEL_PROGRAMDIRECTORY_H
#define PANEL_PROGRAMDIRECTORY_H

#include <string>

namespace velmora {

std::string ProgramDirectory();

} // namespace velmora

#endif
