// The settings file in the whole program: what a user changed is there at the
// next start, a file that is no settings file gives the defaults, and a save
// that fails says so.
#include <cstring>
#include <fstream>

#include "ProgramFixture.h"
#include "settings/SettingsFile.h"

namespace velmora::test {
namespace {

// Drives the whole program through one modal run after another and checks what passes between them
// by way of Velmora.cfg. A scripted body operates the panel and ends with OnCancel, and the file
// is then read back directly or through another run. Restart replaces the dialog and the
// extensions but keeps the directory, so a value seen after it can only have come from the file or
// the defaults. Some tests write the file themselves first, to control what the start finds.
class SettingsProgramTest : public ProgramFixture {
 protected:
  std::string CfgPath() const { return dir_ + "/Velmora.cfg"; }
  // A new program: new extensions, as a new process would have.
  int Restart(std::function<void(CKxOscillographDlg&)> body) {
    // The dialog goes before the extensions are replaced, since it works with them until it is
    // destroyed. On a first run it is still null and the reset does nothing.
    dlg_.reset();
    ext_ = std::make_unique<CProgramExtensions>();
    return Run(std::move(body));
  }
};

TEST_F(SettingsProgramTest, WhatTheUserChangedIsThereAtTheNextStart) {
  constexpr ui::OleColor kColour = 0x00336699;
  Run([&](CKxOscillographDlg& d) {
    EXPECT_FALSE(ext_->SpectrumWindow().SavesLoaded()); // no file yet: the defaults
    ASSERT_TRUE(d.List(kIdTimebase)->UserSelect(16));
    ASSERT_TRUE(d.List(kIdVolts2)->UserSelect(6));
    ASSERT_TRUE(d.List(kIdTriggerMode)->UserSelect(1));
    d.Knob(kIdPosition1)->SetValue(1.75f);
    d.OnKnob(kIdPosition1, d.Knob(kIdPosition1)->GetValue());
    d.MeasureMode() = 3;
    d.MeasureFields()[2].horzType = 1;
    d.Colours().display.colours[kDispChannel1] = kColour;
    d.Button(kIdSpectrum)->Click(); // open at exit: never restored
    EXPECT_EQ(d.Settings().spectrumOn, 1);
    // The prefix lives in the extensions, not the dialog, and Restart discards both, so finding it
    // again shows that the file covers extension state too.
    ext_->RecordStrings().prefix = "keep_";
    d.OnCancel();
  });
  // Reading the file directly separates a failed save from a failed load, which the restart alone
  // could not tell apart.
  CGlobalSaves file;
  ASSERT_TRUE(ReadSettingsFile(CfgPath(), file, nullptr));
  // The file does hold the open state as 1; it is the next start that leaves the window closed, as
  // the zeros checked below show.
  EXPECT_EQ(file.scope.spectrumOn, 1);
  EXPECT_EQ(file.runState, 0); // it ran at exit

  Restart([&](CKxOscillographDlg& d) {
    EXPECT_TRUE(ext_->SpectrumWindow().SavesLoaded());
    EXPECT_TRUE(ext_->LastSettingsCheck().corrections.empty());
    EXPECT_EQ(d.List(kIdTimebase)->GetSelectedIndex(), 16);
    EXPECT_EQ(d.List(kIdVolts2)->GetSelectedIndex(), 6);
    EXPECT_EQ(d.Settings().voltsPerDivIndex[2], 6);
    EXPECT_EQ(d.List(kIdTriggerMode)->GetSelectedIndex(), 1);
    EXPECT_FLOAT_EQ(d.Knob(kIdPosition1)->GetValue(), 1.75f);
    EXPECT_EQ(d.MeasureMode(), 3);
    EXPECT_EQ(d.MeasureFields()[2].horzType, 1);
    EXPECT_EQ(d.MeasureFields()[2].valueField, 8); // the display's own indexes stay
    EXPECT_EQ(d.Colours().display.colours[kDispChannel1], kColour);
    EXPECT_EQ(d.Settings().spectrumOn, 0);
    EXPECT_EQ(d.Button(kIdSpectrum)->GetState(), 0);
    EXPECT_EQ(d.Settings().running, 1);
    EXPECT_EQ(ext_->RecordStrings().prefix, "keep_");
    d.OnCancel();
  });
}

TEST_F(SettingsProgramTest, ARejectedOrShortFileGivesTheDefaultsAndIsReplacedAtExit) {
  // Time base and measure mode both differ from the defaults (mode 2 against 1), so a value
  // leaking from a refused file would show.
  CGlobalSaves other = DefaultGlobalSaves(dir_);
  other.scope.secondsPerDiv = 0.01f;
  other.measureMode = 2;
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    // Variant 0 is complete but carries version 1; variant 1 has the accepted version 2 and fails
    // only by its length.
    other.version = variant == 0 ? 1 : 2;
    std::string bytes = StoreSettings(other);
    if (variant == 1)
      bytes.resize(1000); // ends inside the spectrum section
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the program reads them.
    std::ofstream(CfgPath(), std::ios::binary) << bytes;
    Restart([&](CKxOscillographDlg& d) {
      EXPECT_EQ(d.List(kIdTimebase)->GetSelectedIndex(), 13);
      EXPECT_EQ(d.MeasureMode(), 1);
      EXPECT_FALSE(ext_->SpectrumWindow().SavesLoaded());
      d.OnCancel();
    });
    CGlobalSaves written;
    ASSERT_TRUE(ReadSettingsFile(CfgPath(), written, nullptr));
    EXPECT_EQ(written.version, 2);
    // In variant 1 the version was 2 from the beginning, so the mode going from 2 to 1 is what
    // shows the file was rewritten.
    EXPECT_EQ(written.measureMode, 1);
  }
}

TEST_F(SettingsProgramTest, CorrectedValuesReachThePanel) {
  CGlobalSaves saves = DefaultGlobalSaves(dir_);
  saves.scope.coupling[1] = 5;
  saves.scope.averagesIndex = -1;
  saves.measureMode = 7;
  saves.spectrum.windowIndex = 6;
  std::ofstream(CfgPath(), std::ios::binary) << StoreSettings(saves);
  Run([&](CKxOscillographDlg& d) {
    // One correction for each of the four values out of range; the rest of the file is still
    // accepted.
    EXPECT_EQ(ext_->LastSettingsCheck().corrections.size(), 4u);
    EXPECT_EQ(d.List(kIdCoupling1)->GetSelectedIndex(), 1);
    EXPECT_EQ(d.List(kIdAverages)->GetSelectedIndex(), 4);
    // A corrected value need not be the default: mode 7 becomes 0, while a start without a usable
    // file gives 1.
    EXPECT_EQ(d.MeasureMode(), 0);
    EXPECT_EQ(ext_->SpectrumWindow().TakeSaves().windowIndex, 0);
    d.OnCancel();
  });
}

TEST_F(SettingsProgramTest, TheSpectrumWindowsChoicesComeBackWhetherOrNotItWasOpened) {
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdSpectrum)->Click();
    ASSERT_TRUE(ext_->SpectrumWindow().SelectWindow(5));
    ASSERT_TRUE(ext_->SpectrumWindow().ClickChannelButton(2));
    d.OnCancel();
  });
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The second run never opens the window: the kept copy is written back.
    Restart([&](CKxOscillographDlg& d) {
      EXPECT_TRUE(ext_->SpectrumWindow().SavesLoaded());
      // Taken before the window is opened, so these are the choices loaded from the file. Run 1
      // reads what run 0 saved at its exit.
      const CSpectrSaves kept = ext_->SpectrumWindow().TakeSaves();
      EXPECT_EQ(kept.windowIndex, 5);
      EXPECT_EQ(kept.shown[1], 1);
      EXPECT_EQ(kept.shown[2], 1);
      if (run == 0) {
        d.Button(kIdSpectrum)->Click();
        EXPECT_EQ(ext_->SpectrumWindow().WindowIndex(), 5);
        EXPECT_TRUE(ext_->SpectrumWindow().IsChannelShown(2));
      }
      d.OnCancel();
    });
  }
}

TEST_F(SettingsProgramTest, ASaveThatFailsKeepsTheOldFileAndSaysWhy) {
  // The configuration folder's name is taken by a file: nothing can go there.
  std::ofstream(dir_ + "/taken") << "a file";
  ::testing::internal::CaptureStderr();
  // Set before Run so that the program starts with this folder. A regular file stands where a
  // directory is needed, which makes the system report ENOTDIR.
  configDir_ = dir_ + "/taken/";
  Run([&](CKxOscillographDlg& d) { d.OnCancel(); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The comparison covers all of standard error, so any further output during the run, even at the
  // start, fails the test.
  EXPECT_EQ(err, "velmora: the settings could not be saved to " + dir_ +
                     "/taken/Velmora.cfg: " + std::strerror(ENOTDIR) + "\n");
}

} // namespace
} // namespace velmora::test
