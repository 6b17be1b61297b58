/*
 * Checks that a displayed signal is turned into a text file and that each way of not writing one
 * is reported. Most tests set up the fixture's buffers, settings and strings, queue the dialog
 * answers in ui_, then call Record() and compare its outcome with the file bytes, folder listing,
 * dialog requests and message boxes. The answers must be queued first, because the dialog takes
 * them while Record() runs. Tests of the text alone call FormatRecord() and need no dialog. The
 * write failures run in a forked child, so that dropped rights or a file-size limit do not stay
 * with the test process.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "RecordFixture.h"
#include "settings/ReplaceFile.h"

namespace velmora::test {
namespace {

using Outcome = CSignalRecorder::Outcome;

// The reference line of one point, formatted by printf.
std::string Line(double t, const std::vector<double>& values) {
  // %g keeps six significant digits and drops trailing zeros, so one number fits the buffer
  // easily. Line(410, {352.4}) gives "410\t352.4\n"; with no values the line is the time alone.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", t);
  std::string s = buf;
  for (double v : values) {
    std::snprintf(buf, sizeof buf, "\t%g", v);
    s += buf;
  }
  return s + "\n";
}

// One choice of channels and the two heading lines it must give. The flags in on run math channel,
// channel 1, channel 2, which is also the column order; the time column is there even when all
// three are off.
struct ChannelCase {
  const char* name;
  std::array<int32_t, 3> on;
  const char* titles;
  const char* units;
};

class RecordFileTest : public RecordFixture, public ::testing::WithParamInterface<ChannelCase> {};

// Rebuilds the whole expected file independently of FormatRecord(), so a change in the byte order
// mark, headings, column order, scaling or line ends shows up as a byte difference.
TEST_P(RecordFileTest, ReadsBackByteForByte) {
  const ChannelCase& c = GetParam();
  settings_.channelOn = c.on;
  ASSERT_TRUE(MakeFolders(dir_ + "/rec"));
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("run"));
  ASSERT_EQ(Record(), Outcome::Written);

  // The hour is padded with a space and the minutes and seconds with zeros, hence three spaces
  // before 9:05:07.
  std::string expect = "\xEF\xBB\xBF"
                       "Временная реализация сигнала\n"
                       "Дата :   03-04-2021\n"
                       "Время:   9:05:07\n";
  expect += std::string(c.titles) + "\n" + c.units + "\n";
  // Indexed like the on flags. The math channel is written unscaled; a display value of 0.1
  // becomes 200 on channel 1 (factor 2000) and 50 on channel 2 (factor 500).
  const double factor[3] = {1.0, 0.2 * 1000 * 10, 0.05 * 1000 * 10};
  for (int i = 0; i < 7; ++i) {
    std::vector<double> values;
    for (int ch = 0; ch < 3; ++ch)
      if (c.on[static_cast<size_t>(ch)])
        values.push_back(buffers_.display[static_cast<size_t>(ch)][static_cast<size_t>(i)] * factor[ch]);
    // The constant is a float widened to double, so it carries float rounding before the division.
    // Over 7 points the step is 410, giving 0, 410, 820 up to 2460.
    expect += Line(i * static_cast<double>(0.00287f) / 7 * 1e6, values);
  }
  // The answer was just "run": the folder comes from the recording strings and the .dtu ending is
  // added on the way.
  EXPECT_EQ(Read(dir_ + "/rec/run.dtu"), expect);
}

// The last argument turns each case's name into part of the test name, so those names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Channels, RecordFileTest,
    ::testing::Values(ChannelCase{"only_channel_1", {0, 1, 0}, "Время\tКанал1", "мкc\tмВ"},
                      ChannelCase{"math_and_channel_2", {1, 0, 1}, "Время\tМат.канал\tКанал2",
                                  "мкc\t1\tмВ"},
                      ChannelCase{"all_three", {1, 1, 1}, "Время\tМат.канал\tКанал1\tКанал2",
                                  "мкc\t1\tмВ\tмВ"},
                      ChannelCase{"none", {0, 0, 0}, "Время", "мкc"}),
    [](const auto& info) { return std::string(info.param.name); });

// Roll mode: the display buffers are rings written up to rollEnd. The file
// holds the filled part in time order, oldest first, so the times beside the
// values are the times they were taken at.
TEST_F(RecordFixture, ARollingRingIsWrittenInTimeOrderFromItsOldestFilledPoint) {
  settings_.channelOn = {0, 1, 0};
  buffers_.rolling = true;
  // With 7 slots and 5 filled, the oldest point is at (2 - 5 + 7) % 7 = 4, so the order is 4, 5,
  // 6, 0, 1 and slots 2 and 3 must not appear.
  buffers_.rollEnd = 2; // the newest point is index 1
  buffers_.rollFilled = 5;
  const std::string text = recorder_->FormatRecord(Source(), now_);
  const double factor = 0.2 * 1000 * 10;
  std::string expect;
  int line = 0;
  // Times count lines, not ring slots: slot 4 is written at time 0. The step still divides by all
  // 7 points, not by the 5 filled ones.
  for (int i : {4, 5, 6, 0, 1})
    expect += Line(line++ * static_cast<double>(0.00287f) / 7 * 1e6,
                   {buffers_.display[1][static_cast<size_t>(i)] * factor});
  // Cuts off everything through the units line. strlen counts bytes, as find does, which matters
  // because the Cyrillic letters take more than one byte each.
  EXPECT_EQ(text.substr(text.find("мкc\tмВ\n") + std::strlen("мкc\tмВ\n")), expect);

  // Once the ring is full it starts at the write position.
  buffers_.rollFilled = 7;
  // With 7 filled the start is (2 - 7 + 7) % 7 = 2, so the slot due to be overwritten next comes
  // first, at time 0.
  const std::string full = recorder_->FormatRecord(Source(), now_);
  EXPECT_NE(full.find("мкc\tмВ\n" + Line(0, {buffers_.display[1][2] * factor})), std::string::npos) << full;
}

// Nothing has reached the display since the last restart (normal trigger mode
// waiting, a start that never ran): zeros would pass for a flat 0 V input, so
// the user is told and no file is made.
TEST_F(RecordFixture, AnEmptyDisplayIsToldAndWritesNoFile) {
  buffers_.holdsSamples = false;
  ASSERT_TRUE(MakeFolders(dir_ + "/rec"));
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("run"));
  EXPECT_EQ(Record(), Outcome::NoSignal);
  EXPECT_TRUE(ui_.SaveFileRequests().empty()) << "no dialog for nothing";
  ASSERT_EQ(ui_.MessageBoxes().size(), 1u);
  EXPECT_NE(ui_.MessageBoxes()[0].text.find("Нет сигнала"), std::string::npos);
  EXPECT_EQ(Listing(dir_ + "/rec"), "");
  // The remembered path must still be the default one: a refused recording leaves no trace in the
  // strings.
  EXPECT_EQ(strings_.lastFilePath, DefaultWriteSignalSaves(dir_ + "/rec").lastFilePath);
}

TEST_F(RecordFixture, DateAndTimeKeepTheirWidths) {
  now_ = std::tm{};
  // tm counts years from 1900 and months from 0, so 99 and 11 must come out as 1999 and 12. A
  // two-digit hour takes up the padding space that 9 o'clock leaves.
  now_.tm_year = 1999 - 1900;
  now_.tm_mon = 11;
  now_.tm_mday = 31;
  now_.tm_hour = 23;
  now_.tm_min = 0;
  now_.tm_sec = 59;
  const std::string text = recorder_->FormatRecord(Source(), now_);
  EXPECT_NE(text.find("\nДата :   31-12-1999\nВремя:  23:00:59\n"), std::string::npos) << text;
}

// Guards the file format against the process locale: under a Russian LC_NUMERIC, printf writes
// 0,5, yet the record must keep 0.5.
TEST_F(RecordFixture, NumbersKeepTheirPointInADecimalCommaLocale) {
  const std::string locales = dir_ + "/locales";
  ::mkdir(locales.c_str(), 0700);
  // Builds the locale in the test's own folder, so it need not be installed on the machine;
  // LOCPATH then makes setlocale look there.
  if (std::system(("localedef -i ru_RU -f UTF-8 '" + locales + "/ru_RU.UTF-8' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no locale sources to build ru_RU.UTF-8 from";
  const char* oldLocpath = std::getenv("LOCPATH");
  const std::string saved = oldLocpath ? oldLocpath : "";
  ::setenv("LOCPATH", locales.c_str(), 1);
  // Copied into a string because the next setlocale call may overwrite the buffer the returned
  // pointer refers to.
  const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
  const bool switched = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 0.5);
  SetPoints(3);
  settings_.channelOn = {0, 1, 0};
  const std::string text = recorder_->FormatRecord(Source(), now_);
  // The locale and LOCPATH belong to the whole process, so both are put back before the
  // assertions, which can leave the test early.
  std::setlocale(LC_NUMERIC, oldNumeric.c_str());
  if (oldLocpath)
    ::setenv("LOCPATH", saved.c_str(), 1);
  else
    ::unsetenv("LOCPATH");
  ASSERT_TRUE(switched);
  ASSERT_STREQ(probe, "0,5"); // the locale does bite printf
  // Three points over the same span give steps of 0.00287 / 3 * 1e6 = 956.667. The headings hold
  // no comma, so a comma anywhere would come from a number.
  EXPECT_NE(text.find("\n0\t352.4\n956.667\t401.6\n1913.33\t450.8\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(','), std::string::npos);
}

TEST_F(RecordFixture, TheDialogOpensInTheRecordingFolderWhileItExistsElseInTheStartupFolder) {
  ASSERT_TRUE(MakeFolders(dir_ + "/rec"));
  ui::SaveFileRequest r = recorder_->BuildRequest();
  EXPECT_EQ(r.initialFolder, dir_ + "/rec/");
  EXPECT_EQ(r.title, "Записать сигнал в файл");
  EXPECT_EQ(r.filter, "Файл результатов(*.dtu)|*.dtu|Все файлы(*.*)|*.*|");
  EXPECT_EQ(r.defaultExtension, "dtu");
  EXPECT_EQ(r.flags, 0x80806u);
  EXPECT_EQ(r.proposedName, "osc_signal_001.dtu");

  // Deleted since: the start-up result folder, made when missing.
  ASSERT_EQ(::rmdir((dir_ + "/rec").c_str()), 0);
  ASSERT_FALSE(IsFolder(startup_));
  // Building the request has a side effect: when the recording folder is gone, the start-up folder
  // is created before it is offered.
  r = recorder_->BuildRequest();
  EXPECT_EQ(r.initialFolder, startup_ + "/");
  EXPECT_TRUE(IsFolder(startup_));
}

TEST_F(RecordFixture, ProposalsAreNumberedAndThePrefixIsResetAfterARecording) {
  // This folder does not exist, so the dialog falls back to the start-up folder, and the strings
  // must afterwards name the folder really used.
  strings_.folder = startup_ + "/gone/";
  strings_.prefix = "bench_";
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("bench_001.dtu"));
  ASSERT_EQ(Record(), Outcome::Written);
  ASSERT_EQ(ui_.SaveFileRequests().size(), 1u);
  EXPECT_EQ(ui_.SaveFileRequests()[0].proposedName, "bench_001.dtu");
  EXPECT_EQ(strings_.prefix, "osc_signal_");
  EXPECT_EQ(strings_.lastFilePath, startup_ + "/bench_001.dtu");
  EXPECT_EQ(strings_.folder, startup_ + "/");

  // The next one opens in the folder just used, numbered on.
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("osc_signal_004.dtu"));
  ASSERT_EQ(Record(), Outcome::Written);
  EXPECT_EQ(ui_.SaveFileRequests()[1].initialFolder, startup_ + "/");
  // Numbering goes by prefix: bench_001.dtu does not count for osc_signal_, which starts at 001.
  // Once 004 exists the next proposal is 005, although 001 to 003 are free.
  EXPECT_EQ(ui_.SaveFileRequests()[1].proposedName, "osc_signal_001.dtu");
  EXPECT_EQ(recorder_->BuildRequest().proposedName, "osc_signal_005.dtu");
}

TEST_F(RecordFixture, CancelWritesNothingAndKeepsTheStrings) {
  const CWriteSignalSaves before = strings_;
  ui_.PushSaveFileAnswer(ui::HeadlessUi::CancelFile());
  EXPECT_EQ(Record(), Outcome::Cancelled);
  // Compares the whole struct, so a cancelled dialog may not change the folder, the prefix or the
  // last path.
  EXPECT_EQ(strings_, before);
  EXPECT_EQ(Listing(startup_), "");
  EXPECT_TRUE(ui_.MessageBoxes().empty());
}

TEST_F(RecordFixture, AnExistingFileIsAskedAboutAndThenReplacedWhole) {
  ASSERT_TRUE(MakeFolders(dir_ + "/rec"));
  const std::string target = dir_ + "/rec/old.dtu";
  // Much longer than the new recording, so writing over the old file without cutting it would
  // leave a tail of x that the final comparison catches.
  std::ofstream(target) << std::string(100000, 'x');
  // Declining to overwrite brings the dialog back rather than ending the recording, so a second
  // answer, the cancel, has to be queued.
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("old.dtu", false));
  ui_.PushSaveFileAnswer(ui::HeadlessUi::CancelFile());
  EXPECT_EQ(Record(), Outcome::Cancelled);
  EXPECT_EQ(Read(target), std::string(100000, 'x'));

  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("old.dtu", true));
  ASSERT_EQ(Record(), Outcome::Written);
  // One question came from the declined try and one from the accepted one; index 1 is the latter.
  ASSERT_EQ(ui_.FileDialogQuestions().size(), 2u);
  EXPECT_EQ(ui_.FileDialogQuestions()[1].path, target);
  EXPECT_EQ(Read(target), recorder_->FormatRecord(Source(), now_));
  // Listing just old.dtu also shows that no temporary file stays behind.
  EXPECT_EQ(Listing(dir_ + "/rec"), "old.dtu\n");
}

// A recording in a child process that cannot write (a folder it may not
// write to, or a file-size limit as a full disk): what the user was told.
struct ChildReport {
  int outcome = -1;
  int boxes = 0;
  unsigned style = 0;
  char text[512] = {};
};

class RecordFailureTest : public RecordFixture {
 protected:
  // Forks, applies restrict in the child alone, records there and returns what the child saw. The
  // child works on copies of the fixture's objects, so the parent's ui_ and strings_ do not change
  // and the report is the one way to learn the result.
  ChildReport RecordInChild(const std::function<void()>& restrict) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      restrict();
      ChildReport r;
      r.outcome = static_cast<int>(Record());
      r.boxes = static_cast<int>(ui_.MessageBoxes().size());
      if (r.boxes > 0) {
        r.style = ui_.MessageBoxes()[0].style;
        std::snprintf(r.text, sizeof r.text, "%s", ui_.MessageBoxes()[0].text.c_str());
      }
      // The report is far smaller than a pipe's capacity, so the write does not wait for the
      // reader. The child then leaves through _exit, which skips the fixture's teardown and the
      // rest of the test run.
      const ssize_t n = ::write(fds[1], &r, sizeof r);
      ::_exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    ::close(fds[1]);
    ChildReport r;
    // The parent has closed its own write end by now; otherwise a child that exits without
    // reporting would leave this read waiting forever instead of returning 0.
    EXPECT_EQ(::read(fds[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return r;
  }
};

TEST_F(RecordFailureTest, AnUnwritableFolderIsToldAndLeavesNothing) {
  const std::string folder = dir_ + "/locked";
  ASSERT_TRUE(MakeFolders(folder));
  // The child may run as another user, who needs search permission on the outer folder to get as
  // far as the locked one.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile(folder + "/run.dtu"));
  const ChildReport r = RecordInChild([] {
    // Root writes anywhere: the child records as an ordinary user.
    if (::geteuid() == 0 && ::setuid(65534) != 0)
      ::_exit(2);
  });
  EXPECT_EQ(r.outcome, static_cast<int>(Outcome::Failed));
  ASSERT_EQ(r.boxes, 1);
  EXPECT_EQ(r.style, ui::MB_OK | ui::MB_ICONERROR);
  EXPECT_EQ(std::string(r.text),
            "Не удалось записать сигнал в файл\n" + folder + "/run.dtu\n" + std::strerror(EACCES));
  EXPECT_EQ(Listing(folder), "");
}

TEST_F(RecordFailureTest, AFullDiskIsToldAndKeepsTheOldFile) {
  ASSERT_TRUE(MakeFolders(dir_ + "/rec"));
  const std::string target = dir_ + "/rec/old.dtu";
  std::ofstream(target) << "previous recording\n";
  SetPoints(20000); // far above the limit below
  ui_.PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("old.dtu"));
  const ChildReport r = RecordInChild([] {
    // By default SIGXFSZ would kill the child before it could report.
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
    // The limit applies to regular files, not to the pipe, so the child can still send its report.
    rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      ::_exit(2);
  });
  EXPECT_EQ(r.outcome, static_cast<int>(Outcome::Failed));
  ASSERT_EQ(r.boxes, 1);
  EXPECT_EQ(std::string(r.text),
            "Не удалось записать сигнал в файл\n" + target + "\n" + std::strerror(EFBIG));
  // The failure comes partway through writing, so the old content survives only if the new text
  // goes to another file first; the listing below shows that this file is removed again.
  EXPECT_EQ(Read(target), "previous recording\n");
  EXPECT_EQ(Listing(dir_ + "/rec"), "old.dtu\n");
}

TEST(ReplaceFile, NamesTheReasonWhenTheTargetIsAFolderOrHasNoFolder) {
  // mkdtemp fills in the X characters in place, so this must be a writable array, and it is copied
  // once the name is final.
  char tmpl[] = "/tmp/velmora_replace_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  ASSERT_TRUE(MakeFolders(dir + "/sub/deeper"));
  std::string reason;
  EXPECT_FALSE(ReplaceFile(dir + "/sub", "x", &reason));
  EXPECT_EQ(reason, std::strerror(EISDIR));
  // A missing parent folder is reported, not created.
  EXPECT_FALSE(ReplaceFile(dir + "/none/file", "x", &reason));
  EXPECT_EQ(reason, std::strerror(ENOENT));
  EXPECT_TRUE(ReplaceFile(dir + "/sub/deeper/f", "abc", &reason));
  EXPECT_EQ(RecordFixture::Listing(dir + "/sub/deeper"), "f\n");
  // A name near the file system's limit still gets its temporary file.
  const std::string longName(250, 'n');
  EXPECT_TRUE(ReplaceFile(dir + "/" + longName, "abc", &reason)) << reason;
  std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
} // namespace velmora::test
