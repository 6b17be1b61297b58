/*
 * Checks the path service against a controlled environment and a real temporary folder. The folder
 * tests are table-driven: each row is written into the process environment through ScopedEnv,
 * queried, and undone when the test body ends. The file name tests fill a fresh directory step by
 * step, so their expectations depend on the files touched earlier in the same test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "path/CDOrlixPath.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    // Undoing in reverse order matters when a name was set twice: the value saved first is written
    // back last and wins.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer from getenv. An empty optional records that the variable was unset, which differs
    // from an empty string.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One row of the table: four environment values, where null unsets the variable and "" sets it to
// empty, then the two folders expected. The name also becomes the test's suffix, so it must be
// unique and hold only letters, digits and underscores.
struct DirectoryCase {
  const char* name;
  const char* dirConfig;
  const char* dirResult;
  const char* xdg;
  const char* home;
  const char* expectConfig;
  const char* expectResult;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class PathDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(PathDirectoryTest, FoldersFromTheEnvironment) {
  const DirectoryCase& c = GetParam();
  ScopedEnv env;
  env.Set("VELMORA_DIR_CONFIG", c.dirConfig);
  env.Set("VELMORA_DIR_RESULT", c.dirResult);
  env.Set("XDG_CONFIG_HOME", c.xdg);
  env.Set("HOME", c.home);
  path::CDOrlixPath service;
  EXPECT_EQ(service.GetDirectory("DirConfig"), c.expectConfig);
  EXPECT_EQ(service.GetDirectory("DirResult"), c.expectResult);
  EXPECT_EQ(service.GetDirectory("DirOther"), "");
  EXPECT_EQ(service.GetDirectory(""), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathDirectoryTest,
    ::testing::Values(
        DirectoryCase{"both_set", "/srv/cfg", "/srv/res/", "/x", "/home/u", "/srv/cfg/", "/srv/res/"},
        DirectoryCase{"doubled_slash", "/srv/cfg//", nullptr, nullptr, "/home/u", "/srv/cfg/", ""},
        DirectoryCase{"xdg", nullptr, nullptr, "/xdg/conf", "/home/u", "/xdg/conf/Tessarin/", ""},
        DirectoryCase{"empty_is_unset", "", "", "", "/home/u", "/home/u/.config/Tessarin/", ""},
        DirectoryCase{"relative_xdg_ignored", nullptr, nullptr, "rel/conf", "/home/u/",
                      "/home/u/.config/Tessarin/", ""},
        DirectoryCase{"root", "/", "/", nullptr, "/home/u", "/", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

class ProposeFileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_path_XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl itself, so dir_ can be built only after this call.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void Touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }

  std::string dir_;
  path::CDOrlixPath service_;
};

TEST_F(ProposeFileNameTest, NumbersOneAboveTheHighestOfThisPrefixAndExtension) {
  EXPECT_EQ(service_.ProposeFileName(dir_, "osc_signal_", ".dtu"), "osc_signal_001.dtu");
  Touch("osc_signal_001.dtu");
  EXPECT_EQ(service_.ProposeFileName(dir_, "osc_signal_", ".dtu"), "osc_signal_002.dtu");
  Touch("osc_signal_007.dtu");
  Touch("osc_signal_3.dtu");
  // Neither another prefix, another extension, no number nor letters count.
  for (const char* other : {"osc_signal_050.txt", "osc_signal_.dtu", "osc_signal_09a.dtu",
                            "xosc_signal_080.dtu", "osc_signal.dtu", "other_090.dtu"})
    Touch(other);
  // The highest number counts, not the latest file or the first gap: 1, 7 and the unpadded 3 are
  // present, so the answer is 8.
  EXPECT_EQ(service_.ProposeFileName(dir_, "osc_signal_", ".dtu"), "osc_signal_008.dtu");
  EXPECT_EQ(service_.ProposeFileName(dir_, "other_", ".dtu"), "other_091.dtu");
  Touch("osc_signal_999.dtu");
  EXPECT_EQ(service_.ProposeFileName(dir_, "osc_signal_", ".dtu"), "osc_signal_1000.dtu");
}

// The folder is never created, so opendir fails, the highest number stays 0 and the proposal is
// 001.
TEST_F(ProposeFileNameTest, AFolderThatCannotBeReadCountsAsEmpty) {
  EXPECT_EQ(service_.ProposeFileName(dir_ + "missing/", "osc_signal_", ".dtu"),
            "osc_signal_001.dtu");
}

} // namespace
