// Replacing a file whole (the settings file, a recording chosen again): what
// the name stands for is what gets the new bytes, and it stays what it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/ReplaceFile.h"

namespace velmora {
namespace {

// Gives each test a fresh folder, so whatever ReplaceFile leaves behind can be seen by listing it.
class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_replace_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the next step looks at it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Entries of the folder besides the ones named.
  std::string Strays(std::initializer_list<const char*> known) const {
    std::string cmd = "ls -A '" + dir_ + "'";
    // With -x grep drops only whole-line matches, so a leftover temporary such as
    // .run.dtu.tmp-12-0 stays in the output although it contains a known name.
    for (const char* k : known)
      cmd += std::string(" | grep -vx '") + k + "'";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p))
        out += buf;
      ::pclose(p);
    }
    return out;
  }

  std::string dir_;
};

TEST_F(ReplaceFileTest, ALinkKeepsPointingAtTheFileThatGetsTheNewBytes) {
  ASSERT_EQ(::mkdir((dir_ + "/kept").c_str(), 0755), 0);
  Write(dir_ + "/kept/Velmora.cfg", "old");
  // The link is relative and must be resolved from its own folder: dir_ plus kept/Velmora.cfg, not
  // from the working directory of the test.
  ASSERT_EQ(::symlink("kept/Velmora.cfg", (dir_ + "/Velmora.cfg").c_str()), 0);
  std::string reason;
  ASSERT_TRUE(ReplaceFile(dir_ + "/Velmora.cfg", "new", &reason)) << reason;
  struct stat st {};
  ASSERT_EQ(::lstat((dir_ + "/Velmora.cfg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(Read(dir_ + "/kept/Velmora.cfg"), "new");
  EXPECT_EQ(Strays({"kept", "Velmora.cfg"}), "");
}

// A dangling link is still followed. Nothing exists at its target, so there are no permissions to
// copy and the rename creates the file there.
TEST_F(ReplaceFileTest, ALinkToNothingYetMakesItsTarget) {
  ASSERT_EQ(::symlink((dir_ + "/target.dtu").c_str(), (dir_ + "/link.dtu").c_str()), 0);
  std::string reason;
  ASSERT_TRUE(ReplaceFile(dir_ + "/link.dtu", "bytes", &reason)) << reason;
  EXPECT_EQ(Read(dir_ + "/target.dtu"), "bytes");
  struct stat st {};
  ASSERT_EQ(::lstat((dir_ + "/link.dtu").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ReplaceFileTest, AReplacedFileKeepsItsPermissions) {
  const std::string path = dir_ + "/run.dtu";
  Write(path, "old");
  // 0604 is an unusual mode: a new file opened with 0666 under the common umask 022 would get
  // 0644, so a match shows that the old mode was copied.
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  std::string reason;
  ASSERT_TRUE(ReplaceFile(path, "new", &reason)) << reason;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Read(path), "new");
}

TEST_F(ReplaceFileTest, SomethingThatIsNoFileIsLeftAsItWas) {
  // A pipe (or a device) under the chosen name: renaming over it would put a
  // plain file where it stood.
  const std::string path = dir_ + "/pipe.dtu";
  // ReplaceFile must find out the type with stat. Opening a pipe for writing would wait for a
  // reader and hang the test.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  std::string reason;
  EXPECT_FALSE(ReplaceFile(path, "bytes", &reason));
  EXPECT_FALSE(reason.empty());
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The refusal comes before any temporary is created, so the folder holds the pipe alone.
  EXPECT_EQ(Strays({"pipe.dtu"}), "");
}

}  // namespace
}  // namespace velmora
