// The spectrum window on the headless back end: its initialisation, layout,
// channel buttons, window selector, closing, the kept settings and the graphs
// it feeds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AllocationCounter.h"
#include "analysis/FrequencyWindowDlg.h"
#include "ui/HeadlessUi.h"
#include "ui/WindowMessages.h"

namespace velmora {
namespace {

constexpr double kPi = 3.14159265358979323846;

class SpectrumDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.OnMessage(kMsgSpectrumWindowClosed, [this](uintptr_t, intptr_t) {
      ++closedMessages_;
      return intptr_t{0};
    });
  }
  // Client size W × H, as the window's view reports it.
  void Resize(int w, int h) { dlg_->SendMessage(ui::WM_SIZE, ui::SIZE_RESTORED, ui::MakeSizeParam(w, h)); }
  static ui::Rect R(int x, int y, int w, int h) { return ui::Rect{x, y, x + w, y + h}; }

  ui::HeadlessUi ui_;
  ui::CDialog owner_;
  int closedMessages_ = 0;
  std::unique_ptr<CSpectrDlg> dlg_ = std::make_unique<CSpectrDlg>();
};

TEST_F(SpectrumDialog, FirstShowCreatesTheToolWindowWithItsTextsAndDefaults) {
  EXPECT_FALSE(dlg_->IsCreatedWindow());
  ASSERT_TRUE(dlg_->Show(&owner_));
  EXPECT_TRUE(dlg_->IsCreatedWindow());
  EXPECT_TRUE(dlg_->IsWindowVisible());
  EXPECT_EQ(ui_.ModelessOwner(*dlg_), &owner_);
  EXPECT_EQ(dlg_->GetWindowText(), "Спектр");
  EXPECT_EQ(dlg_->ChannelButton(kChannel1)->GetCaption(), "Канал1");
  EXPECT_EQ(dlg_->ChannelButton(kChannel2)->GetCaption(), "Канал2");
  EXPECT_EQ(dlg_->WindowCaption()->GetText(), "Весовое окно");
  EXPECT_EQ(dlg_->WindowList()->Items(),
            (std::vector<std::string>{"Прямоугольное", "Хана", "Хэмминга", "Блэкмана", "Барлета", "Блэкмана стд"}));
  EXPECT_EQ(dlg_->WindowList()->GetSelectedIndex(), 0);
  EXPECT_EQ(dlg_->WindowIndex(), 0);
  EXPECT_TRUE(dlg_->IsChannelShown(kChannel1));
  EXPECT_FALSE(dlg_->IsChannelShown(kChannel2));
  EXPECT_EQ(dlg_->ChannelButton(kChannel1)->GetState(), 1);
  EXPECT_EQ(dlg_->ChannelButton(kChannel2)->GetState(), 0);
  for (int ch : {kChannel1, kChannel2}) {
    const ui::CGridgl& g = *dlg_->Graph(ch);
    EXPECT_EQ(g.LevelUnit(), "мВ");
    EXPECT_EQ(g.FrequencyFormat(), "Частота %8.1fГц");
    EXPECT_EQ(g.LevelFormat(), "Канал" + std::to_string(ch) + " уровень(СКЗ) %5.1fмВ");
    for (auto [id, v] : {std::pair{44, 1}, {8, 1}, {18, 0}, {10, 0}, {9, 0}, {38, 1}})
      EXPECT_EQ(g.Switch(id), v) << id;
  }
  EXPECT_EQ(dlg_->Graph(kChannel1)->GetDlgCtrlID(), 1185);
  EXPECT_EQ(dlg_->Graph(kChannel2)->GetDlgCtrlID(), 1184);
  // Solid black behind everything.
  const intptr_t colour = dlg_->SendMessage(ui::WM_CTLCOLORDLG);
  ASSERT_TRUE(ui::IsColourAnswer(colour));
  EXPECT_EQ(colour & 0xFFFFFF, 0);
  // Shown again: not made again.
  dlg_->Hide();
  ASSERT_TRUE(dlg_->Show(&owner_));
  EXPECT_EQ(ui_.ModelessWindows().size(), 1u);
}

TEST_F(SpectrumDialog, LayoutFollowsTheFractionsForOneAndTwoGraphs) {
  ASSERT_TRUE(dlg_->Show(&owner_));
  Resize(730, 530);
  // Top row at 2 % and 7.5 % of 530; x0 = 36, buttons 109 wide, step 145.
  EXPECT_EQ(dlg_->ChannelButton(kChannel1)->GetWindowRect(), R(36, 10, 109, 39));
  EXPECT_EQ(dlg_->ChannelButton(kChannel2)->GetWindowRect(), R(181, 10, 109, 39));
  EXPECT_EQ(dlg_->WindowCaption()->GetWindowRect(), R(362, 10, 109, 39));
  EXPECT_EQ(dlg_->WindowList()->GetWindowRect(), R(471, 10, 146, 39));
  // One graph: 86.5 % of 530 high, from 11.5 % down.
  EXPECT_EQ(dlg_->Graph(kChannel1)->GetWindowRect(), R(14, 60, 700, 458));
  EXPECT_FALSE(dlg_->Graph(kChannel2)->IsWindowVisible());
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel2));
  // Two: (0.865 − 0.02) × 530 = 447 shared, 223 each, 10 apart.
  EXPECT_EQ(dlg_->Graph(kChannel1)->GetWindowRect(), R(14, 60, 700, 223));
  EXPECT_EQ(dlg_->Graph(kChannel2)->GetWindowRect(), R(14, 293, 700, 223));
  EXPECT_TRUE(dlg_->Graph(kChannel2)->IsWindowVisible());
  // Only channel 2: it takes the first place.
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel1));
  EXPECT_FALSE(dlg_->Graph(kChannel1)->IsWindowVisible());
  EXPECT_EQ(dlg_->Graph(kChannel2)->GetWindowRect(), R(14, 60, 700, 458));
  // A larger window lays the same fractions out again.
  Resize(1460, 1060);
  EXPECT_EQ(dlg_->Graph(kChannel2)->GetWindowRect().Width(), 1401);
  ui::MinMaxInfo info;
  dlg_->SendMessage(ui::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  EXPECT_GT(info.minTrackWidth, 0);
  EXPECT_GT(info.minTrackHeight, 0);
}

TEST_F(SpectrumDialog, TheLastShownChannelButtonStaysPressed) {
  ASSERT_TRUE(dlg_->Show(&owner_));
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel1)); // releasing the only one
  EXPECT_EQ(dlg_->ChannelButton(kChannel1)->GetState(), 1);
  EXPECT_TRUE(dlg_->IsChannelShown(kChannel1));
  EXPECT_TRUE(dlg_->Graph(kChannel1)->IsWindowVisible());
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel2));
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel1)); // now it may go
  EXPECT_FALSE(dlg_->IsChannelShown(kChannel1));
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel2)); // and channel 2 stays
  EXPECT_EQ(dlg_->ChannelButton(kChannel2)->GetState(), 1);
  EXPECT_TRUE(dlg_->IsChannelShown(kChannel2));
}

TEST_F(SpectrumDialog, SelectorPicksTheWindowOfItsItem) {
  ASSERT_TRUE(dlg_->Show(&owner_));
  ASSERT_TRUE(dlg_->SelectWindow(4));
  EXPECT_EQ(dlg_->WindowIndex(), 4);
  EXPECT_EQ(dlg_->WindowList()->GetCurrentText(), "Барлета");
  EXPECT_FALSE(dlg_->SelectWindow(6));
  EXPECT_EQ(dlg_->WindowIndex(), 4);
}

TEST_F(SpectrumDialog, ClosingPostsToTheOwnerAndHides) {
  ASSERT_TRUE(dlg_->Show(&owner_));
  dlg_->OnClose(); // the close box
  EXPECT_FALSE(dlg_->IsWindowVisible());
  EXPECT_EQ(closedMessages_, 0); // posted, not sent
  ui_.DeliverPosted();
  EXPECT_EQ(closedMessages_, 1);
  ASSERT_TRUE(dlg_->Show(&owner_));
  dlg_->OnCancel(); // Escape does the same
  ui_.DeliverPosted();
  EXPECT_EQ(closedMessages_, 2);
  dlg_->OnOK(); // Enter does nothing
  ui_.DeliverPosted();
  EXPECT_EQ(closedMessages_, 2);
}

TEST_F(SpectrumDialog, KeptSettingsComeBackWithoutAPointerAndLiveOnesGoOut) {
  // States as an earlier run left them.
  CSpectrDlg earlier;
  ASSERT_TRUE(earlier.Show(&owner_));
  earlier.Graph(kChannel2)->SetAveragedFrames(16);
  earlier.Graph(kChannel2)->SetPointer(12, 34);
  earlier.Graph(kChannel1)->SetDecibelScale(true);
  CSpectrSaves saves = earlier.TakeSaves();
  saves.shown = {0, 0, 1};
  saves.windowIndex = 5;

  dlg_->LoadSaves(saves);
  EXPECT_TRUE(dlg_->SavesLoaded());
  // Before the window exists the kept copy goes out as it came.
  EXPECT_EQ(dlg_->TakeSaves().windowIndex, 5);
  ASSERT_TRUE(dlg_->Show(&owner_));
  EXPECT_FALSE(dlg_->IsChannelShown(kChannel1));
  EXPECT_TRUE(dlg_->IsChannelShown(kChannel2));
  EXPECT_EQ(dlg_->ChannelButton(kChannel1)->GetState(), 0);
  EXPECT_EQ(dlg_->ChannelButton(kChannel2)->GetState(), 1);
  EXPECT_EQ(dlg_->WindowIndex(), 5);
  EXPECT_EQ(dlg_->WindowList()->GetCurrentText(), "Блэкмана стд");
  EXPECT_EQ(dlg_->Graph(kChannel2)->AveragedFrames(), 16);
  EXPECT_TRUE(dlg_->Graph(kChannel1)->DecibelScale());
  EXPECT_FALSE(dlg_->Graph(kChannel2)->HasPointer());
  EXPECT_EQ(dlg_->Graph(kChannel2)->PointerX(), 0xFFFF);

  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel1));
  ASSERT_TRUE(dlg_->SelectWindow(2));
  const CSpectrSaves live = dlg_->TakeSaves();
  EXPECT_EQ(live.shown, (std::array<int32_t, 3>{0, 1, 1}));
  EXPECT_EQ(live.windowIndex, 2);
  ui::CGridgl probe;
  ASSERT_EQ(probe.RestoreState(live.graphStates[kChannel2]), 1);
  EXPECT_EQ(probe.AveragedFrames(), 16);
}

TEST_F(SpectrumDialog, SavedFlagsShowingNothingBringChannelOneBack) {
  CSpectrSaves saves; // graph states all zero, as of a run that never opened it
  saves.shown = {0, 0, 0};
  dlg_->LoadSaves(saves);
  ASSERT_TRUE(dlg_->Show(&owner_));
  EXPECT_TRUE(dlg_->IsChannelShown(kChannel1));
  EXPECT_EQ(dlg_->ChannelButton(kChannel1)->GetState(), 1);
  EXPECT_EQ(dlg_->Graph(kChannel1)->LevelUnit(), "мВ"); // the zero block changed nothing
}

TEST_F(SpectrumDialog, ShownGraphsGetTheirSpectraAveragedWhenAsked) {
  SweepGeometry g;
  g.frameLength = g.interpFrameLength = 1000;
  g.windowSeconds = 1e-3f; // 1 µs points, bins of 1/(2048 µs)
  SampleBuffers b;
  for (auto& d : b.display) d.assign(1000, 0.0);
  for (int i = 0; i < 1000; ++i) b.display[kChannel1][static_cast<size_t>(i)] = 0.1 * std::sin(2 * kPi * 125 * i / 1000.0);
  dlg_->ResizeSpectrumBuffers(1000);
  // Before the window exists the spectra are computed but go nowhere.
  dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
  EXPECT_NEAR(dlg_->Calc().Output(kChannel1)[256], 200.0f, 1e-2f);
  ASSERT_TRUE(dlg_->Show(&owner_));
  dlg_->UpdateFrequencyAxis(g);
  ui::CGridgl& g1 = *dlg_->Graph(kChannel1);
  EXPECT_EQ(g1.PointCount(), 501);
  EXPECT_NEAR(g1.AxisMax(), 501 / 2.048e-3, 0.1); // 501 bins of 1/(2048 µs)
  EXPECT_EQ(g1.FrequencyUnit(), "Гц");
  dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
  EXPECT_NEAR(g1.Points()[256], 200.0f, 1e-2f);
  EXPECT_EQ(dlg_->Graph(kChannel2)->Points()[256], 0.0f); // not shown
  EXPECT_NEAR(g1.PointX(256), 125000.0, 0.1); // 125 periods in 1 ms
  // Averaging: a quiet tick after a loud one reads the root of the mean power.
  g1.UserSetAveragedFrames(4);
  dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
  for (auto& v : b.display[kChannel1]) v = 0.0;
  dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
  EXPECT_NEAR(g1.Points()[256], 200.0f / std::sqrt(2.0f), 1e-2f);
  // Another window restarts it.
  ASSERT_TRUE(dlg_->SelectWindow(1));
  dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
  EXPECT_NEAR(g1.Points()[256], 0.0f, 1e-6f);
}

int g_workArrays = 0;
double* CountedReal(int n) {
  ++g_workArrays;
  return nspdMalloc(n);
}
DCplx* CountedComplex(int n) {
  ++g_workArrays;
  return nspzMalloc(n);
}

TEST_F(SpectrumDialog, ATickAllocatesNothingButTheWorkArrays) {
  SweepGeometry g;
  g.frameLength = g.interpFrameLength = 8064;
  g.windowSeconds = 0.115f;
  SampleBuffers b;
  for (auto& d : b.display) d.assign(8064, 0.0);
  for (int i = 0; i < 8064; ++i) b.display[kChannel2][static_cast<size_t>(i)] = 0.2 * std::sin(0.01 * i);
  dlg_->Calc().SetAllocator(SpectrumAllocator{CountedReal, CountedComplex});
  dlg_->ResizeSpectrumBuffers(8064);
  ASSERT_TRUE(dlg_->Show(&owner_));
  dlg_->UpdateFrequencyAxis(g);
  ASSERT_TRUE(dlg_->ClickChannelButton(kChannel2));
  dlg_->Graph(kChannel2)->UserSetAveragedFrames(16);
  dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f}); // the averager's arrays, the weights, the plan
  g_workArrays = 0;
  const long before = AllocationCount();
  for (int tick = 0; tick < 5; ++tick) dlg_->UpdateSpectrum(b, {0.2f, 0.2f, 0.2f});
  EXPECT_EQ(AllocationCount() - before, 0);
  EXPECT_EQ(g_workArrays, 5 * 2 * 2); // per spectrum: samples and transform
}

} // namespace
} // namespace velmora
