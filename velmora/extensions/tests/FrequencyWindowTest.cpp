// The whole program with its real extensions on the headless back end and the
// simulated module (1 kHz sine on channel 1): "СПЕКТР" opens the spectrum
// window with the sine's peak at 1 kHz on its axis, closing the window
// releases the button, and showing it again reuses the same window.
#include "ProgramFixture.h"

#include <algorithm>

#include "panel/PanelTexts.h"

namespace velmora {
namespace {

class SpectrumProgram : public test::ProgramFixture {};

TEST_F(SpectrumProgram, TheButtonOpensTheWindowWithTheSinePeakAtOneKilohertz) {
  bool checked = false;
  Run([&](CKxOscillographDlg& d) {
    CSpectrDlg& spectrum = ext_->SpectrumWindow();
    Live(300);
    ASSERT_EQ(d.Settings().running, 1);
    EXPECT_FALSE(spectrum.IsCreatedWindow());
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    EXPECT_EQ(d.Settings().spectrumOn, 1);
    ASSERT_TRUE(spectrum.IsCreatedWindow());
    EXPECT_TRUE(spectrum.IsWindowVisible());
    EXPECT_EQ(ui_->ModelessOwner(spectrum), &d);
    Live(600);

    const ui::CGridgl& g = *spectrum.Graph(kChannel1);
    ASSERT_GT(g.PointCount(), 0);
    ASSERT_EQ(static_cast<size_t>(g.PointCount()), spectrum.Calc().Output(kChannel1).size());
    const auto& pts = g.Points();
    const int peak = static_cast<int>(std::max_element(pts.begin(), pts.end()) - pts.begin());
    const FrequencyAxis& axis = spectrum.Axis();
    EXPECT_NEAR(g.PointX(peak) * axis.unitScale, 1000.0, axis.binHz)
        << "unit " << axis.unitLabel << " bin " << axis.binHz;
    // The module's 1 V sine at the default 0.2 V/div: about 1000 mV at its
    // peak, the window's scalloping allowed for.
    EXPECT_GT(pts[static_cast<size_t>(peak)], 800.0f);
    EXPECT_LT(pts[static_cast<size_t>(peak)], 1010.0f);
    EXPECT_EQ(g.FrequencyFormat(), "Частота %8.1f" + axis.unitLabel);

    // The close box: the main window hides it and releases "СПЕКТР".
    spectrum.OnClose();
    ui_->DeliverPosted();
    EXPECT_FALSE(spectrum.IsWindowVisible());
    EXPECT_EQ(d.Button(kIdSpectrum)->GetState(), 0);
    EXPECT_EQ(d.Settings().spectrumOn, 0);
    const auto frozen = g.Points();
    Live(200);
    EXPECT_EQ(g.Points(), frozen); // nothing computed while it is closed

    // Pressed again: the same window, shown again.
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    EXPECT_TRUE(spectrum.IsWindowVisible());
    EXPECT_EQ(ui_->ModelessWindows().size(), 1u);
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click()); // and released from the panel
    EXPECT_FALSE(spectrum.IsWindowVisible());
    checked = true;
  });
  EXPECT_TRUE(checked);
}

TEST_F(SpectrumProgram, AnotherTimeBaseMovesTheAxisAndKeepsThePeakAtItsFrequency) {
  Run([&](CKxOscillographDlg& d) {
    CSpectrDlg& spectrum = ext_->SpectrumWindow();
    Live(200);
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    const double before = spectrum.Axis().binHz;
    // One step faster on the time base list, as a user turns it.
    ui::CKxregulatorctrl1* timebase = d.List(kIdTimebase);
    ASSERT_NE(timebase, nullptr);
    ASSERT_TRUE(timebase->UserSelect(timebase->GetSelectedIndex() - 1));
    Live(700);
    EXPECT_GT(spectrum.Axis().binHz, before);
    const ui::CGridgl& g = *spectrum.Graph(kChannel1);
    const auto& pts = g.Points();
    const int peak = static_cast<int>(std::max_element(pts.begin(), pts.end()) - pts.begin());
    EXPECT_NEAR(g.PointX(peak) * spectrum.Axis().unitScale, 1000.0, spectrum.Axis().binHz);
  });
}

bool g_noTransformMemory = false;
DCplx* ComplexUnlessRefused(int n) { return g_noTransformMemory ? nullptr : nspzMalloc(n); }

TEST_F(SpectrumProgram, RunningOutOfMemorySaysSoOnceAndReopeningTriesAgain) {
  Run([&](CKxOscillographDlg& d) {
    Live(200);
    CSpectrDlg& spectrum = ext_->SpectrumWindow();
    spectrum.Calc().SetAllocator(SpectrumAllocator{nspdMalloc, ComplexUnlessRefused});
    g_noTransformMemory = true;
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    Live(500);
    g_noTransformMemory = false;
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, kStrMemoryFailed);
    EXPECT_EQ(ui_->MessageBoxes()[0].owner, &d);
    const auto& pts = spectrum.Graph(kChannel1)->Points();
    EXPECT_EQ(*std::max_element(pts.begin(), pts.end()), 0.0f);
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click()); // closed from the panel
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click()); // and opened again
    Live(300);
    EXPECT_GT(*std::max_element(pts.begin(), pts.end()), 500.0f);
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u);
  });
  g_noTransformMemory = false;
}

// The settings file keeps the positions of the graph state block where the
// graph holds its options: they come back at the next start.
TEST_F(SpectrumProgram, TheGraphsOptionsComeBackThroughTheSettingsFile) {
  Run([&](CKxOscillographDlg& d) {
    Live(200);
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    CSpectrDlg& spectrum = ext_->SpectrumWindow();
    ASSERT_TRUE(spectrum.ClickChannelButton(kChannel2));
    spectrum.Graph(kChannel2)->UserSetAveragedFrames(16);
    spectrum.Graph(kChannel2)->UserSetDecibelScale(true);
    spectrum.Graph(kChannel1)->UserSetPeakReadout(true);
    spectrum.Graph(kChannel2)->SetPointer(40, 40);
  }); // the shutdown writes the file
  // A new start of the program on the same configuration folder.
  dlg_.reset();
  ext_ = std::make_unique<CProgramExtensions>();
  Run([&](CKxOscillographDlg& d) {
    CSpectrDlg& spectrum = ext_->SpectrumWindow();
    ASSERT_TRUE(spectrum.SavesLoaded());
    ASSERT_TRUE(d.Button(kIdSpectrum)->Click());
    EXPECT_EQ(spectrum.Graph(kChannel2)->AveragedFrames(), 16);
    EXPECT_TRUE(spectrum.Graph(kChannel2)->DecibelScale());
    EXPECT_FALSE(spectrum.Graph(kChannel1)->DecibelScale());
    EXPECT_TRUE(spectrum.Graph(kChannel1)->PeakReadout());
    EXPECT_FALSE(spectrum.Graph(kChannel2)->HasPointer());
    EXPECT_EQ(spectrum.Graph(kChannel2)->LevelUnit(), "мВ");
  });
}

} // namespace
} // namespace velmora
