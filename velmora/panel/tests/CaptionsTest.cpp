// Caption texts of the display.
#include <gtest/gtest.h>

#include "acquisition/ScaleTables.h"
#include "panel/DisplayCaptions.h"

namespace velmora {
namespace {

// Checks captions as exact UTF-8 strings, so a changed space, unit or digit count fails here.
TEST(Captions, Texts) {
  const CScaleTable volts = MakeVoltsPerDivTable(0);
  const CScaleTable time = MakeSecondsPerDivTable();
  EXPECT_EQ(ScaleCaptionText(1, "200 мВ"), "К1  200 мВ");
  EXPECT_EQ(TimebaseCaptionText("250 мкс"), "Гор: 250 мкс");
  // The voltage is the level in divisions times volts per division: 3.0 * 0.2 V = 0.6 V, shown as
  // 600 мВ.
  EXPECT_EQ(TriggerCaptionText(1, volts, 0.2f, 3.0f, 2), "Триг: К1 600 мВ (3.00дел)");
  EXPECT_EQ(TriggerCaptionText(2, volts, 0.2f, 0.0f, 2), "Триг: К2 0.00 мВ (0.00дел)");
  EXPECT_EQ(DelayCaptionText(time, 0.00025f, 2.0f, 2), "Поз: 500 мкс (2.00 дел)");
  EXPECT_EQ(DelayCaptionText(time, 0.001f, 0.0f, 2), "Поз: 0.00 мкс (0.00 дел)");
  // The unit follows the size and not the sign: -1.5 * 1 ms stays in мс, while the zero above
  // falls to мкс.
  EXPECT_EQ(DelayCaptionText(time, 0.001f, -1.5f, 2), "Поз: -1.50 мс (-1.50 дел)");
  EXPECT_EQ(PositionMessageText(1, 2.5f, 2), "1 верт.поз.2.50 дел");
  EXPECT_EQ(PositionMessageText(0, 0.0f, 2), "Мат. верт.поз.0.00 дел");
}

TEST(Captions, ScaledWithResolutionStepsUpAfterRounding) {
  const CScaleTable volts = MakeVoltsPerDivTable(0);
  // 0.99996 rounds to 1.00, so the unit must be chosen after rounding, or the text would count in
  // мВ.
  EXPECT_EQ(FormatScaledRes(volts, 0.99996, 0.002), "1.00 В");
  EXPECT_EQ(FormatScaledRes(volts, 0.0015, 0.002), "1.50 мВ");
  EXPECT_EQ(FormatScaledRes(volts, 0.0, 0.002), "0.00 мВ");
  // A table without entries gives an empty text.
  EXPECT_EQ(FormatScaledRes(CScaleTable(), 1.0, 1.0), "");
}

} // namespace
} // namespace velmora
