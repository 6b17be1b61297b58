// VELMORA_SCREENSHOT: the file and delay it names, and the values refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "ScreenshotSetting.h"

namespace velmora {
namespace {

// The cases cover the default delay, a path with a colon of its own (only the last one splits) and
// both ends of the range, 0 and 600000.
TEST(ScreenshotSetting, ReadsTheFileAndTheDelay) {
  struct Case {
    const char* text;
    const char* path;
    int delayMs;
  } cases[] = {
      {"out.png", "out.png", 2000},
      {"out.png:4000", "out.png", 4000},
      {"/tmp/a:b.png:0", "/tmp/a:b.png", 0},
      {"x.png:600000", "x.png", 600000},
  };
  for (const Case& c : cases) {
    ScreenshotSetting s;
    std::string error;
    ASSERT_TRUE(ParseScreenshotSetting(c.text, &s, &error)) << c.text << ": " << error;
    EXPECT_EQ(s.path, c.path) << c.text;
    EXPECT_EQ(s.delayMs, c.delayMs) << c.text;
  }
}

TEST(ScreenshotSetting, RefusesMalformedValues) {
  // Each value fails for its own reason: no digits, a letter, a sign, one past the limit, too many
  // digits, no file name, a space.
  for (const char* text : {"out.png:", "out.png:4s", "out.png:-1", "out.png:600001",
                           "out.png:99999999999999999999", ":4000", "out.png: 40"}) {
    ScreenshotSetting s;
    // A preset path shows that a refusal leaves the caller's struct untouched.
    s.path = "kept";
    std::string error;
    EXPECT_FALSE(ParseScreenshotSetting(text, &s, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(s.path, "kept") << text;
  }
}

TEST(ScreenshotSetting, TheProgramRefusesToStartWithAMalformedValue) {
  // popen reads only standard output, and the program reports the refusal on standard error, hence
  // the redirection.
  const std::string command =
      "VELMORA_SCREENSHOT=out.png:4s '" VELMORA_PROGRAM_PATH "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  // Reads until the program closes its output, so pclose does not cut it off while it is still
  // writing.
  while (std::fgets(buf, sizeof buf, p))
    output += buf;
  const int status = ::pclose(p);
  // The exit code has meaning only after a normal exit, not after a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(output.find("VELMORA_SCREENSHOT=out.png:4s: the delay after ':'"), std::string::npos)
      << output;
}

} // namespace
} // namespace velmora
