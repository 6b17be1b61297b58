// The scheme's defaults, its 132-byte form and the slots the panel reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "settings/COscColor.h"
#include "settings/CWndColor.h"
#include "settings/ColourPresets.h"

namespace velmora {
namespace {

using ui::MakeRgb;

// Builds the word by shifts, so the expected value doesn't depend on the byte order of the machine
// running the test.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// 33 colours that differ in every byte, so a swapped or shifted field shows.
uint32_t Distinct(int i) { return 0x00010203u * static_cast<uint32_t>(i + 1) + 0x00402000u; }

// Numbers the colours in the order the file holds them: four button sets of three take 0 to 11,
// six control pairs 12 to 23 and nine display colours 24 to 32. The loops' member lists must stay
// in file order, since the layout test compares entry i with Distinct(i).
COscColor DistinctScheme() {
  COscColor s;
  int i = 0;
  for (CButtonColor* b : {&s.headButtons, &s.headButtonsDisabled, &s.buttons, &s.buttonsDisabled}) {
    b->text = Distinct(i++);
    b->background = Distinct(i++);
    b->pressed = Distinct(i++);
  }
  for (CControlColor* c : {&s.knobs, &s.knobsDisabled, &s.lists, &s.listsDisabled, &s.labels, &s.labelsDisabled}) {
    c->text = Distinct(i++);
    c->background = Distinct(i++);
  }
  for (auto& d : s.display.colours)
    d = Distinct(i++);
  return s;
}

// Pins the literal colours, so a changed default shows here even when writing and reading still
// agree with each other. The disabled sets all share one grey pair, and the disabled buttons use
// its background for the pressed state too.
TEST(ColourScheme, DefaultsAreThoseOfAFirstStart) {
  COscColor s;
  s.SetDefaultColours();
  EXPECT_EQ(s.headButtons, CButtonColor(MakeRgb(128, 255, 0), MakeRgb(0, 0, 0), MakeRgb(0, 64, 0)));
  EXPECT_EQ(s.buttons, CButtonColor(MakeRgb(0, 128, 0), MakeRgb(0, 0, 0), MakeRgb(0, 64, 0)));
  EXPECT_EQ(s.knobs, CControlColor(MakeRgb(218, 165, 32), MakeRgb(0, 0, 0)));
  EXPECT_EQ(s.lists, CControlColor(MakeRgb(0, 128, 0), MakeRgb(0, 0, 0)));
  EXPECT_EQ(s.labels, CControlColor(MakeRgb(255, 255, 0), MakeRgb(0, 0, 0)));
  const CButtonColor greyButton(MakeRgb(200, 200, 200), MakeRgb(128, 128, 128), MakeRgb(128, 128, 128));
  const CControlColor grey(MakeRgb(200, 200, 200), MakeRgb(128, 128, 128));
  EXPECT_EQ(s.headButtonsDisabled, greyButton);
  EXPECT_EQ(s.buttonsDisabled, greyButton);
  EXPECT_EQ(s.knobsDisabled, grey);
  EXPECT_EQ(s.listsDisabled, grey);
  EXPECT_EQ(s.labelsDisabled, grey);
  const std::vector<ui::OleColor> display = {
      MakeRgb(255, 0, 0),   MakeRgb(240, 230, 140), MakeRgb(135, 206, 250), MakeRgb(255, 0, 0),
      MakeRgb(0, 0, 255),   MakeRgb(240, 230, 140), MakeRgb(105, 105, 105), MakeRgb(0, 0, 0),
      MakeRgb(255, 255, 255)};
  EXPECT_EQ(std::vector<ui::OleColor>(s.display.colours.begin(), s.display.colours.end()), display);
  // 0x00BBGGRR: red in the low byte.
  EXPECT_EQ(s.display[kDispChannel1], 0x008CE6F0u);
}

TEST(ColourScheme, WritesItsMembersInFileOrderLittleEndian) {
  const COscColor s = DistinctScheme();
  const COscColor::Bytes b = s.ToBytes();
  ASSERT_EQ(b.size(), 132u);
  // Distinct(0) is 0x00010203 + 0x00402000 = 0x00412203, so the file starts with 03 and its fourth
  // byte is 00.
  EXPECT_EQ(b[0], 0x03);  // low byte first
  EXPECT_EQ(b[3], 0x00);
  for (int i = 0; i < 33; ++i)
    EXPECT_EQ(Le32(&b[static_cast<size_t>(4 * i)]), Distinct(i)) << "entry " << i;
}

TEST(ColourScheme, ReadsBackFieldByField) {
  std::vector<uint8_t> bytes(132);
  // Multiplying by 7, an odd number, gives 132 different bytes modulo 256. The first word is made
  // of 01 08 0F 16, that is 0x160F0801, so the top byte of a colour has to survive the round trip
  // as well.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  auto word = [&](int i) { return Le32(&bytes[static_cast<size_t>(4 * i)]); };
  COscColor s;
  ASSERT_TRUE(s.ReadBytes(bytes.data(), bytes.size()));
  const CButtonColor* buttons[] = {&s.headButtons, &s.headButtonsDisabled, &s.buttons, &s.buttonsDisabled};
  // Set k starts at word 3 * k: the pressed colour of the last set, k = 3, is word 11.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(buttons[k]->text, word(3 * k)) << "button set " << k;
    EXPECT_EQ(buttons[k]->background, word(3 * k + 1)) << "button set " << k;
    EXPECT_EQ(buttons[k]->pressed, word(3 * k + 2)) << "button set " << k;
  }
  const CControlColor* controls[] = {&s.knobs, &s.knobsDisabled, &s.lists,
                                     &s.listsDisabled, &s.labels, &s.labelsDisabled};
  // The pairs follow the 12 button words: k = 5 gives words 22 and 23, right before the display
  // colours at 24.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(controls[k]->text, word(12 + 2 * k)) << "control pair " << k;
    EXPECT_EQ(controls[k]->background, word(12 + 2 * k + 1)) << "control pair " << k;
  }
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(s.display[static_cast<size_t>(k)], word(24 + k)) << "display colour " << k;
  // And out again unchanged.
  const COscColor::Bytes again = s.ToBytes();
  EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), bytes);
}

// One byte short of 132 must be refused before any member is assigned. The bytes are all 0xAB, so
// a partly filled scheme would differ from the saved copy. A null pointer is refused even when the
// size is right.
TEST(ColourScheme, ShortInputLeavesTheSchemeAsItWas) {
  const COscColor before = DistinctScheme();
  COscColor s = before;
  const std::vector<uint8_t> bytes(131, 0xAB);
  EXPECT_FALSE(s.ReadBytes(bytes.data(), bytes.size()));
  EXPECT_FALSE(s.ReadBytes(nullptr, 132));
  EXPECT_EQ(s, before);
}

TEST(ColourScheme, WindowColourIsOneWord) {
  uint8_t b[4] = {};
  CWndColor(0x00123456).WriteBytes(b);
  EXPECT_EQ(Le32(b), 0x00123456u);
  CWndColor c;
  c.ReadBytes(b);
  EXPECT_EQ(c.colour, 0x00123456u);
}

// Which member a group's slot is, per the table of rows.
TEST(ColourScheme, SlotsNameTheirRows) {
  // Slot returns a pointer into the scheme itself, so the cases hold member addresses and compare
  // those. Equal colours in two members could not hide a wrong row.
  COscColor s = DistinctScheme();
  struct Case {
    ColourGroup group;
    bool enabled;
    ColourSlot slot;
    ui::OleColor* member;
  } cases[] = {
      {ColourGroup::HeadButtons, true, ColourSlot::Pressed, &s.headButtons.pressed},
      {ColourGroup::HeadButtons, false, ColourSlot::Text, &s.headButtonsDisabled.text},
      {ColourGroup::Buttons, true, ColourSlot::Background, &s.buttons.background},
      {ColourGroup::Buttons, false, ColourSlot::Pressed, &s.buttonsDisabled.pressed},
      {ColourGroup::Knobs, true, ColourSlot::Text, &s.knobs.text},
      {ColourGroup::Knobs, false, ColourSlot::Background, &s.knobsDisabled.background},
      {ColourGroup::Lists, true, ColourSlot::Background, &s.lists.background},
      {ColourGroup::Lists, false, ColourSlot::Text, &s.listsDisabled.text},
      {ColourGroup::Labels, true, ColourSlot::Text, &s.labels.text},
      {ColourGroup::Labels, false, ColourSlot::Background, &s.labelsDisabled.background},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.Slot(c.group, c.enabled, c.slot), c.member);
  // Groups made of a text and background pair have no pressed colour, so callers must be ready for
  // null from Slot.
  for (ColourGroup g : {ColourGroup::Knobs, ColourGroup::Lists, ColourGroup::Labels})
    EXPECT_EQ(s.Slot(g, true, ColourSlot::Pressed), nullptr);
}

TEST(ColourScheme, LightPresetIsWhiteWithDarkGridAndTraces) {
  const COscColor light = LightPrintColourScheme();
  EXPECT_EQ(light.display[kDispBackground], MakeRgb(255, 255, 255));
  // Adds the three channels, giving 0 to 765. The limit of 3 * 128 = 384 means an average below
  // 128 per channel; pure red, at 255, passes.
  auto brightness = [](ui::OleColor c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF); };
  // Everything drawn on the white display is dark enough to read.
  for (int k : {kDispMath, kDispChannel1, kDispChannel2, kDispMarkerX, kDispMarkerY, kDispDelay,
                kDispGrid, kDispCaptions})
    EXPECT_LT(brightness(light.display[static_cast<size_t>(k)]), 3u * 128u) << "display colour " << k;
  EXPECT_NE(light, DefaultColourScheme());
}

} // namespace
} // namespace velmora
