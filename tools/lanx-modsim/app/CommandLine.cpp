/*
 * Turns the program's arguments into a start configuration and a list of control commands to run
 * once the simulator is up. One pass takes the arguments in pairs, a name and its value, checks
 * numbers against a range and writes results straight into the caller's options. Fault rules go
 * through the same parser as lines typed on standard input, so both accept the same commands. The
 * first bad argument ends the pass with a message for the caller to print.
 */
#include "CommandLine.h"

namespace modsim {

// The defaults named here are plain text: parseCommandLine sets none itself, and an option that is
// not given leaves its config field as it was. A changed default or range has to be changed here
// by hand too.
const char* usageText() {
  return "usage: lanx-modsim [options]\n"
         "Simulated Ethernet measurement module on 127.0.0.1: command channel at the base\n"
         "port P, ADC data at P + 1, DAC at P + 2. Ends on SIGINT, SIGTERM or \"quit\".\n"
         "  --port P              base port (0: pick three free ports; default 0)\n"
         "  --type N              device type reported (default 19)\n"
         "  --serial N            serial number (default 310042)\n"
         "  --greeting L          greeting length in bytes (default 16)\n"
         "  --adc-channels N      ADC channels 1..64 (default 2)\n"
         "  --model NAME          model name, up to 31 characters (default QM310)\n"
         "  --units N             unit count (default 2)\n"
         "  --signal KIND         sequence, sine, constant or scope (default sequence)\n"
         "  --scope TEXT          scope signal: waveforms in volts at the host's sample\n"
         "                        rate, e.g. \"ch1.freq=1000; ch2.wave=triangle\" (sets\n"
         "                        --signal scope)\n"
         "  --amplitude A         sine amplitude in codes (default 8000)\n"
         "  --period N            sine period in samples per channel (default 100)\n"
         "  --constant V          value of the constant signal (default 0)\n"
         "  --rate PPS            packets per second (0: as fast as possible; default 0)\n"
         "  --limit N             packets per stream start (0: unlimited)\n"
         "  --dac-rate BPS        DAC blocks consumed per second (0: as they come)\n"
         "  --reply-delay MS      hold every reply back (default 0)\n"
         "  --end-packet-delay MS end packet this long after the stop reply (default 10)\n"
         "  --fault RULE          a control command applied at start, e.g. gap=5@100,\n"
         "                        jump=300@1000, greeting=3000, type=7, silent, slow=500;\n"
         "                        may be repeated\n"
         "  --help                this text\n"
         "Control commands are also read line by line from standard input:\n";
}

// Values are stored as they are found, so after a false return options can hold those that came
// before the bad argument. A numeric option given twice keeps the last value.
bool parseCommandLine(const std::vector<std::string>& args, ProgramOptions* options,
                      std::string* error) {
  SimulatorConfig& c = options->config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& opt = args[i];
    if (opt == "--help" || opt == "-h") {
      // Help takes no value, so it is handled before the check for one. Parsing goes on, and a
      // later bad argument still makes the call fail.
      options->help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = opt.rfind("--", 0) == 0 ? opt + " needs a value" : "unknown argument " + opt;
      return false;
    }
    // Steps onto the value, so the loop's own increment lands on the next name. Leading dashes are
    // not tested, which lets "--constant -5" through.
    const std::string& value = args[++i];
    std::int64_t v = 0;
    // Parses value into v, or writes a message such as "--port: 70000 is not a number in
    // 0..65533". The bounds passed in also keep the narrowing casts below from losing bits.
    auto number = [&](std::int64_t low, std::int64_t high) {
      if (parseInteger(value, low, high, &v))
        return true;
      *error = opt + ": " + value + " is not a number in " + std::to_string(low) + ".." +
               std::to_string(high);
      return false;
    };
    if (opt == "--port") {
      // The data and DAC channels take the next two ports, so 65533 is the highest base that
      // leaves room: 65533 + 2 = 65535.
      if (!number(0, 65533))
        return false;
      c.basePort = static_cast<std::uint16_t>(v);
    } else if (opt == "--type") {
      if (!number(0, UINT32_MAX))
        return false;
      c.identity.deviceType = static_cast<std::uint32_t>(v);
    } else if (opt == "--serial") {
      if (!number(0, UINT32_MAX))
        return false;
      c.identity.serial = static_cast<std::uint32_t>(v);
    } else if (opt == "--greeting") {
      if (!number(0, 1 << 20))
        return false;
      c.greetingLength = static_cast<std::uint32_t>(v);
    } else if (opt == "--adc-channels") {
      if (!number(1, 64))
        return false;
      c.identity.adcChannels = static_cast<std::uint16_t>(v);
    } else if (opt == "--model") {
      if (value.size() > 31) {
        *error = "--model: at most 31 characters";
        return false;
      }
      c.identity.modelName = value;
    } else if (opt == "--units") {
      if (!number(0, 65535))
        return false;
      c.identity.unitCount = static_cast<std::uint16_t>(v);
    } else if (opt == "--signal") {
      if (value == "sequence")
        c.signal.kind = SignalKind::Sequence;
      else if (value == "sine")
        c.signal.kind = SignalKind::Sine;
      else if (value == "constant")
        c.signal.kind = SignalKind::Constant;
      else if (value == "scope")
        c.signal.kind = SignalKind::Scope;
      else {
        *error = "--signal: sequence, sine, constant or scope";
        return false;
      }
    } else if (opt == "--scope") {
      std::string why;
      if (!parseScopeSignal(value, c.signal.scope, why)) {
        *error = "--scope: " + why;
        return false;
      }
      // Of --signal and --scope, the one given last decides the kind.
      c.signal.kind = SignalKind::Scope;
    } else if (opt == "--amplitude") {
      if (!number(0, 32767))
        return false;
      c.signal.amplitude = static_cast<double>(v);
    } else if (opt == "--period") {
      if (!number(1, 100000000))
        return false;
      c.signal.periodSamples = static_cast<double>(v);
    } else if (opt == "--constant") {
      if (!number(-32768, 32767))
        return false;
      c.signal.constant = static_cast<std::int16_t>(v);
    } else if (opt == "--rate") {
      if (!number(0, 100000000))
        return false;
      c.packetsPerSecond = static_cast<std::uint32_t>(v);
    } else if (opt == "--limit") {
      if (!number(0, INT64_MAX))
        return false;
      // parseInteger works in signed 64 bits, so INT64_MAX is the largest limit that can be given.
      c.packetLimit = static_cast<std::uint64_t>(v);
    } else if (opt == "--dac-rate") {
      if (!number(0, 100000000))
        return false;
      c.dacBlocksPerSecond = static_cast<std::uint32_t>(v);
    } else if (opt == "--reply-delay") {
      if (!number(0, 600000))
        return false;
      c.replyDelayMs = static_cast<std::uint32_t>(v);
    } else if (opt == "--end-packet-delay") {
      if (!number(0, 600000))
        return false;
      c.endPacketDelayMs = static_cast<std::uint32_t>(v);
    } else if (opt == "--fault") {
      std::string why;
      auto fault = parseControl(value, &why);
      if (!fault) {
        *error = "--fault " + value + ": " + why;
        return false;
      }
      // Order is kept, since main applies the faults one after another.
      options->faults.push_back(*fault);
    } else {
      *error = "unknown option " + opt;
      return false;
    }
  }
  return true;
}

} // namespace modsim
