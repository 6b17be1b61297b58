// Command line and control lines of the lanx-modsim program.

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "ControlCommand.h"

namespace modsim {
namespace {

// Gives each option a value that can be recognised again in the result, so a value stored in the
// wrong field fails its comparison.
TEST(ProgramOptions, CommandLineFillsTheConfiguration) {
  ProgramOptions o;
  std::string error;
  // The arguments come without the program name, each option and its value as separate strings.
  // ASSERT stops here on failure, because the checks below would otherwise compare a half-filled
  // configuration.
  ASSERT_TRUE(parseCommandLine({"--port",
                                "41000",
                                "--type",
                                "7",
                                "--serial",
                                "0x1234",
                                "--greeting",
                                "3000",
                                "--adc-channels",
                                "6",
                                "--model",
                                "QM745",
                                "--units",
                                "1",
                                "--signal",
                                "sine",
                                "--amplitude",
                                "1000",
                                "--period",
                                "50",
                                "--rate",
                                "2000",
                                "--dac-rate",
                                "300",
                                "--limit",
                                "1000000",
                                "--reply-delay",
                                "20",
                                "--end-packet-delay",
                                "0",
                                "--fault",
                                "gap=5@100",
                                "--fault",
                                "silent"},
                               &o, &error))
      << error;
  const SimulatorConfig& c = o.config;
  EXPECT_EQ(c.basePort, 41000);
  EXPECT_EQ(c.identity.deviceType, 7u);
  // Numbers may be written in hexadecimal with a 0x prefix.
  EXPECT_EQ(c.identity.serial, 0x1234u);
  EXPECT_EQ(c.greetingLength, 3000u);
  EXPECT_EQ(c.identity.adcChannels, 6);
  EXPECT_EQ(c.identity.modelName, "QM745");
  EXPECT_EQ(c.identity.unitCount, 1);
  EXPECT_EQ(c.signal.kind, SignalKind::Sine);
  EXPECT_EQ(c.signal.amplitude, 1000.0);
  EXPECT_EQ(c.signal.periodSamples, 50.0);
  EXPECT_EQ(c.packetsPerSecond, 2000u);
  EXPECT_EQ(c.packetLimit, 1000000u);
  EXPECT_EQ(c.dacBlocksPerSecond, 300u);
  EXPECT_EQ(c.replyDelayMs, 20u);
  EXPECT_EQ(c.endPacketDelayMs, 0u);
  // --fault may be repeated. The entries keep their command-line order and use the same
  // ControlCommand form as the control lines.
  ASSERT_EQ(o.faults.size(), 2u);
  EXPECT_EQ(o.faults[0].kind, ControlCommand::Kind::Gap);
  EXPECT_EQ(o.faults[0].value, 5);
  // The part after '@' in gap=5@100 is the packet at which the fault takes effect, the part before
  // it the number of packets lost.
  EXPECT_EQ(o.faults[0].atPacket, 100u);
  EXPECT_EQ(o.faults[1].kind, ControlCommand::Kind::Silent);
  // A bare "silent" means on.
  EXPECT_TRUE(o.faults[1].flag);
  EXPECT_FALSE(o.help);
}

TEST(ProgramOptions, BadCommandLinesAreRejected) {
  // Port 65534 fails although it is a valid port by itself: the three channels take consecutive
  // ports, and the third would be 65536. The other cases cover a negative number, trailing
  // characters, a missing value, values out of range, an unknown signal, an unknown option and an
  // argument that is no option.
  const std::vector<std::vector<std::string>> bad = {
      {"--port", "65534"},     {"--port", "-1"},
      {"--port", "12ab"},      {"--port"},
      {"--adc-channels", "0"}, {"--signal", "square"},
      {"--fault", "gap=0"},    {"--model", "a-name-that-is-far-too-long-for-the-module"},
      {"--frobnicate", "1"},   {"stray"}};
  for (const auto& args : bad) {
    // Fresh options and a fresh error text for each case, so a message left by an earlier case
    // cannot satisfy the check below.
    ProgramOptions o;
    std::string error;
    EXPECT_FALSE(parseCommandLine(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(ProgramOptions, ControlLines) {
  using K = ControlCommand::Kind;
  // One control line and the fields it must produce. Fields that a line does not mention are
  // compared too, so the table also pins their defaults: packet 0, flag false and the mask of all
  // channels.
  struct Case {
    const char* line;
    K kind;
    std::int64_t value;
    // Packet given after '@', or 0 when the line names none.
    std::uint64_t at;
    bool flag;
    // Channel mask. Naming a channel, as in "drop data", narrows it to that one bit.
    unsigned channels;
  };
  // A space and '=' both separate a command from its value. A jump may be negative, "refuse"
  // without a number means one command, "off" clears the flag that "silent" alone sets, and a
  // trailing CR LF is ignored, as "quit" shows.
  const Case cases[] = {
      {"gap 5", K::Gap, 5, 0, false, kAllChannels},
      {"gap=5@100", K::Gap, 5, 100, false, kAllChannels},
      {"jump -3", K::Jump, -3, 0, false, kAllChannels},
      {"jump 300@1000", K::Jump, 300, 1000, false, kAllChannels},
      {"greeting 3000 command", K::Greeting, 3000, 0, false, channelBit(Channel::Command)},
      {"type 0x7", K::Type, 7, 0, false, kAllChannels},
      {"silent", K::Silent, 0, 0, true, kAllChannels},
      {"silent off", K::Silent, 0, 0, false, kAllChannels},
      {"drop data", K::Drop, 0, 0, false, channelBit(Channel::Data)},
      {"drop", K::Drop, 0, 0, false, kAllChannels},
      {"slow 250", K::Slow, 250, 0, false, kAllChannels},
      {"refuse", K::Refuse, 1, 0, false, kAllChannels},
      {"end-packet off", K::EndPacket, 0, 0, false, kAllChannels},
      {"rate 0", K::Rate, 0, 0, false, kAllChannels},
      {"dac-rate 500", K::DacRate, 500, 0, false, kAllChannels},
      {"quit\r\n", K::Quit, 0, 0, false, kAllChannels},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto parsed = parseControl(c.line, &error);
    // Must be ASSERT: the lines below dereference the result, which is empty when parsing fails.
    ASSERT_TRUE(parsed.has_value()) << c.line << ": " << error;
    EXPECT_EQ(parsed->kind, c.kind) << c.line;
    EXPECT_EQ(parsed->value, c.value) << c.line;
    EXPECT_EQ(parsed->atPacket, c.at) << c.line;
    EXPECT_EQ(parsed->flag, c.flag) << c.line;
    EXPECT_EQ(parsed->channels, c.channels) << c.line;
  }
  std::string error;
  const auto uart = parseControl("uart hello world", &error);
  ASSERT_TRUE(uart.has_value());
  // The text keeps its inner space; it is not cut at the first word.
  EXPECT_EQ(uart->text, "hello world");
  const auto signal = parseControl("signal constant -12", &error);
  ASSERT_TRUE(signal.has_value());
  // The signal command fills a whole signal configuration, with the number after "constant" as its
  // level.
  EXPECT_EQ(signal->signal.kind, SignalKind::Constant);
  EXPECT_EQ(signal->signal.constant, -12);

  // An empty line is an error too, as is an '@' without a packet number. "slow -1" fails although
  // "jump -3" above is accepted: whether a sign is allowed depends on the command.
  for (const char* bad : {"", "gap", "gap x", "gap 5@", "drop nowhere", "silent maybe", "slow -1",
                          "signal square", "frobnicate"}) {
    EXPECT_FALSE(parseControl(bad, &error).has_value()) << bad;
  }
}

} // namespace
} // namespace modsim
