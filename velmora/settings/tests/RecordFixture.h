// A recorder over a state the test sets (settings, geometry, display buffers)
// on the headless back end, in a temporary folder, with a fixed clock.
#ifndef SETTINGS_TESTS_RECORDFIXTURE_H
#define SETTINGS_TESTS_RECORDFIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "path/CDOrlixPath.h"
#include "settings/CSignalRecorder.h"
#include "ui/HeadlessUi.h"

namespace velmora::test {

// Gives each test its own folder, settings, geometry and buffers, and one recorder working on
// them. A test changes the members, then calls Record, which passes pointers to them through
// Source.
class RecordFixture : public ::testing::Test {
 public:
  // Names in dir, hidden ones included, one a line.
  static std::string Listing(const std::string& dir) {
    // Errors of ls are dropped, so a folder that doesn't exist lists as an empty string, just as
    // an empty one does.
    std::string out;
    const std::string cmd = "ls -A '" + dir + "' 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p))
        out += buf;
      ::pclose(p);
    }
    return out;
  }

 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array.
    char tmpl[] = "/tmp/velmora_record_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    startup_ = dir_ + "/tavrix/result";
    strings_ = DefaultWriteSignalSaves(dir_ + "/rec");
    recorder_ = std::make_unique<CSignalRecorder>(strings_, pathService_, RecordTexts{}, startup_);
    // The clock reads now_ at each call, so a time set later in a test still takes effect.
    recorder_->SetClock([this] { return now_; });
    now_.tm_year = 2021 - 1900;
    now_.tm_mon = 3; // April
    now_.tm_mday = 3;
    now_.tm_hour = 9;
    now_.tm_min = 5;
    now_.tm_sec = 7;
    geometry_.windowSeconds = 0.00287f;
    SetPoints(7);
  }
  void TearDown() override {
    // The recorder goes before its folder does. Write permission is restored first, because rm
    // can't empty a folder that a test has made read-only.
    recorder_.reset();
    std::system(("chmod -R u+w '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'").c_str());
  }

  // Display buffers of n points with distinct values per channel.
  void SetPoints(int n) {
    // Values differ by channel and point and change sign: channel 1 at point 0 holds 2 * 0.0123 *
    // -3 + 0.25 = 0.1762.
    geometry_.interpFrameLength = n;
    for (int ch = 0; ch < kChannelCount; ++ch) {
      auto& d = buffers_.display[static_cast<size_t>(ch)];
      d.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        d[static_cast<size_t>(i)] = (ch + 1) * 0.0123 * (i - 3) + 0.25 * ch;
    }
    buffers_.holdsSamples = true;
  }
  RecordSource Source() const {
    RecordSource s;
    s.settings = &settings_;
    s.geometry = &geometry_;
    s.buffers = &buffers_;
    // By RecordFactor these steps give factors of 1, 2000 and 500.
    s.voltsPerDivStep = {0.0, 0.2, 0.05};
    return s;
  }
  CSignalRecorder::Outcome Record() { return recorder_->ChooseRecordFile(nullptr, Source()); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
  std::string startup_;
  ui::HeadlessUi ui_;
  path::CDOrlixPath pathService_;
  CWriteSignalSaves strings_;
  std::unique_ptr<CSignalRecorder> recorder_;
  std::tm now_{};
  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
};

} // namespace velmora::test

#endif
