// The main window's two folders from the path service, and their fallbacks.
#include <optional>

#include "PanelFixture.h"

namespace velmora::test {
namespace {

// Runs the window with both folders left empty, so that the environment decides them. The
// variables belong to the whole process, so SetUp saves them and TearDown puts them back for the
// tests that follow.
class DirectoriesTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    for (const char* name : {"VELMORA_DIR_CONFIG", "VELMORA_DIR_RESULT", "XDG_CONFIG_HOME", "HOME"}) {
      // Copied at once, as a later setenv may invalidate the pointer. nullopt keeps an unset
      // variable apart from an empty one.
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    PanelFixture::TearDown();
  }
  static void Set(const char* name, const std::string& value) {
    // An empty value removes the variable, so this helper can't set one to an empty string.
    value.empty() ? ::unsetenv(name) : ::setenv(name, value.c_str(), 1);
  }
  // Starts the window with both folders left to the path service.
  PanelEnvironment Started() {
    // Builds the window itself, because the fixture's Create fills in both folders. Run calls
    // Create only while dlg_ is null.
    plotra::_DPlotra* display = nullptr;
    EXPECT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
    PanelEnvironment env;
    env.programDirectory = "/opt/velmora/bin/";
    env.extensions = &ext_;
    dlg_ = std::make_unique<CKxOscillographDlg>(*display, env);
    display->Release();
    PanelEnvironment seen;
    Run([&](CKxOscillographDlg& d) {
      seen = d.Environment();
      d.OnCancel();
    });
    return seen;
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DirectoriesTest, FoldersComeFromThePathServiceWithTheProgramsFallbacks) {
  Set("VELMORA_DIR_CONFIG", dir_ + "/cfg");
  Set("VELMORA_DIR_RESULT", dir_ + "/res");
  PanelEnvironment env = Started();
  EXPECT_EQ(env.configDirectory, dir_ + "/cfg/");
  EXPECT_EQ(env.resultDirectory, dir_ + "/res/");

  Set("VELMORA_DIR_CONFIG", "");
  Set("VELMORA_DIR_RESULT", "");
  Set("XDG_CONFIG_HOME", "");
  Set("HOME", dir_ + "/home");
  // Destroys the first window before Started builds the next; assigning over it would let both
  // exist for a moment.
  dlg_.reset();
  env = Started();
  EXPECT_EQ(env.configDirectory, dir_ + "/home/.config/Tessarin/");
  EXPECT_EQ(env.resultDirectory, dir_ + "/home/tavrix/result");
}

} // namespace
} // namespace velmora::test
