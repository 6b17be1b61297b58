// A private directory that another user made, or made open to others, refuses
// every call; the process says why on standard error, once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "peer_process.h"

namespace lanx {
namespace {

// Each test puts something unsuitable at the path of a namespace's directory, pipes open commands
// into a fresh peer through the shell, and searches the output for the refusal. Standard error is
// merged into the answers, so one string holds both. The commands are printf's format inside
// single quotes: line ends are written as \\n, and a quote or percent sign would break them.
std::string RunPeer(const std::string& nameSpace, const std::string& commands) {
  const std::string command = "printf '" + commands + "' | LANX5716_NAMESPACE=" + nameSpace +
                              " '" LANX_TEST_PEER_PATH "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p)
    return "";
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p))
    out += buf;
  ::pclose(p);
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(PrivateDirectory, OneOpenToOtherUsersIsRefusedWithItsReasonOnce) {
  const std::string ns = testing::UniqueNamespace("dir");
  const std::string dir = "/tmp/lanx5716-" + std::to_string(::getuid()) + "-" + ns;
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // mkdir's mode is cut by the umask, chmod's is not, so the mode is exactly the 0755 that the
  // message must show.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);  // as if another user's program had made it
  const int port = testing::ClosedLoopbackPort();
  // Both opens go to one process; separate peers could not show that the reason is given only
  // once.
  const std::string out = RunPeer(
      ns, "open 0 127.0.0.1 " + std::to_string(port) + " 300 300\\nopen 1 127.0.0.1 " +
              std::to_string(port) + " 300 300\\nquit\\n");
  ::rmdir(dir.c_str());
  EXPECT_EQ(Count(out, "= 2048"), 2u) << out;  // every call fails as before
  EXPECT_EQ(Count(out, "lanx5716: " + dir + " is open to other users (mode 0755); modules cannot "
                       "be shared until it is removed\n"),
            1u)
      << out;
}

// Here the path exists but is a plain file, and only the start of the message is compared.
TEST(PrivateDirectory, AFileInItsPlaceIsNamed) {
  const std::string ns = testing::UniqueNamespace("file");
  const std::string dir = "/tmp/lanx5716-" + std::to_string(::getuid()) + "-" + ns;
  FILE* f = std::fopen(dir.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string out =
      RunPeer(ns, "open 0 127.0.0.1 " + std::to_string(testing::ClosedLoopbackPort()) +
                      " 300 300\\nquit\\n");
  std::remove(dir.c_str());
  EXPECT_NE(out.find("lanx5716: " + dir + " is not a directory"), std::string::npos) << out;
}

} // namespace
} // namespace lanx
