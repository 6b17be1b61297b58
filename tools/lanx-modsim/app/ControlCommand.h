#pragma once
// Control lines of the lanx-modsim program (from standard input, or --fault on
// the command line): "gap 5@100", "jump=300", "silent on", "drop data", ...

#include <cstdint>
#include <optional>
#include <string>

#include "modsim/ModuleSimulator.h"

namespace modsim {

struct ControlCommand {
  enum class Kind {
    Gap,
    Jump,
    Greeting,
    Type,
    Silent,
    Drop,
    RefuseConnections,
    Slow,
    Refuse,
    EndPacket,
    AuxCount,
    Inputs,
    Uart,
    Rate,
    Limit,
    DacRate,
    Signal,
    Stats,
    Quit,
    Help
  };
  Kind kind = Kind::Help;
  std::int64_t value = 0;
  std::uint64_t atPacket = 0;
  bool flag = false;
  unsigned channels = kAllChannels;
  SignalConfig signal;
  std::string text;
};

// Parses one line; on failure returns nothing and sets *error.
std::optional<ControlCommand> parseControl(const std::string& line, std::string* error);

struct ControlResult {
  bool ok = true;
  bool quit = false;
  std::string message; // one line for the operator, may be empty
};

ControlResult applyControl(ModuleSimulator& simulator, const ControlCommand& command);

const char* controlHelp();

// Strict number parsing shared with the command line (decimal or 0x hex).
bool parseInteger(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* out);

} // namespace modsim
