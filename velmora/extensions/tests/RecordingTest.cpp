// "ЗАПИСЬ" in the whole program: the file holds what the display held, and
// acquisition runs again whatever became of the recording.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ProgramFixture.h"

namespace velmora::test {
namespace {

using RecordingFixture = ProgramFixture;

// Splits at '\n' and gives no empty last element when the text ends in a newline: "a\nb\n" yields
// two lines, "a\n\nb" three, an empty text none. The line count checked against the frame length
// relies on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl - start));
    // Must come before the step past the newline: npos + 1 wraps to 0, and the loop would start
    // over from the first line.
    if (nl == std::string::npos)
      break;
    start = nl + 1;
  }
  return out;
}

// Six significant digits, so 1234567 becomes "1.23457e+06". The values are compared as text, so
// the recorded file has to use the same rounding.
std::string G(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A folder that cannot be opened also counts as 0, so 0 means "no files there" whether or not the
// folder exists.
size_t Entries(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        ++n;
    ::closedir(d);
  }
  return n;
}

// Called straight after the click, before the clock advances, so the restart is still pending when
// it is checked.
void ExpectRunningAgain(CKxOscillographDlg& d) {
  EXPECT_EQ(d.Button(kIdRecord)->GetState(), 0);
  EXPECT_EQ(d.Button(kIdRun)->GetState(), 1);
  EXPECT_EQ(d.Settings().running, 1);
  EXPECT_TRUE(d.Flags().restartPending);
}

TEST_F(RecordingFixture, RecordsTheDisplayedSignalsIntoTheStartupResultFolder) {
  const std::string folder = dir_ + "/tavrix/result/";
  ui_->PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("first"));
  Run([&](CKxOscillographDlg& d) {
    WaitForData(d);
    ASSERT_GT(d.Geometry().interpFrameLength, 100);
    // Geometry and buffers are copied before the click, because acquisition restarts after the
    // recording and the file must be compared with what was displayed before.
    const SweepGeometry geometry = d.Geometry();
    const SampleBuffers buffers = d.Buffers();
    // Sample times volts per division times 10 gives volts, and another 1000 gives millivolts: 0.5
    // at 0.2 V/div is 0.5 * 2000 = 1000 mV. Slot 0 is a filler so that channel numbers index
    // directly.
    const std::array<double, 3> factor = {
        0, d.VoltsTable(1).ValueAtIndex(d.Settings().voltsPerDivIndex[1]) * 10000.0,
        d.VoltsTable(2).ValueAtIndex(d.Settings().voltsPerDivIndex[2]) * 10000.0};
    d.Button(kIdRecord)->Click();
    ExpectRunningAgain(d);

    ASSERT_EQ(ui_->SaveFileRequests().size(), 1u);
    EXPECT_EQ(ui_->SaveFileRequests()[0].initialFolder, folder);
    EXPECT_EQ(ui_->SaveFileRequests()[0].proposedName, "osc_signal_001.dtu");
    EXPECT_TRUE(ui_->MessageBoxes().empty());

    const std::string text = Read(folder + "first.dtu");
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    const std::vector<std::string> lines = Lines(text.substr(3));
    ASSERT_EQ(lines.size(), 5u + static_cast<size_t>(geometry.interpFrameLength));
    EXPECT_EQ(lines[0], "Временная реализация сигнала");
    EXPECT_EQ(lines[3], "Время\tКанал1\tКанал2");
    EXPECT_EQ(lines[4], "мкc\tмВ\tмВ");
    // Live samples, not zeros: the sine of channel 1 swings.
    bool swings = false;
    // Every 97th point is compared. Its time is in microseconds: with a 0.01 s window of 1000
    // points, point 97 is at 970.
    for (int i = 0; i < geometry.interpFrameLength; i += 97) {
      const std::string expect =
          G(i * static_cast<double>(geometry.windowSeconds) / geometry.interpFrameLength * 1e6) +
          "\t" + G(buffers.display[1][static_cast<size_t>(i)] * factor[1]) + "\t" +
          G(buffers.display[2][static_cast<size_t>(i)] * factor[2]);
      ASSERT_EQ(lines[5 + static_cast<size_t>(i)], expect) << i;
      swings = swings || std::abs(buffers.display[1][static_cast<size_t>(i)]) > 0.01;
    }
    EXPECT_TRUE(swings);
    EXPECT_EQ(ext_->RecordStrings().lastFilePath, folder + "first.dtu");
    EXPECT_EQ(ext_->RecordStrings().folder, folder);
    EXPECT_EQ(ext_->RecordStrings().prefix, "osc_signal_");
    d.OnCancel();
  });
}

TEST_F(RecordingFixture, CancelWritesNothingAndRunsAgain) {
  ui_->PushSaveFileAnswer(ui::HeadlessUi::CancelFile());
  Run([&](CKxOscillographDlg& d) {
    WaitForData(d);
    d.Button(kIdRecord)->Click();
    ExpectRunningAgain(d);
    EXPECT_EQ(ui_->SaveFileRequests().size(), 1u);
    EXPECT_EQ(Entries(dir_ + "/tavrix/result"), 0u);
    // After a cancel the last path is the plain default name, without a number and without the
    // user's choice.
    EXPECT_EQ(ext_->RecordStrings().lastFilePath, dir_ + "/tavrix/result/osc_signal.dtu");
    ui_->Advance(300);
    EXPECT_EQ(d.Settings().running, 1);
    d.OnCancel();
  });
}

TEST_F(RecordingFixture, AFileThatCannotBeWrittenIsToldAndAcquisitionRunsAgain) {
  const std::string folder = dir_ + "/tavrix/result/";
  // The chosen name is a folder already: the file cannot take its place.
  ui_->PushSaveFileAnswer(ui::HeadlessUi::ChooseFile("taken.dtu"));
  Run([&](CKxOscillographDlg& d) {
    WaitForData(d);
    // mkdir makes one level at a time, so the parent comes first. A result of 0 also proves that
    // nothing had created these folders before the recording.
    ASSERT_EQ(::mkdir((dir_ + "/tavrix").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "taken.dtu").c_str(), 0755), 0);
    d.Button(kIdRecord)->Click();
    ExpectRunningAgain(d);
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, "Не удалось записать сигнал в файл\n" + folder +
                                               "taken.dtu\n" + std::strerror(EISDIR));
    EXPECT_EQ(ui_->MessageBoxes()[0].caption, "Velmora");
    // The one entry is the "taken.dtu" folder made above.
    EXPECT_EQ(Entries(folder), 1u); // no temporary file left
    ui_->Advance(300);
    EXPECT_EQ(d.Settings().running, 1);
    d.OnCancel();
  });
}

} // namespace
} // namespace velmora::test
