// velmora-cfg as a user runs it: defaults written and shown, a damaged file
// explained.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "SettingsReport.h"
#include "settings/SettingsFile.h"

namespace velmora {
namespace {

// Gives each test a fresh directory and runs the built tool as a child process, so file handling,
// output and exit status are tested together.
class VelmoraCfg : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_cfgtool_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Output and exit status of the tool.
  std::pair<std::string, int> Tool(const std::string& args) {
    std::string out;
    // The variable is set for the child alone and fixes the default result folder, whatever the
    // caller's environment holds. Standard error joins the output, so messages from both streams
    // land in the returned text.
    const std::string cmd = std::string("VELMORA_DIR_RESULT=/srv/results ") + VELMORA_CFG_PATH + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    // Reads until the child closes its end. Draining the pipe before pclose keeps a long report
    // from blocking the child on a full pipe.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
      out.append(buf, n);
    const int status = ::pclose(p);
    return {out, WEXITSTATUS(status)};
  }

  std::string dir_;
};

TEST_F(VelmoraCfg, DefaultsAreWrittenAndShownAsAccepted) {
  const std::string file = dir_ + "/Velmora.cfg";
  ASSERT_EQ(Tool("defaults " + file).second, 0);
  CGlobalSaves read;
  ASSERT_TRUE(ReadSettingsFile(file, read, nullptr));
  CGlobalSaves expect = DefaultGlobalSaves("/srv/results/");
  // Comparing the stored bytes covers everything StoreSettings writes, with no comparison operator
  // needed on the structures.
  EXPECT_EQ(StoreSettings(read), StoreSettings(expect));

  const auto [out, status] = Tool("show " + file);
  EXPECT_EQ(status, 0) << out;
  // Each entry ends in a newline, so a longer value such as measureMode = 10 would not pass for 1.
  for (const char* line : {"[A scope settings]\n", "  version = 2\n", "  position[1] = 2.5\n",
                           "  secondsPerDiv = 0.00025\n", "  cursorX1 = 0.3\n", "  sizeMarker = 162632\n",
                           "  measureMode = 1\n", "  field[4].vertType = 4\n", "  shown[1] = 1\n",
                           "  prefix = \"osc_signal_\"\n",
                           "  lastFilePath = \"/srv/results/osc_signal.dtu\"\n",
                           "  display.background = #000000\n", "accepted: yes\n", "corrections: none\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(VelmoraCfg, ColoursAreShownRedFirst) {
  EXPECT_EQ(ColourText(0x00336699), "#996633");
  EXPECT_EQ(ColourText(0x000000FF), "#FF0000");
}

// A string comes from the file: whatever bytes it holds, it stays on its own
// line, cannot pose as another field and sends the terminal no commands.
TEST_F(VelmoraCfg, StringsAreShownOnTheirLineWithControlsEscaped) {
  // The second string would forge a measureMode line if its newline got through. The last literal
  // is split because a hex escape takes in every hex digit after it, and the 2 would otherwise
  // join \x9B.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"osc_signal_", "\"osc_signal_\""},
      {"/данные/запись_", "\"/данные/запись_\""},
      {"a\n  measureMode = 1", "\"a\\n  measureMode = 1\""},
      {"\x1b[31mred\x1b[0m", "\"\\x1b[31mred\\x1b[0m\""},
      {"tab\there \"q\" back\\slash", "\"tab\\there \\\"q\\\" back\\\\slash\""},
      {"c1\xC2\x9B" "2J", "\"c1\\u009b2J\""},
  };
  for (const auto& c : cases) {
    CGlobalSaves s = DefaultGlobalSaves("/r");
    s.strings.prefix = c.text;
    const std::string out = DescribeFields(s);
    // The newlines on both sides demand that the value fills one whole line.
    EXPECT_NE(out.find("\n  prefix = " + c.shown + "\n"), std::string::npos) << c.shown << "\n" << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
  }
}

TEST_F(VelmoraCfg, ADamagedFileIsExplained) {
  CGlobalSaves s = DefaultGlobalSaves("/r");
  s.scope.coupling[1] = 5;
  // Out of range like the coupling above, yet it is corrected to 0 and not to the 1 that the
  // defaults hold.
  s.measureMode = 7;
  const std::string corrected = dir_ + "/corrected.cfg";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool opens it.
  std::ofstream(corrected, std::ios::binary) << StoreSettings(s);
  // Not const, because std::tie assigns the later runs to the same two names.
  auto [out, status] = Tool("show " + corrected);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("accepted: yes\ncorrections:\n  coupling[1]: 5 → 1\n  measureMode: 7 → 0\n"),
            std::string::npos) << out;

  // The two bad fields are still in s, but the version alone refuses the file and no corrections
  // are listed.
  s.version = 1;
  const std::string old = dir_ + "/old.cfg";
  std::ofstream(old, std::ios::binary) << StoreSettings(s);
  std::tie(out, status) = Tool("show " + old);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("accepted: no, version 1, not 2; the program starts with the defaults\n"),
            std::string::npos) << out;

  const std::string shortFile = dir_ + "/short.cfg";
  // The cut falls inside the first string of section F, and the reported byte equals the length of
  // the shortened file.
  std::ofstream(shortFile, std::ios::binary) << StoreSettings(s).substr(0, 4770);
  std::tie(out, status) = Tool("show " + shortFile);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("accepted: no, the file ends early at byte 4770 (section F, the file name prefix)"),
            std::string::npos) << out;

  std::tie(out, status) = Tool("show " + dir_ + "/none.cfg");
  EXPECT_EQ(status, 1);
  // Two arguments pass the count check in main, so this reaches the usage message through the
  // unknown command.
  EXPECT_EQ(Tool("frobnicate x").second, 2);
}

} // namespace
} // namespace velmora
