/*
 * Parses text commands into ControlCommand values and carries them out on a running simulator.
 * parseControl splits a line into words, picks the kind from the first one and checks the
 * arguments, without touching the simulator; applyControl then makes the one matching simulator
 * call and turns its status into a message. Because the two steps are separate, the command line
 * can check fault rules before a simulator exists and apply them after it has started. Range
 * checks belong to the parsing step, and the narrowing casts in the second step rely on them.
 */
#include "ControlCommand.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace modsim {

namespace {

// Treats '=' as a blank, so "gap=5@100" and "gap 5@100" both give "gap" and "5@100". Runs of
// separators yield no empty words, and a blank line gives an empty list.
std::vector<std::string> tokens(const std::string& line) {
  std::string spaced = line;
  for (char& c : spaced) {
    if (c == '=' || c == '\t' || c == '\r' || c == '\n')
      c = ' ';
  }
  std::vector<std::string> out;
  std::istringstream in(spaced);
  for (std::string t; in >> t;)
    out.push_back(t);
  return out;
}

// Leaves *out alone when the word is not known, so a caller's preset survives a failed parse. The
// match is case-sensitive.
bool parseOnOff(const std::string& text, bool* out) {
  if (text == "on" || text == "1" || text == "yes") {
    *out = true;
    return true;
  }
  if (text == "off" || text == "0" || text == "no") {
    *out = false;
    return true;
  }
  return false;
}

// Gives a bit mask, not an index, so that "all" and a single channel fit the same field.
bool parseChannels(const std::string& text, unsigned* out) {
  if (text == "all")
    *out = kAllChannels;
  else if (text == "command")
    *out = channelBit(Channel::Command);
  else if (text == "data")
    *out = channelBit(Channel::Data);
  else if (text == "dac")
    *out = channelBit(Channel::Dac);
  else
    return false;
  return true;
}

// "K" or "K@N".
bool parseAmountAt(const std::string& text, std::int64_t low, std::int64_t high,
                   std::int64_t* amount, std::uint64_t* at) {
  // Without '@' the position stays 0 and the npos passed to substr below takes the whole text as
  // the amount. "5@100" gives amount 5 and position 100; "5@" fails because the part after '@' is
  // empty.
  const auto sep = text.find('@');
  std::int64_t position = 0;
  if (sep != std::string::npos && !parseInteger(text.substr(sep + 1), 0, INT64_MAX, &position))
    return false;
  *at = static_cast<std::uint64_t>(position);
  // The position is already stored by now, so a bad amount leaves *at changed. parseControl drops
  // the whole command in that case.
  return parseInteger(text.substr(0, sep), low, high, amount);
}

// Puts all counters on one line of key=value pairs, so that one stats command gives one line of
// output. The two per-channel counters appear as three numbers joined by commas.
std::string describe(const SimulatorStats& s) {
  std::ostringstream out;
  out << "accepted=" << s.accepted[0] << ',' << s.accepted[1] << ',' << s.accepted[2]
      << " connected=" << s.connected[0] << ',' << s.connected[1] << ',' << s.connected[2]
      << " commands=" << s.commandsReceived << " replies=" << s.repliesSent
      << " withheld=" << s.repliesWithheld << " adc=" << (s.adcRunning ? "running" : "stopped")
      << " dac=" << (s.dacRunning ? "running" : "stopped") << " words=" << s.wordsPerPacket
      << " stream_packets=" << s.streamPackets << " packets_sent=" << s.packetsSent
      << " last_counter=" << s.lastCounter << " end_packets=" << s.endPacketsSent
      << " dac_blocks=" << s.dacBlocksReceived << " uart_bytes=" << s.uartBytesWritten;
  return out.str();
}

} // namespace

// Succeeds when the whole text is one number within low..high, both ends included; on failure *out
// keeps its old value.
bool parseInteger(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* out) {
  if (text.empty())
    return false;
  // strtoll reports overflow through errno but does not reset it on success, so a value left by an
  // earlier call would look like a failure.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "0x10" is 16, and a leading zero means octal, so "010"
  // is 8.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // The test on *end refuses trailing text, so "12ms" fails instead of passing as 12.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high)
    return false;
  *out = v;
  return true;
}

const char* controlHelp() {
  return "gap K[@N]            lose K packets (before stream packet N)\n"
         "jump D[@N]           add D to this and every later packet counter\n"
         "greeting L [CHANNEL] greeting length for new connections (3000: too long)\n"
         "type N               device type in the replies (19 is right)\n"
         "silent on|off        no replies and no greetings\n"
         "drop [CHANNEL]       close the connections now\n"
         "refuse-connections on|off  close new connections at once\n"
         "slow MS              hold every reply back MS milliseconds\n"
         "refuse N             answer the next N commands with status 1\n"
         "end-packet on|off    send the all-zero packet after an ADC stop\n"
         "aux-count N          the next auxiliary reply reports count N\n"
         "inputs N             digital inputs\n"
         "uart TEXT            bytes that arrive on the UART\n"
         "rate PPS             packets per second (0: as fast as possible)\n"
         "limit N              packets per stream start (0: unlimited)\n"
         "dac-rate N           DAC blocks consumed per second (0: as they come)\n"
         "signal sequence|sine|constant [VALUE]\n"
         "scope TEXT           waveforms in volts at the host's sample rate, e.g.\n"
         "                     ch1.wave=sine; ch1.freq=1000; ch1.amp=1; ch2.noise=0.01\n"
         "stats | help | quit\n"
         "CHANNEL is command, data, dac or all.\n";
}

// Words beyond those a command uses are ignored. A new command needs a branch here, a Kind, a case
// in applyControl and a line in controlHelp.
std::optional<ControlCommand> parseControl(const std::string& line, std::string* error) {
  const std::vector<std::string> t = tokens(line);
  ControlCommand c;
  auto fail = [&](const std::string& why) -> std::optional<ControlCommand> {
    *error = why;
    return std::nullopt;
  };
  if (t.empty())
    return fail("empty command");
  const std::string& name = t[0];
  // A missing argument becomes an empty string. parseInteger refuses that, so commands that must
  // have a number need no separate test for its presence.
  const std::string arg = t.size() > 1 ? t[1] : std::string();
  const std::string arg2 = t.size() > 2 ? t[2] : std::string();
  std::int64_t v = 0;

  if (name == "gap") {
    c.kind = ControlCommand::Kind::Gap;
    if (!parseAmountAt(arg, 1, UINT32_MAX, &c.value, &c.atPacket))
      return fail("gap needs K[@N], K >= 1");
  } else if (name == "jump") {
    c.kind = ControlCommand::Kind::Jump;
    if (!parseAmountAt(arg, INT32_MIN, INT32_MAX, &c.value, &c.atPacket))
      return fail("jump needs D[@N]");
  } else if (name == "greeting") {
    c.kind = ControlCommand::Kind::Greeting;
    if (!parseInteger(arg, 0, 1 << 20, &c.value))
      return fail("greeting needs a length 0..1048576");
    // Without a channel word the mask keeps its initial value, kAllChannels.
    if (!arg2.empty() && !parseChannels(arg2, &c.channels))
      return fail("unknown channel " + arg2);
  } else if (name == "type") {
    c.kind = ControlCommand::Kind::Type;
    if (!parseInteger(arg, 0, UINT32_MAX, &c.value))
      return fail("type needs a number");
  } else if (name == "silent" || name == "end-packet" || name == "refuse-connections") {
    c.kind = name == "silent"       ? ControlCommand::Kind::Silent
             : name == "end-packet" ? ControlCommand::Kind::EndPacket
                                    : ControlCommand::Kind::RefuseConnections;
    // The bare word switches the behaviour on, so "silent" equals "silent on".
    c.flag = true;
    if (!arg.empty() && !parseOnOff(arg, &c.flag))
      return fail(name + " needs on or off");
  } else if (name == "drop") {
    c.kind = ControlCommand::Kind::Drop;
    if (!arg.empty() && !parseChannels(arg, &c.channels))
      return fail("unknown channel " + arg);
  } else if (name == "slow") {
    c.kind = ControlCommand::Kind::Slow;
    if (!parseInteger(arg, 0, 600000, &c.value))
      return fail("slow needs milliseconds 0..600000");
  } else if (name == "refuse") {
    c.kind = ControlCommand::Kind::Refuse;
    // A bare "refuse" counts as one command.
    if (!parseInteger(arg.empty() ? "1" : arg, 0, UINT32_MAX, &c.value))
      return fail("refuse needs a count");
  } else if (name == "aux-count") {
    c.kind = ControlCommand::Kind::AuxCount;
    if (!parseInteger(arg, 0, UINT32_MAX, &c.value))
      return fail("aux-count needs a number");
  } else if (name == "inputs") {
    c.kind = ControlCommand::Kind::Inputs;
    if (!parseInteger(arg, 0, UINT32_MAX, &c.value))
      return fail("inputs needs a number");
  } else if (name == "uart") {
    c.kind = ControlCommand::Kind::Uart;
    // The text is cut from the raw line, because the word list has lost its '=' signs and spacing.
    // In "uart a=b" the word ends at index 4, one separator is skipped and "a=b" remains. The
    // first match is the command word itself, since just separators can stand before it.
    const auto start = line.find("uart") + 4;
    c.text = start < line.size() ? line.substr(start + 1) : std::string();
    // Line ends belong to the input line and not to the UART data; other trailing blanks are kept.
    while (!c.text.empty() && (c.text.back() == '\n' || c.text.back() == '\r'))
      c.text.pop_back();
  } else if (name == "rate") {
    c.kind = ControlCommand::Kind::Rate;
    if (!parseInteger(arg, 0, 100000000, &c.value))
      return fail("rate needs packets per second");
  } else if (name == "limit") {
    c.kind = ControlCommand::Kind::Limit;
    if (!parseInteger(arg, 0, INT64_MAX, &c.value))
      return fail("limit needs a packet count");
  } else if (name == "dac-rate") {
    c.kind = ControlCommand::Kind::DacRate;
    if (!parseInteger(arg, 0, 100000000, &c.value))
      return fail("dac-rate needs blocks per second");
  } else if (name == "signal") {
    c.kind = ControlCommand::Kind::Signal;
    if (arg == "sequence")
      c.signal.kind = SignalKind::Sequence;
    else if (arg == "sine")
      c.signal.kind = SignalKind::Sine;
    else if (arg == "constant")
      c.signal.kind = SignalKind::Constant;
    else
      return fail("signal is sequence, sine or constant");
    // The optional value goes to the constant for "constant" and to the amplitude for the other
    // two kinds. The command carries a fresh SignalConfig, so fields not named here hold their
    // defaults and not the settings now in use.
    if (!arg2.empty()) {
      if (!parseInteger(arg2, -32768, 32767, &v))
        return fail("signal value -32768..32767");
      if (c.signal.kind == SignalKind::Constant)
        c.signal.constant = static_cast<std::int16_t>(v);
      else
        c.signal.amplitude = static_cast<double>(v);
    }
  } else if (name == "scope") {
    // The rest of the line is a waveform text; what it leaves out takes the
    // defaults, so one line states the whole signal.
    c.kind = ControlCommand::Kind::Signal;
    c.signal.kind = SignalKind::Scope;
    // Waveform settings contain '=' themselves, so they too are cut from the raw line. A bare
    // "scope" hands over an empty text.
    const auto start = line.find("scope") + 5;
    std::string why;
    if (!parseScopeSignal(start < line.size() ? line.substr(start) : std::string(),
                          c.signal.scope, why))
      return fail("scope: " + why);
  } else if (name == "stats") {
    c.kind = ControlCommand::Kind::Stats;
  } else if (name == "quit" || name == "exit") {
    c.kind = ControlCommand::Kind::Quit;
  } else if (name == "help") {
    c.kind = ControlCommand::Kind::Help;
  } else {
    return fail("unknown command " + name + " (try help)");
  }
  return c;
}

// Expects a command whose value was range-checked by parseControl; the casts to 32 bits would
// silently cut a larger one.
ControlResult applyControl(ModuleSimulator& sim, const ControlCommand& c) {
  using K = ControlCommand::Kind;
  ControlResult result;
  SimStatus status = SimStatus::Ok;
  // There is no default case: a Kind without a case of its own would fall through to the end and
  // report "ok" with nothing done.
  switch (c.kind) {
  case K::Gap:
    status = sim.injectCounterGap(static_cast<std::uint32_t>(c.value), c.atPacket);
    break;
  case K::Jump:
    status = sim.injectCounterJump(c.value, c.atPacket);
    break;
  case K::Greeting:
    status = sim.setGreetingLength(static_cast<std::uint32_t>(c.value), c.channels);
    break;
  case K::Type:
    status = sim.setDeviceType(static_cast<std::uint32_t>(c.value));
    break;
  case K::Silent:
    status = sim.setSilent(c.flag);
    break;
  case K::Drop:
    status = sim.dropConnections(c.channels);
    break;
  case K::RefuseConnections:
    status = sim.setRefuseConnections(c.flag);
    break;
  case K::Slow:
    status = sim.setReplyDelay(static_cast<std::uint32_t>(c.value));
    break;
  case K::Refuse:
    status = sim.refuseNextCommands(static_cast<std::uint32_t>(c.value));
    break;
  case K::EndPacket:
    status = sim.setEndPacketEnabled(c.flag);
    break;
  case K::AuxCount:
    status = sim.overrideNextAuxCount(static_cast<std::uint32_t>(c.value));
    break;
  case K::Inputs:
    status = sim.setDigitalInputs(static_cast<std::uint32_t>(c.value));
    break;
  case K::Uart:
    status = sim.pushUartInput(std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
    break;
  case K::Rate:
    status = sim.setPacketRate(static_cast<std::uint32_t>(c.value));
    break;
  case K::Limit:
    status = sim.setPacketLimit(static_cast<std::uint64_t>(c.value));
    break;
  case K::DacRate:
    status = sim.setDacRate(static_cast<std::uint32_t>(c.value));
    break;
  case K::Signal:
    status = sim.setSignal(c.signal);
    break;
  case K::Stats:
    // Stats, help and quit skip the status step below, as they have no SimStatus to report; ok
    // keeps its initial true.
    result.message = describe(sim.stats());
    return result;
  case K::Help:
    result.message = controlHelp();
    return result;
  case K::Quit:
    // Just asks for the end. Stopping the simulator is left to the caller, and the empty message
    // means nothing is printed.
    result.quit = true;
    return result;
  }
  result.ok = status == SimStatus::Ok;
  result.message = result.ok ? "ok" : std::string("error: ") + statusName(status);
  return result;
}

} // namespace modsim
