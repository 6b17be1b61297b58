/*
 * Checks how filter strings are split and typed names resolved, then runs the headless save dialog
 * against real files. Each fixture test gets its own temporary folder, which the shared request
 * uses as initial folder. Answers must be queued before the dialog is shown, since it plays them
 * at once and returns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ui/FileDialog.h"
#include "ui/HeadlessUi.h"

namespace ui {
namespace {

TEST(FileFilter, SplitsTheFrameworkFormAndResolvesTypedNames) {
  // The closing bar adds no third, empty pair.
  const auto f = ParseFileFilter("A(*.dtu)|*.dtu|B(*.*)|*.*|");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].first, "A(*.dtu)");
  EXPECT_EQ(f[0].second, "*.dtu");
  EXPECT_EQ(f[1].second, "*.*");
  EXPECT_TRUE(ParseFileFilter("").empty());
  EXPECT_EQ(ResolveChosenPath("x", "/d/", "dtu"), "/d/x.dtu");
  // A name with its own extension keeps it, and a folder without a trailing slash gets one. Below,
  // an absolute name ignores the initial folder.
  EXPECT_EQ(ResolveChosenPath("x.txt", "/d", "dtu"), "/d/x.txt");
  EXPECT_EQ(ResolveChosenPath("/e/y", "/d/", "dtu"), "/e/y.dtu");
  EXPECT_EQ(ResolveChosenPath("z", "/d/", ""), "/d/z");
}

class HeadlessSaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/velmora_uifile_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    request_.initialFolder = dir_ + "/";
    request_.defaultExtension = "dtu";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  HeadlessUi ui_;
  std::string dir_;
  // Its default flags include both checks: the test that replaces a file gets its questions
  // without setting any.
  SaveFileRequest request_;
};

TEST_F(HeadlessSaveFile, WithoutAnswerOrBackEndTheDialogIsCancelled) {
  EXPECT_FALSE(ui_.ShowSaveFileDialog(nullptr, request_).accepted);
  // The cancel ends this dialog at once, so "later" stays in the queue.
  ui_.PushSaveFileAnswer(HeadlessUi::CancelFile());
  ui_.PushSaveFileAnswer(HeadlessUi::ChooseFile("later"));
  EXPECT_FALSE(ui_.ShowSaveFileDialog(nullptr, request_).accepted);
  // The run without an answer is recorded too, not just the cancelled one.
  EXPECT_EQ(ui_.SaveFileRequests().size(), 2u);
  // The unused answer plays the next dialog.
  EXPECT_EQ(ui_.ShowSaveFileDialog(nullptr, request_).path, dir_ + "/later.dtu");
  // Leaves ShowSaveFileDialog out, so the call below reaches the base class's own answer.
  struct NoDialog : UiBackend {
    uint64_t NowMs() const override { return 0; }
    bool StartTimer(CWnd&, uintptr_t, uint32_t) override { return false; }
    bool StopTimer(CWnd&, uintptr_t) override { return false; }
    bool Post(CWnd&, uint32_t, uintptr_t, intptr_t) override { return false; }
    int RunModal(CDialog&) override { return IDCANCEL; }
    void EndModal(CDialog&) override {}
    int ShowMessageBox(CWnd*, const std::string&, const std::string&, unsigned) override {
      return IDCANCEL;
    }
    void ForgetWindow(CWnd&) override {}
  } none;
  EXPECT_FALSE(none.ShowSaveFileDialog(nullptr, request_).accepted);
}

TEST_F(HeadlessSaveFile, AsksBeforeReplacingAndRefusesMissingFolders) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog looks for it.
  std::ofstream(dir_ + "/old.dtu") << "x";
  // All three answers are played by a single dialog: the first declines to replace, the second
  // names a missing folder, and the third agrees to replace.
  ui_.PushSaveFileAnswer(HeadlessUi::ChooseFile("old.dtu", false));
  ui_.PushSaveFileAnswer(HeadlessUi::ChooseFile(dir_ + "/gone/new.dtu"));
  // "old" gains the default extension and so meets the same existing file as "old.dtu".
  ui_.PushSaveFileAnswer(HeadlessUi::ChooseFile("old", true));
  const SaveFileAnswer a = ui_.ShowSaveFileDialog(nullptr, request_);
  ASSERT_TRUE(a.accepted);
  EXPECT_EQ(a.path, dir_ + "/old.dtu");
  ASSERT_EQ(ui_.FileDialogQuestions().size(), 3u);
  EXPECT_EQ(ui_.FileDialogQuestions()[0].kind, HeadlessUi::FileDialogQuestion::Overwrite);
  EXPECT_EQ(ui_.FileDialogQuestions()[1].kind, HeadlessUi::FileDialogQuestion::MissingFolder);
  EXPECT_EQ(ui_.FileDialogQuestions()[2].kind, HeadlessUi::FileDialogQuestion::Overwrite);

  // Without the flags nothing is asked.
  request_.flags = 0;
  ui_.PushSaveFileAnswer(HeadlessUi::ChooseFile("old.dtu", false));
  EXPECT_TRUE(ui_.ShowSaveFileDialog(nullptr, request_).accepted);
  // The questions add up over dialogs, so an unchanged three means this run asked none.
  EXPECT_EQ(ui_.FileDialogQuestions().size(), 3u);
}

} // namespace
} // namespace ui
