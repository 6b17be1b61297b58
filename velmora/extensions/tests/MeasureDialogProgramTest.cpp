// The whole program on the headless back end with its real extensions:
// "ИЗМЕРЕНИЯ" opens the measurement dialog, every way of closing it releases
// the button, and the cursor readouts follow the display's markers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <com/PropertyBag.h>

#include "ProgramFixture.h"
#include "analysis/CMeasureDlg.h"
#include "analysis/CursorReadout.h"

namespace velmora {
namespace {

class MeasureDialogProgramTest : public test::ProgramFixture {
 protected:
  // Presses "ИЗМЕРЕНИЯ"; user plays the operator in the dialog. Returns
  // whether the dialog ran.
  bool PressMeasure(CKxOscillographDlg& d, std::function<void(CMeasureDlg&)> user) {
    bool ran = false;
    ui_->PushModalScript([&](ui::CDialog& m) {
      ran = true;
      auto* dlg = dynamic_cast<CMeasureDlg*>(&m);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(ext_->OpenMeasureDlg(), dlg);
      EXPECT_EQ(d.Button(kIdMeasure)->GetState(), 1);
      user(*dlg);
    });
    d.Button(kIdMeasure)->Click();
    return ran;
  }

  static std::string Field(CKxOscillographDlg& d, int field) {
    return com::ToUtf8(d.Display().GetTextFieldText(field));
  }

};

TEST_F(MeasureDialogProgramTest, EveryWayOfClosingReleasesTheButton) {
  const std::pair<const char*, std::function<void(CMeasureDlg&)>> endings[] = {
      {"Установить", [](CMeasureDlg& m) { m.Button(kIdMeasureApply)->Click(); }},
      {"Отмена", [](CMeasureDlg& m) { m.Button(kIdMeasureCancel)->Click(); }},
      {"Enter", [](CMeasureDlg& m) { m.OnOK(); }},
      {"Escape", [](CMeasureDlg& m) { m.OnCancel(); }},
      {"close box", [](CMeasureDlg& m) { m.OnClose(); }},
      {"remote control", [](CMeasureDlg& m) { m.Close(true); }},
      {"left to the back end", [](CMeasureDlg&) {}},
  };
  Run([&](CKxOscillographDlg& d) {
    for (const auto& [name, end] : endings) {
      const size_t runs = ui_->ModalRuns();
      ASSERT_TRUE(PressMeasure(d, end)) << name;
      EXPECT_EQ(ui_->ModalRuns(), runs + 1) << name;
      EXPECT_EQ(ext_->OpenMeasureDlg(), nullptr) << name;
      ui_->DeliverPosted();
      EXPECT_EQ(d.Button(kIdMeasure)->GetState(), 0) << name;
    }
    // Nothing failed to be created, so no message box.
    EXPECT_TRUE(ui_->MessageBoxes().empty());
  });
}

TEST_F(MeasureDialogProgramTest, AppliedTimeCursorsFollowAMarkerDraggedOnTheDisplay) {
  Run([&](CKxOscillographDlg& d) {
    WaitForData(d);
    ASSERT_TRUE(PressMeasure(d, [](CMeasureDlg& m) {
      m.Button(kIdVertCursors)->Click();
      m.List(kIdMeasureType)->UserSelect(Cursor1Time);
      m.List(kIdMeasureType + 2)->UserSelect(Cursor1Volts);
      m.Button(kIdMeasureApply)->Click();
    }));
    ui_->DeliverPosted();
    EXPECT_EQ(d.MeasureMode(), MeasureVertCursors);
    EXPECT_EQ(d.Display().get_VisibleMarkerX(), 1);
    EXPECT_EQ(d.Display().get_VisibleMarkerY(), 0);
    EXPECT_EQ(Field(d, 1), "Курсор1,с");
    EXPECT_EQ(Field(d, 4), "Курсор1,В");
    // The stored cursor 0.3 div at 250 µs/div, horizontal position 0.
    EXPECT_EQ(Field(d, 2), "75.0 мкс");

    // The operator drags time marker 1 to the screen's middle: the display
    // reports it and the next tick reads there.
    d.Display().put_MarkerX1Pos(0.5);
    d.SyncFromDisplay();
    ui_->Advance(100);
    EXPECT_EQ(Field(d, 2), "0.00 мкс");
    // The sample under the marker, as the readout takes it.
    const SweepGeometry& g = d.Geometry();
    const auto& samples = d.Buffers().display[kChannel1];
    const int i = static_cast<int>(g.screenPoints * 0.5 + g.centreStart);
    ASSERT_LT(i, static_cast<int>(samples.size()));
    const float k = d.VoltsTable(kChannel1).ValueAtIndex(d.Settings().voltsPerDivIndex[1]) * 10.0f;
    const double volts = samples[static_cast<size_t>(i)] * k;
    const std::string text = Field(d, 5);
    ASSERT_FALSE(text.empty());
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr) * (text.find("мВ") != std::string::npos ? 1e-3 : 1.0),
                volts, std::max(0.01, std::fabs(volts) * 0.01))
        << text;
  });
}

TEST_F(MeasureDialogProgramTest, StatisticsGatherOnTheTicksAndShowInTheOpenDialog) {
  Run([&](CKxOscillographDlg& d) {
    WaitForData(d);
    for (int i = 0; i < 5; ++i) {
      ::usleep(20000);
      ui_->Advance(100);
    }
    const CMeasureStatistics& stats = d.MeasureReader().Statistics();
    ASSERT_GT(stats.Field(0).values.Count(), 0);
    // Field 0 reads the 1 kHz sine's frequency.
    EXPECT_NEAR(stats.Field(0).values.Mean(), 1000.0, 10.0);
    ASSERT_TRUE(PressMeasure(d, [&](CMeasureDlg& m) {
      const int64_t before = stats.Field(0).values.Count();
      ::usleep(20000);
      ui_->Advance(CMeasureDlg::kStatisticsPeriodMs);
      EXPECT_GT(stats.Field(0).values.Count(), before);  // the ticks go on while it is open
      EXPECT_EQ(m.Label(kIdStatisticsCell + 5)->GetText(), std::to_string(stats.Field(0).values.Count()));
      EXPECT_EQ(m.Label(kIdStatisticsCell + 1)->GetText(), "1.00 кГц");
      m.Close(false);
    }));
  });
}

}  // namespace
}  // namespace velmora
