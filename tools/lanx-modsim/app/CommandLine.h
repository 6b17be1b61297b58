#pragma once
// Options of the lanx-modsim program.

#include <string>
#include <vector>

#include "ControlCommand.h"
#include "modsim/SimulatorConfig.h"

namespace modsim {

struct ProgramOptions {
  SimulatorConfig config;
  std::vector<ControlCommand> faults; // applied right after start
  bool help = false;
};

// Parses argv; on failure returns false with *error set.
bool parseCommandLine(const std::vector<std::string>& args, ProgramOptions* options,
                      std::string* error);

const char* usageText();

} // namespace modsim
