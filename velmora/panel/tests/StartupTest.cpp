// The whole program started on the simulated module: start-up order, what the
// panel and the display show, live data, and the About box.
#include "PanelFixture.h"

#include "acquisition/ScopeConstants.h"
#include <com/Registry.h>

#include "panel/CAboutDlg.h"
#include "ui/WindowMessages.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace velmora::test {
namespace {

using Startup = PanelFixture;

// The display keeps colours in its own precision: each part within one step.
::testing::AssertionResult NearColour(ui::OleColor got, ui::OleColor want) {
  // Compares the three low bytes of the two values one at a time and ignores the top byte. A part
  // of 104 or 106 passes for a wanted 105, while 103 fails and names both whole colours in hex.
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 1)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Startup, RunsItsStepsInOrderAndEndsRunning) {
  Run([&](CKxOscillographDlg& d) {
    // The comparison covers order and length, so adding, dropping or moving a start-up step needs
    // this list changed too. The device is opened and set running only after the timer step.
    const std::vector<std::string> expected = {
        "base",    "directories", "title",    "state",   "layouts", "lists",   "settings",
        "colours", "display",     "restore",  "feed",     "library", "timer",
        "device",  "run"};
    EXPECT_EQ(d.StartupSteps(), expected);
    EXPECT_EQ(d.GetWindowText(), "Velmora");
    EXPECT_EQ(d.SettingsFileName(), "Velmora.cfg");
    EXPECT_EQ(d.RecordPrefix(), "osc_signal_");
    EXPECT_TRUE(d.AcquisitionLibraryLoaded());
    EXPECT_TRUE(d.Flags().deviceOpen);
    EXPECT_EQ(d.Settings().running, 1);
    EXPECT_EQ(d.Button(kIdRun)->GetState(), 1);
    EXPECT_EQ(d.Button(kIdRun)->GetCaption(), "ПУСК");
    // Both periods equal the step the tests pass to Advance, so a loop of Advance(100) counts
    // ticks. Another period here would change what those loops mean.
    EXPECT_EQ(ui_->TimerPeriod(d, 1), 100u);
    EXPECT_EQ(ui_->TimerPeriod(d, 4), 100u);
    // Run's restart read the geometry back from the module.
    EXPECT_FALSE(d.Flags().restartPending);
    EXPECT_FALSE(d.Flags().geometryChanged);
    EXPECT_GT(d.Geometry().packetsPerFrame, 0);
    // Asks the simulated module itself, not the panel's own flags, whether it runs. The mask
    // leaves room for other state bits.
    EXPECT_NE(KxSimDeviceState(0) & KXSIM_STATE_RUNNING, 0);
    EXPECT_TRUE(ui_->MessageBoxes().empty());
    // The record got every panel field at once after opening.
    const DeviceParamBlock& p = d.Device().Current().params;
    // Ten divisions of 200 mV make the 2.0 V range. The level of 3 divisions is 0.6 V, or 0.3 of
    // that range, and 19660 is the whole part of 0.3 × 65536.
    EXPECT_FLOAT_EQ(p.InputRange(1), 2.0f);
    EXPECT_EQ(p.TriggerChannel(), 1);
    EXPECT_EQ(p.TriggerLevel(), 19660); // 3 divisions
    EXPECT_EQ(p.Averages(), 4);
  });
}

TEST_F(Startup, PanelShowsItsRussianTextsAndFilledLists) {
  Run([&](CKxOscillographDlg& d) {
    // The whole string is compared, so the padding blanks are part of the expected caption and
    // trimming them fails the test.
    EXPECT_EQ(d.Label(kIdCapPosition1)->GetText(), "  Позиция  ");
    EXPECT_EQ(d.Label(kIdCapVolts2)->GetText(), " Вольт/дел ");
    EXPECT_EQ(d.Label(kIdCapCoupling1)->GetText(), "   Вход    ");
    EXPECT_EQ(d.Label(kIdCapInterpolation)->GetText(), "Интерполяция");
    EXPECT_EQ(d.Label(kIdCapAcquisition)->GetText(), " Сбор данных ");
    EXPECT_EQ(d.Label(kIdCapTriggerMode)->GetText(), "   Режим   ");
    EXPECT_EQ(d.Button(kIdMath)->GetCaption(), "МАТЕМАТ");
    EXPECT_EQ(d.Button(kIdExpand)->GetCaption(), "РАЗВЕРНУТЬ");
    EXPECT_EQ(d.Button(kIdExit)->GetCaption(), "ВЫХОД");

    ui::CKxregulatorctrl1* timebase = d.List(kIdTimebase);
    // Checked with ASSERT because front() and back() on an empty list are undefined. A failure
    // leaves only the lambda, not the test function around it.
    ASSERT_EQ(timebase->GetItemCount(), 30);
    EXPECT_EQ(timebase->Items().front(), "10.0 нс");
    EXPECT_EQ(timebase->Items().back(), "50.0 с");
    EXPECT_EQ(timebase->GetCurrentText(), "250 мкс");
    for (int id : {kIdVolts1, kIdVolts2}) {
      ASSERT_EQ(d.List(id)->GetItemCount(), 11);
      // The volts lists run from the largest step to the smallest, the opposite direction to the
      // time base list, so an index grows towards finer volts but slower sweeps.
      EXPECT_EQ(d.List(id)->Items().front(), "5.00 В");
      EXPECT_EQ(d.List(id)->Items().back(), "2.00 мВ");
      EXPECT_EQ(d.List(id)->GetCurrentText(), "200 мВ");
    }
    EXPECT_EQ(d.List(kIdInterpolation)->Items(),
              (std::vector<std::string>{"НЕТ", "ЛИНЕЙНАЯ", "SIN(X)/X"}));
    EXPECT_EQ(d.List(kIdInterpolation)->GetCurrentText(), "ЛИНЕЙНАЯ");
    EXPECT_EQ(d.List(kIdPersistence)->Items().size(), 6u);
    EXPECT_EQ(d.List(kIdAverages)->GetCurrentText(), "4");
    EXPECT_EQ(d.List(kIdAcquisition)->GetCurrentText(), "УСРЕДНЕНИЕ");
    EXPECT_EQ(d.List(kIdTriggerSource)->GetCurrentText(), "КАНАЛ 1");
    // These two start values also fix the display positions that
    // DisplayShowsLabelsColoursAndCaptions expects, so a new default has to be carried over there.
    EXPECT_FLOAT_EQ(d.Knob(kIdPosition1)->GetValue(), 2.5f);
    EXPECT_FLOAT_EQ(d.Knob(kIdLevel)->GetValue(), 3.0f);
    // Math is off by default: its column greys out.
    EXPECT_FALSE(d.Knob(kIdPositionMath)->IsWindowEnabled());
    EXPECT_EQ(d.Knob(kIdPositionMath)->GetColour(ui::CKxindicatorctrl1::kColourBackground),
              ui::MakeRgb(128, 128, 128));
    EXPECT_EQ(d.Knob(kIdPosition1)->GetColour(ui::CKxindicatorctrl1::kColourText),
              ui::MakeRgb(218, 165, 32));
    EXPECT_EQ(d.Button(kIdChannel1)->GetColour(ui::CKxbuttonctrl1::kColourText),
              ui::MakeRgb(128, 255, 0));
  });
}

TEST_F(Startup, DisplayShowsLabelsColoursAndCaptions) {
  Run([&](CKxOscillographDlg& d) {
    plotra::_DPlotra& disp = d.Display();
    EXPECT_EQ(disp.GetChannelLabel(0), L"M");
    EXPECT_EQ(disp.GetChannelLabel(1), L"1");
    EXPECT_EQ(disp.GetChannelLabel(2), L"2");
    EXPECT_EQ(disp.get_ClrBgr(), 0u);
    EXPECT_TRUE(NearColour(disp.get_ClrGrid(), ui::MakeRgb(105, 105, 105)));
    EXPECT_TRUE(NearColour(disp.GetChannelColor(1), ui::MakeRgb(240, 230, 140)));
    EXPECT_TRUE(NearColour(disp.GetChannelColor(2), ui::MakeRgb(135, 206, 250)));
    // Text fields are numbered from 0, so the highest is 21, the one SignalPathTest reads for the
    // waiting indication.
    EXPECT_EQ(disp.get_NumFields(), 22);
    EXPECT_EQ(Field(d, 15), "К1  200 мВ");
    EXPECT_EQ(Field(d, 16), "К2  200 мВ");
    EXPECT_EQ(Field(d, 17), "Гор: 250 мкс");
    // Combines the level knob with the volts of the source channel: 3.00 divisions × 200 mV gives
    // 600 mV.
    EXPECT_EQ(Field(d, 18), "Триг: К1 600 мВ (3.00дел)");
    EXPECT_EQ(Field(d, 19), "Поз: 0.00 мкс (0.00 дел)");
    EXPECT_EQ(disp.GetChannelVisible(0), 0);
    EXPECT_EQ(disp.GetChannelVisible(1), 1);
    // Positions are fractions of the screen with 0.5 at the centre and ten divisions to the whole:
    // 2.5 / 10 + 0.5 = 0.75. The 0.25 of channel 2 therefore stands for -2.5 divisions.
    EXPECT_DOUBLE_EQ(disp.GetChannelPos(1), 0.75);
    EXPECT_DOUBLE_EQ(disp.GetChannelPos(2), 0.25);
    // The level is measured from the position of its source channel, hence the sum of both knobs.
    // The result lies above 1.0, which shows that the value is passed on without being clamped to
    // the screen.
    EXPECT_DOUBLE_EQ(disp.get_SynchLevelPos(), 1.05); // (2.5 + 3) / 10 + 0.5
    // The level mark takes the colour of the trigger source, which is channel 1 at start.
    EXPECT_EQ(disp.get_ClrSynchLevel(), disp.GetChannelColor(1));
    EXPECT_EQ(disp.get_VisibleDelay(), 1);
    EXPECT_EQ(disp.get_VisibleSynchLevel(), 1);
  });
}

TEST_F(Startup, TicksBringLiveSamplesOfBothChannels) {
  Run([&](CKxOscillographDlg& d) {
    // Two clocks have to move: the sleep gives the module real time to write, and Advance fires
    // the panel's timers to read. The loop ends at the first data, or after 30 rounds, about 0.6 s
    // of sleeping.
    for (int i = 0; i < 30 && !d.Flags().dataReady; ++i) {
      ::usleep(20000); // the module writes in real time
      ui_->Advance(100);
    }
    ASSERT_TRUE(d.Flags().dataReady);
    for (int ch : {1, 2}) {
      const auto& b = d.Buffers().display[static_cast<size_t>(ch)];
      ASSERT_FALSE(b.empty());
      // Samples are fractions of the screen: 1 V over ten divisions of 0.2 V is 0.5, and 0.5 V is
      // 0.25. The limits of 0.4 and 0.2 sit a little lower, so no sample has to hit the exact
      // peak. Absolute values let a negative peak count as well.
      double peak = 0;
      for (double v : b)
        peak = std::max(peak, std::abs(v));
      // 1 V and 0.5 V peaks at 0.2 V/div: half and a quarter screen.
      EXPECT_GT(peak, ch == 1 ? 0.4 : 0.2) << "channel " << ch;
    }
    // The five measurement fields are read on every tick: field 0 is the
    // frequency of channel 1 (1 kHz) in automatic mode.
    EXPECT_EQ(Field(d, 1), "Частота");
    // Each measurement takes three text fields, with the name at 3n + 1 and the value at 3n + 2.
    // Measurement 0 thus uses 1 and 2, and the mean value in SignalPathTest, measurement 2, is
    // read at 8.
    EXPECT_EQ(Field(d, 2), "1.00 кГц");
  });
}

TEST_F(Startup, AboutBoxShowsTheProgramsVersion) {
  std::string shown;
  Run([&](CKxOscillographDlg& d) {
    // The script is queued before the command is sent, because it acts inside the modal box. It
    // copies the text out first and then clicks OK to end the box, so the text outlives the
    // dialog.
    ui_->PushModalScript([&](ui::CDialog& about) {
      shown = static_cast<CAboutDlg&>(about).VersionText().GetText();
      static_cast<CAboutDlg&>(about).OkButton().Click();
    });
    d.SendMessage(ui::WM_SYSCOMMAND, kCmdAbout);
    // The About box is the second modal run counted. The unrelated command below must leave the
    // count as it is.
    EXPECT_EQ(ui_->ModalRuns(), 2u);
    d.SendMessage(ui::WM_SYSCOMMAND, 0xF000); // another command: no About box
    EXPECT_EQ(ui_->ModalRuns(), 2u);
  });
  EXPECT_EQ(shown, VersionLine(CurrentProgramVersion()));
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // It pins the literal wording, which the line above, built with VersionLine itself, does not.
  EXPECT_EQ(shown.rfind("Velmora версия ", 0), 0u);
}

TEST_F(Startup, RemoteSwitchWithRefusedConnectionLeavesRemoteModeOff) {
  // Set before the program is created, so that the first connection attempt already meets the
  // refusal.
  ext_.connectResult = -1;
  Create({"-u"});
  Run([&](CKxOscillographDlg& d) {
    // One attempt is made and not repeated. The refusal leaves remote mode off but does not keep
    // local acquisition from starting.
    EXPECT_EQ(ext_.connects, 1);
    EXPECT_FALSE(d.Flags().remoteMode);
    EXPECT_EQ(d.Settings().running, 1);
  });
}

TEST_F(Startup, MinimumTrackingSize) {
  Run([&](CKxOscillographDlg& d) {
    ui::MinMaxInfo info;
    // The structure's address travels as the message's integer parameter and the handler fills it
    // in place, so the local has to live until SendMessage returns.
    d.SendMessage(ui::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    EXPECT_EQ(info.minTrackWidth, 500);
    EXPECT_EQ(info.minTrackHeight, 300);
  });
}

} // namespace
} // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(Startup, DisplayControlIsRegisteredOnFirstUseAndReplacesAStaleEntry) {
  // A fresh registry: nothing registered until the first creation.
  com::CLSID clsid{};
  EXPECT_EQ(com::CLSIDFromProgID(plotra::kPlotraProgId, &clsid), com::REGDB_E_CLASSNOTREG);
  plotra::_DPlotra* display = nullptr;
  ASSERT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
  // The creation handed the test a reference, which it gives back here and again after the second
  // creation.
  display->Release();
  std::string path;
  ASSERT_EQ(com::CLSIDFromProgID(plotra::kPlotraProgId, &clsid), com::S_OK);
  ASSERT_EQ(com::LibraryOfClass(clsid, &path), com::S_OK);
  EXPECT_EQ(path, PLOTRA_LIBRARY_PATH);

  // An entry naming a library that is gone is registered again.
  ASSERT_EQ(com::RegisterClassObject(clsid, plotra::kPlotraProgId, L"Plotra Control",
                                     dir_ + "/gone/libplotra.so"),
            com::S_OK);
  // Success alone would not show that the stale entry was replaced, so the registered path is read
  // again afterwards.
  ASSERT_EQ(CreateDisplayControl(PLOTRA_LIBRARY_PATH, &display), com::S_OK);
  display->Release();
  ASSERT_EQ(com::LibraryOfClass(clsid, &path), com::S_OK);
  EXPECT_EQ(path, PLOTRA_LIBRARY_PATH);
}

} // namespace
} // namespace velmora::test
