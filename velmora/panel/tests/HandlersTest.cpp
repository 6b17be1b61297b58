// Every panel handler's effect on the parameter record, the settings, the
// display and its captions.
#include "PanelFixture.h"

#include "ui/UiBackend.h"

namespace velmora::test {
namespace {

using Handlers = PanelFixture;

TEST_F(Handlers, ChannelButtonsShowAndHideTracesCaptionsAndColumns) {
  Run([&](CKxOscillographDlg& d) {
    // Both channels start on and the math trace starts off, so this click hides channel 2, while
    // the single click on the math button below shows its trace.
    d.Button(kIdChannel2)->Click();
    EXPECT_EQ(d.Settings().channelOn[2], 0);
    EXPECT_EQ(d.Display().GetChannelVisible(2), 0);
    EXPECT_EQ(d.Display().GetTextFieldVisible(16), 0);
    for (int id : {kIdPosition2, kIdVolts2, kIdCoupling2, kIdProbe2, kIdInvert2, kIdCapPosition2,
                   kIdCapVolts2, kIdCapCoupling2, kIdCapProbe2})
      EXPECT_FALSE(d.Control(id)->IsWindowEnabled()) << id;
    EXPECT_EQ(d.Button(kIdInvert2)->GetColour(ui::CKxbuttonctrl1::kColourText),
              ui::MakeRgb(200, 200, 200));
    // A disabled widget keeps its value and ignores the user.
    EXPECT_FALSE(d.List(kIdVolts2)->UserSelect(0));
    // The refused selection left the text as it was, so the channel comes back with its old scale.
    EXPECT_EQ(d.List(kIdVolts2)->GetCurrentText(), "200 мВ");

    d.Button(kIdChannel2)->Click();
    EXPECT_EQ(d.Display().GetChannelVisible(2), 1);
    EXPECT_TRUE(d.List(kIdVolts2)->IsWindowEnabled());

    d.Button(kIdMath)->Click();
    EXPECT_EQ(d.Display().GetChannelVisible(0), 1);
    EXPECT_TRUE(d.Knob(kIdPositionMath)->IsWindowEnabled());
    EXPECT_TRUE(d.List(kIdMathOperation)->IsWindowEnabled());
  });
}

TEST_F(Handlers, VoltsCouplingAndProbeWriteTheRecord) {
  Run([&](CKxOscillographDlg& d) {
    // p refers to the live record, so each read below sees what the handler has just written.
    const DeviceParamBlock& p = d.Device().Current().params;
    // Lets a supervision tick use up any restart still pending, so that the flag checked below
    // comes from the new range.
    ui_->Advance(100);
    Choose(d, kIdVolts1, "500 мВ");
    EXPECT_FLOAT_EQ(d.Settings().voltsPerDiv[1], 0.5f);
    // The input range spans ten divisions: 10 * 0.5 V = 5 V.
    EXPECT_FLOAT_EQ(p.InputRange(1), 5.0f);
    EXPECT_TRUE(d.Flags().restartPending);
    EXPECT_EQ(Field(d, 15), "К1  500 мВ");
    // The level stays at 3 divisions, so its voltage follows the new scale: 3 * 0.5 V = 1.50 В.
    EXPECT_EQ(Field(d, 18), "Триг: К1 1.50 В (3.00дел)");

    Choose(d, kIdCoupling2, "ПЕРЕМ. ТОК");
    EXPECT_EQ(p.Coupling(2), 1);

    // A 10x probe relabels the list by ten and keeps the index and the range.
    Choose(d, kIdProbe1, "10x");
    EXPECT_EQ(d.List(kIdVolts1)->Items().front(), "50.0 В");
    EXPECT_EQ(d.List(kIdVolts1)->Items().back(), "20.0 мВ");
    EXPECT_EQ(d.List(kIdVolts1)->GetCurrentText(), "5.00 В");
    // The probe factor goes into the shown scale only, 0.5 V * 10 = 5 V per division. The module's
    // input range must stay at 5 V, since the probe has already divided the signal.
    EXPECT_FLOAT_EQ(d.Settings().voltsPerDiv[1], 5.0f);
    EXPECT_FLOAT_EQ(p.InputRange(1), 5.0f);
    EXPECT_EQ(Field(d, 15), "К1  5.00 В");
  });
}

TEST_F(Handlers, TriggerListsAndLevelKnob) {
  Run([&](CKxOscillographDlg& d) {
    const DeviceParamBlock& p = d.Device().Current().params;
    Choose(d, kIdSlope, "УБЫВАЮЩ");
    EXPECT_EQ(p.TriggerSlope(), 1);
    Choose(d, kIdTriggerMode, "ОБЫЧНЫЙ");
    EXPECT_EQ(p.TriggerMode(), 1);
    Choose(d, kIdTriggerSource, "КАНАЛ 2");
    EXPECT_EQ(p.TriggerChannel(), 2);
    EXPECT_EQ(d.Display().get_ClrSynchLevel(), d.Display().GetChannelColor(2));
    // Display positions are fractions of a height of ten divisions, with 0.5 in the middle.
    // Channel 2 sits at -2.5, so a level of 3 above it lands half a division over the centre.
    EXPECT_DOUBLE_EQ(d.Display().get_SynchLevelPos(), 0.55); // (-2.5 + 3) / 10 + 0.5
    EXPECT_EQ(Field(d, 18), "Триг: К2 600 мВ (3.00дел)");

    struct Case {
      float level;
      int16_t code;
    };
    // Five divisions are full scale, 32768 codes, so one division is 6553.6 and is cut to 6553. A
    // level of 7 would give 45875 and is held at 0x7FFF, while -5 gives exactly -32768.
    for (const Case& c : {Case{7.0f, 0x7FFF}, Case{-5.0f, static_cast<int16_t>(0x8000)},
                          Case{1.0f, 6553}}) {
      d.Knob(kIdLevel)->UserSetValue(c.level);
      EXPECT_EQ(p.TriggerLevel(), c.code) << c.level;
      EXPECT_FLOAT_EQ(d.Settings().triggerLevel, c.level);
    }
    // Uses the level of 1 left by the last case, so the order of the cases matters.
    EXPECT_DOUBLE_EQ(d.Display().get_SynchLevelPos(), 0.35); // (-2.5 + 1) / 10 + 0.5
  });
}

TEST_F(Handlers, InversionFlipsScaleAndMovesTheLevelMarker) {
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdInvert1)->Click();
    EXPECT_EQ(d.Settings().inverted[1], 1);
    // Inversion changes only the sign of the scale; the size of a code step stays the same.
    EXPECT_DOUBLE_EQ(d.Buffers().scale[1], -1.0 / 65536);
    // With the trace inverted, the level counts downwards from the channel's position, so it is
    // subtracted.
    EXPECT_DOUBLE_EQ(d.Display().get_SynchLevelPos(), 0.45); // (2.5 - 3) / 10 + 0.5
    d.Button(kIdInvert1)->Click();
    EXPECT_DOUBLE_EQ(d.Buffers().scale[1], 1.0 / 65536);
  });
}

TEST_F(Handlers, PositionKnobMovesTheTraceAndShowsTheMessageForThreeSeconds) {
  Run([&](CKxOscillographDlg& d) {
    d.Knob(kIdPosition1)->UserSetValue(1.0f);
    EXPECT_DOUBLE_EQ(d.Display().GetChannelPos(1), 0.6);
    // The marker keeps its distance from the trace: (1 + 3) / 10 + 0.5.
    EXPECT_DOUBLE_EQ(d.Display().get_SynchLevelPos(), 0.9); // follows the source
    EXPECT_EQ(Field(d, 20), "1 верт.поз.1.00 дел");
    EXPECT_EQ(d.Display().GetTextFieldVisible(20), 1);
    // The second knob turn comes at 2000 ms. The message is still there at 4000 ms, past the first
    // turn's limit of 3000 ms, and gone at 5100 ms, past the second's limit of 5000 ms.
    ui_->Advance(2000);
    d.Knob(kIdPositionMath)->SetValue(0); // disabled: the program may still set it
    d.Knob(kIdPosition2)->UserSetValue(-1.0f); // restarts the three seconds
    ui_->Advance(2000);
    EXPECT_EQ(d.Display().GetTextFieldVisible(20), 1);
    ui_->Advance(1100);
    EXPECT_EQ(d.Display().GetTextFieldVisible(20), 0);
    EXPECT_FALSE(ui_->TimerActive(d, kPositionMessageTimerId));
  });
}

TEST_F(Handlers, PersistenceAndInterpolationReachTheDisplay) {
  Run([&](CKxOscillographDlg& d) {
    Choose(d, kIdPersistence, "2 с");
    // A time choice becomes a number of kept graphs with style 0, while ЦИФР is told apart by
    // style 2.
    EXPECT_EQ(d.Display().get_AfterGlowGraphs(), 20);
    EXPECT_EQ(d.Display().get_AfterGlowStyle(), 0);
    Choose(d, kIdPersistence, "ЦИФР");
    EXPECT_EQ(d.Display().get_AfterGlowStyle(), 2);
    Choose(d, kIdInterpolation, "НЕТ");
    // The setting covers the math trace at index 0 as well as both channels.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(d.Display().GetChannelStyle(k), 0);
    EXPECT_EQ(d.Geometry().interpFactor, 1);
    Choose(d, kIdInterpolation, "SIN(X)/X");
    EXPECT_EQ(d.Display().GetChannelStyle(1), 1);
    Choose(d, kIdAverages, "16");
    EXPECT_EQ(d.Device().Current().params.Averages(), 16);
    // The operation list is disabled while the math trace is off, and a disabled list refuses
    // UserSelect, so Choose would fail without this click.
    d.Button(kIdMath)->Click();
    Choose(d, kIdMathOperation, "К2 - К1");
    EXPECT_EQ(d.Settings().mathOperation, 2);
  });
}

TEST_F(Handlers, DraggedTraceIsPlacedWhereTheKnobRoundsIt) {
  Run([&](CKxOscillographDlg& d) {
    // Setting the position and then calling SyncFromDisplay stands for a drag. The position gives
    // (0.41237 - 0.5) * 10 = -0.8763, the knob rounds it to -0.88, and the trace is moved back to
    // 0.412 so that both agree.
    d.Display().SetChannelPos(2, 0.41237);
    d.SyncFromDisplay();
    EXPECT_FLOAT_EQ(d.Knob(kIdPosition2)->GetValue(), -0.88f);
    EXPECT_FLOAT_EQ(d.Settings().position[2], -0.88f);
    EXPECT_NEAR(d.Display().GetChannelPos(2), 0.412, 1e-6);
    EXPECT_EQ(Field(d, 20), "2 верт.поз.-0.88 дел");

    // Dragging the level marker: level relative to the source's position.
    d.Display().put_SynchLevelPos(0.8);
    d.SyncFromDisplay();
    EXPECT_FLOAT_EQ(d.Settings().triggerLevel, 0.5f); // 3 - 2.5
    // Half a division is 3276.8 codes, cut to 3276.
    EXPECT_EQ(d.Device().Current().params.TriggerLevel(), 3276);
    EXPECT_TRUE(d.Flags().restartPending);

    // One tenth of the width right of the centre is one division.
    d.Display().put_DelayPos(0.6);
    d.SyncFromDisplay();
    EXPECT_FLOAT_EQ(d.Settings().horizontalPosition, 1.0f);
    EXPECT_FLOAT_EQ(d.Knob(kIdHorizontalPosition)->GetValue(), 1.0f);
  });
}

TEST_F(Handlers, FunctionButtonsCallTheirEntryPoints) {
  Run([&](CKxOscillographDlg& d) {
    d.Button(kIdSpectrum)->Click();
    EXPECT_EQ(ext_.spectrumShown, 1);
    EXPECT_EQ(d.Settings().spectrumOn, 1);
    // The close notice travels as a posted message, so its handler runs only when DeliverPosted is
    // called.
    d.PostMessage(kMsgSpectrumClosed);
    ui_->DeliverPosted();
    EXPECT_EQ(ext_.spectrumHidden, 1);
    EXPECT_EQ(d.Settings().spectrumOn, 0);
    EXPECT_EQ(d.Button(kIdSpectrum)->GetState(), 0);

    d.Button(kIdView)->Click();
    EXPECT_EQ(ext_.coloursEdited, 1);
    // This button springs back as soon as its call returns, unlike the measure button, which stays
    // down until kMsgMeasureClosed arrives.
    EXPECT_EQ(d.Button(kIdView)->GetState(), 0);

    d.Button(kIdMeasure)->Click();
    EXPECT_EQ(ext_.measureOpened, 1);
    EXPECT_EQ(d.Button(kIdMeasure)->GetState(), 1);
    d.PostMessage(kMsgMeasureClosed);
    ui_->DeliverPosted();
    EXPECT_EQ(d.Button(kIdMeasure)->GetState(), 0);

    ext_.measureCreatable = false;
    d.Button(kIdMeasure)->Click();
    // ASSERT guards the index on the next line, which would be out of range if no box was shown.
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text,
              "Не удалось создать диалог. Перезапустите программу и попробуйте снова.");
    // A dialog that could not be created sends no close notice, so the click handler has to
    // release the button itself.
    EXPECT_EQ(d.Button(kIdMeasure)->GetState(), 0);
  });
}

} // namespace
} // namespace velmora::test
