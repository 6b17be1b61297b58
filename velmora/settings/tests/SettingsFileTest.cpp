/*
 * Checks the settings file from its byte layout up to its behaviour on damage. The layout tests
 * store a record and compare fixed offsets with independent little-endian readers, then load the
 * bytes and store them again. The archive's string forms are tested apart from the record. Damaged
 * records go through StoreSettings, LoadSettingsBytes and CheckSaves in that order, as loading
 * only decodes and the check corrects ranges. Write failures run in a child process, so its limits
 * don't stay with the test program.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <algorithm>
#include <sstream>

#include "settings/CheckSaves.h"
#include "settings/SettingsFile.h"

namespace velmora {
namespace {

// Little-endian reads of the file's bytes, the reference for the layout.
uint32_t U32(const std::string& b, size_t at) {
  // char may be signed, so each byte is made unsigned first; otherwise 0xFF would widen to -1 and
  // set the bits of its neighbours. The top byte is widened to 32 bits before the shift, because
  // 0x80 << 24 doesn't fit an int.
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
         (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
float F32(const std::string& b, size_t at) {
  const uint32_t u = U32(b, at);
  float f;
  // Copies the bits instead of converting the number: 0x3F800000 becomes 1.0.
  std::memcpy(&f, &u, 4);
  return f;
}
std::string Hex(const std::string& b) {
  std::string out;
  char buf[4];
  for (unsigned char c : b) {
    // Each byte takes three characters, the space after the last one included, so expected texts
    // must end in a space too.
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

CGlobalSaves Defaults() { return DefaultGlobalSaves("/home/u/tavrix/result"); }

// A record with every field away from its default.
CGlobalSaves EveryFieldChanged() {
  CGlobalSaves s = Defaults();
  ScopeSettings& a = s.scope;
  a.position = {1.25f, -3.5f, 7.75f};
  a.cursorX1 = 0.11f, a.cursorX2 = 0.22f, a.cursorY1 = -0.33f, a.cursorY2 = 0.44f;
  a.triggerLevel = -1.5f, a.horizontalPosition = 2.25f;
  // The flag arrays use uneven patterns, so two swapped channels or a confusion with the
  // neighbouring array is likely to show in the offsets test.
  a.channelOn = {1, 0, 1};
  a.flagA = 0, a.flagB = 7, a.fullPanel = 0, a.spectrumOn = 1;
  s.runState = 1;
  a.inverted = {1, 1, 0};
  a.voltsPerDiv = {0.5f, 0.01f, 2.0f};
  a.coupling = {1, 1, 0};
  a.probe = {1, 0, 1};
  a.mathOperation = 2, a.secondsPerDiv = 0.002f, a.triggerSource = 1, a.triggerSlope = 1;
  a.triggerMode = 1, a.acquisitionMode = 2, a.averagesIndex = 3, a.persistence = 4;
  a.interpolation = 2;
  s.measureMode = 3;
  for (size_t k = 0; k < 5; ++k)
    s.fields[k] = CSaveMeasureField{};
  // Types run down from their upper ends, 16 to 12 and 7 to 3, so neighbouring fields differ and a
  // wrong stride would be noticed.
  for (size_t k = 0; k < 5; ++k) {
    s.fields[k].autoSource = 1, s.fields[k].vertSource = static_cast<int32_t>(k % 2);
    s.fields[k].horzSource = 1, s.fields[k].autoType = static_cast<int32_t>(16 - k);
    s.fields[k].vertType = static_cast<int32_t>(7 - k), s.fields[k].horzType = static_cast<int32_t>(3 - k % 4);
  }
  s.spectrum.shown = {1, 0, 1};
  s.spectrum.windowIndex = 5;
  // The same position differs by 13 from one block to the next, so an excerpt stored under the
  // wrong graph can't pass.
  for (size_t g = 0; g < 3; ++g)
    for (size_t i = 0; i < kGraphStateSize; ++i)
      s.spectrum.graphStates[g][i] = static_cast<uint8_t>(i * 7 + g * 13 + 1);
  // Picks the first colour word, the last of the control pairs and the last of the display
  // colours: words 0, 23 and 32 of the 33.
  for (ui::OleColor* c : {&s.colours.headButtons.text, &s.colours.labelsDisabled.background,
                          &s.colours.display.colours[8]})
    *c = 0x00123456;
  s.strings.prefix = "опыт_";
  s.strings.lastFilePath = "/data/измерения/опыт_007.dtu";
  // 16 characters, 300 x's and a slash make 317, more than a one-byte length can hold, so this
  // string uses the word form.
  s.strings.folder = "/data/измерения/" + std::string(300, 'x') + "/";
  return s;
}

TEST(SettingsFile, DefaultsAreTheFixedPartPlusThreeStringsAndReadBackUnchanged) {
  CGlobalSaves d = Defaults();
  const std::string bytes = StoreSettings(d);
  // 11 characters of prefix: 0xFF, 0xFFFE, one length byte, 22 bytes.
  ASSERT_GE(bytes.size(), 4760u + 26u);
  // The length byte 0x0B counts 11 UTF-16 units, not bytes; the 22 bytes compared next are those
  // units.
  EXPECT_EQ(Hex(bytes.substr(4760, 4)), "FF FE FF 0B ");
  EXPECT_EQ(bytes.substr(4764, 22), std::string("o\0s\0c\0_\0s\0i\0g\0n\0a\0l\0_\0", 22));
  const size_t path = d.strings.lastFilePath.size(), folder = d.strings.folder.size();
  // Each path costs a 4-byte head and 2 bytes per character. This holds only while the default
  // paths are plain ASCII and shorter than 255 characters, since a longer one needs a 6-byte head.
  EXPECT_EQ(bytes.size(), 4760u + 26u + (4 + 2 * path) + (4 + 2 * folder));
  EXPECT_EQ(U16(bytes, 0), 2);
  EXPECT_EQ(U32(bytes, 152), 162632u);
  EXPECT_EQ(U32(bytes, 156), 1u);
  // Field 2 of section C: sources 0, types 2, 2, 2.
  EXPECT_EQ(U32(bytes, 160 + 2 * 24 + 12), 2u);
  EXPECT_EQ(U32(bytes, 280 + 4), 1u); // channel 1 shown in the spectrum
  const COscColor::Bytes colours = d.colours.ToBytes();
  // The colours close the fixed part: 4628 + 132 = 4760, where the strings begin.
  EXPECT_EQ(bytes.substr(4628, 132), std::string(colours.begin(), colours.end()));

  CGlobalSaves back;
  std::string error;
  ASSERT_TRUE(LoadSettingsBytes(bytes, back, &error)) << error;
  // Storing the loaded record again compares everything that is written at once, without naming
  // the members.
  EXPECT_EQ(StoreSettings(back), bytes);
  EXPECT_EQ(back.strings, d.strings);
  EXPECT_EQ(back.colours, d.colours);
}

TEST(SettingsFile, TheArchiveWritesThroughItsBufferAndReadsInPieces) {
  CGlobalSaves s = EveryFieldChanged();
  std::vector<size_t> pieces;
  std::string bytes;
  CArchive out = CArchive::Storing([&](const uint8_t* d, size_t n) {
    pieces.push_back(n);
    bytes.append(reinterpret_cast<const char*>(d), n);
    return true;
  });
  s.Serialize(out);
  ASSERT_TRUE(out.Flush());
  // The record is 5474 bytes long: a full 4096-byte buffer goes out during Serialize and the
  // remaining 1378 on Flush. Adding enough data to pass 8192 would change this count.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], 4096u);
  EXPECT_EQ(bytes, StoreSettings(s));
  // A source that gives a few bytes at a time reads the same record.
  size_t at = 0;
  CArchive in = CArchive::Loading([&](uint8_t* d, size_t n) -> long long {
    // Seven bytes at a time makes 4-byte fields straddle two reads, so the archive has to join
    // pieces. At the end of the data k is 0, which is how a source tells that nothing is left.
    const size_t k = std::min<size_t>({n, 7, bytes.size() - at});
    std::memcpy(d, bytes.data() + at, k);
    at += k;
    return static_cast<long long>(k);
  });
  CGlobalSaves back;
  back.Serialize(in);
  EXPECT_TRUE(in.Ok()) << in.Error();
  EXPECT_EQ(StoreSettings(back), bytes);
  // A sink that refuses fails the archive.
  CArchive refused = CArchive::Storing([](const uint8_t*, size_t) { return false; });
  s.Serialize(refused);
  // The sink's refusal must come back from Flush as false and stay in the archive's error text.
  EXPECT_FALSE(refused.Flush());
  EXPECT_NE(refused.Error().find("could not be written"), std::string::npos);
}

TEST(SettingsFile, SectionAFieldsSitAtTheirOffsets) {
  CGlobalSaves s = EveryFieldChanged();
  const std::string b = StoreSettings(s);
  // The 2-byte version comes first, so the floats start at offset 2 and sit on odd multiples of 2,
  // with no padding as in a struct.
  EXPECT_EQ(F32(b, 2), 1.25f);
  EXPECT_EQ(F32(b, 10), 7.75f);
  EXPECT_EQ(F32(b, 14), 0.11f);
  EXPECT_EQ(F32(b, 26), 0.44f);
  EXPECT_EQ(F32(b, 30), -1.5f);
  EXPECT_EQ(F32(b, 34), 2.25f);
  EXPECT_EQ(U32(b, 38), 1u);
  EXPECT_EQ(U32(b, 42), 0u);
  EXPECT_EQ(U32(b, 54), 7u);
  EXPECT_EQ(U32(b, 58), 0u);
  EXPECT_EQ(U32(b, 62), 1u);
  EXPECT_EQ(U32(b, 66), 1u);
  EXPECT_EQ(U32(b, 70), 1u);
  EXPECT_EQ(U32(b, 78), 0u);
  // From 82 the file goes channel by channel, 12 bytes each: volts per division, coupling, probe.
  // The arrays are separate in memory but interleaved here, which puts the three scales at 82, 94
  // and 106.
  EXPECT_EQ(F32(b, 82), 0.5f);
  EXPECT_EQ(F32(b, 94), 0.01f);
  EXPECT_EQ(U32(b, 98), 1u);  // coupling[1]
  EXPECT_EQ(U32(b, 102), 0u); // probe[1]
  EXPECT_EQ(F32(b, 106), 2.0f);
  EXPECT_EQ(U32(b, 114), 1u);
  EXPECT_EQ(U32(b, 118), 2u);
  EXPECT_EQ(F32(b, 122), 0.002f);
  EXPECT_EQ(U32(b, 126), 1u);
  EXPECT_EQ(U32(b, 138), 2u);
  // The averages index takes only 2 bytes, so the next field is at 144, and from there on offsets
  // are multiples of 4.
  EXPECT_EQ(U16(b, 142), 3u);
  EXPECT_EQ(U32(b, 144), 4u);
  EXPECT_EQ(U32(b, 148), 2u);
  EXPECT_EQ(U32(b, 156), 3u);
  // The window index follows the three shown flags of section D: 280 + 3 * 4.
  EXPECT_EQ(U32(b, 280 + 12), 5u);
}

TEST(SettingsFile, EveryFieldChangedReadsBackAndWritesBackUnchanged) {
  CGlobalSaves s = EveryFieldChanged();
  const std::string bytes = StoreSettings(s);
  CGlobalSaves back;
  std::string error;
  ASSERT_TRUE(LoadSettingsBytes(bytes, back, &error)) << error;
  EXPECT_EQ(StoreSettings(back), bytes);
  EXPECT_EQ(back.scope.position, s.scope.position);
  EXPECT_EQ(back.runState, 1);
  EXPECT_EQ(back.strings, s.strings);
  EXPECT_EQ(back.colours, s.colours);
  EXPECT_EQ(back.fields[4].horzType, s.fields[4].horzType);
  // The excerpt's positions came back; the rest of each block is what the
  // fresh record held (zeros).
  for (size_t g = 0; g < 3; ++g) {
    // The offsets listed here are ones the excerpt covers, taken from different parts of the
    // block.
    for (size_t at : {size_t{0}, size_t{0x54}, size_t{0x418}, size_t{0xBB4}, size_t{0xFC0}, size_t{0xFC8},
                      size_t{0xCE68 + 199}, size_t{0x1157}, size_t{0xCF30}, size_t{0xD30B}})
      EXPECT_EQ(back.spectrum.graphStates[g][at], s.spectrum.graphStates[g][at]) << g << " " << at;
    // These lie outside the excerpt, so the file doesn't carry them: storing a record keeps only
    // part of each graph block.
    for (size_t at : {size_t{0x5C}, size_t{0x2000}, size_t{0xD30C}, kGraphStateSize - 1})
      EXPECT_EQ(back.spectrum.graphStates[g][at], 0) << g << " " << at;
  }
}

TEST(SettingsFile, AnExcerptGoesBackIntoTheBlockItCameFromOnly) {
  GraphStateBlock source{}, target{};
  // 0xAB marks untouched bytes, so the loop below can tell what the write-back reached.
  target.fill(0xAB);
  for (size_t i = 0; i < kGraphStateSize; ++i)
    source[i] = static_cast<uint8_t>(i % 251);
  const auto excerpt = ExtractGraphExcerpt(source);
  // The interleaved arrays: j = 1 gives bytes 0x0FC9, 0xCC11, ... after the
  // first five of j = 0, from excerpt position 88 + 4 + 16 + 24 + 80 on.
  const size_t i6 = 88 + 4 + 16 + 24 + 80;
  EXPECT_EQ(excerpt[i6 + 5], source[0x0FC9]);
  EXPECT_EQ(excerpt[i6 + 6], source[0xCC11]);
  EXPECT_EQ(excerpt[i6 + 9], source[0xCE69]);
  EXPECT_EQ(excerpt[88], source[0x418]);
  EXPECT_EQ(excerpt[92], source[0x58]);
  EXPECT_EQ(excerpt[kGraphExcerptSize - 1], source[0xD30B]);
  WriteBackGraphExcerpt(excerpt, target);
  size_t changed = 0;
  for (size_t i = 0; i < kGraphStateSize; ++i)
    if (target[i] != 0xAB) {
      EXPECT_EQ(target[i], source[i]) << i;
      ++changed;
    }
  // More changed bytes than the excerpt holds would mean that the write-back touched positions it
  // has no data for.
  EXPECT_LE(changed, kGraphExcerptSize);
  EXPECT_GT(changed, kGraphExcerptSize - 20); // a few source bytes happen to be 0xAB
}

// One length at an edge of the string encoding, with the head expected for it written as Hex
// prints it.
struct StringForm {
  const char* name;
  size_t length;
  const char* head; // bytes before the characters
};

class StringFormTest : public ::testing::TestWithParam<StringForm> {};

TEST_P(StringFormTest, LengthFormsOfTheFrameworkString) {
  std::string text(GetParam().length, 'a');
  std::string bytes;
  CArchive out = CArchive::Storing([&](const uint8_t* d, size_t n) {
    bytes.append(reinterpret_cast<const char*>(d), n);
    return true;
  });
  out.String(text);
  ASSERT_TRUE(out.Flush());
  const std::string head = GetParam().head;
  // Turns the text's length into a byte count: "FF FE FF 00 " has 12 characters, and (12 + 1) / 3
  // = 4.
  EXPECT_EQ(Hex(bytes.substr(0, (head.size() + 1) / 3)), head);
  // The head is followed by 2 bytes for each character, with no terminator.
  EXPECT_EQ(bytes.size(), (head.size() + 1) / 3 + 2 * text.size());
  CArchive in = CArchive::LoadingFrom(bytes);
  std::string back;
  in.String(back);
  EXPECT_TRUE(in.Ok()) << in.Error();
  EXPECT_EQ(back, text);
}

// The lengths sit on both sides of each change of form. 254 is the last to fit the single byte, as
// 0xFF there announces a 16-bit length. 0xFFFD is the last 16-bit one: 0xFFFE is the value that
// marks UTF-16 text and 0xFFFF announces a 32-bit length.
INSTANTIATE_TEST_SUITE_P(
    Lengths, StringFormTest,
    ::testing::Values(StringForm{"empty", 0, "FF FE FF 00 "}, StringForm{"short", 254, "FF FE FF FE "},
                      StringForm{"word", 255, "FF FE FF FF FF 00 "},
                      StringForm{"longest_word", 0xFFFD, "FF FE FF FF FD FF "},
                      StringForm{"double_word", 0xFFFE, "FF FE FF FF FF FF FE FF 00 00 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveString, PlainByteStringsAndUtf16AreRead) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Without the FF FE FF mark a length counts single bytes. The word form FF 03 01 means 0x0103 =
  // 259 characters. A byte that doesn't form UTF-8 is taken as the code point of its value, so E9
  // becomes C3 A9. The units D83D DE00 join into one four-byte character, while a lone D800
  // becomes the replacement character U+FFFD.
  const Case cases[] = {
      {std::string("\x03" "abc", 4), "abc"},
      {std::string("\x04") + "\xD0\xBC\xD0\xB2", "мв"},            // UTF-8 bytes
      {std::string("\x02") + "\xE9" "x", "\xC3\xA9x"},               // a byte that is no UTF-8
      {std::string("\xFF\x03\x01", 3) + std::string(0x103, 'q'), std::string(0x103, 'q')},
      {std::string("\xFF\xFF\xFF\x02\x00\x00\x00zz", 9), "zz"},
      {std::string("\xFF\xFE\xFF\x02\x3D\xD8\x00\xDE", 8), "\xF0\x9F\x98\x80"}, // a pair
      {std::string("\xFF\xFE\xFF\x01\x00\xD8", 6), "\xEF\xBF\xBD"},            // half a pair
  };
  for (const Case& c : cases) {
    CArchive in = CArchive::LoadingFrom(c.bytes);
    std::string text;
    in.String(text);
    EXPECT_TRUE(in.Ok()) << Hex(c.bytes);
    EXPECT_EQ(text, c.text) << Hex(c.bytes);
    // The whole input has to be consumed: a string that stopped short would shift whatever is read
    // after it.
    EXPECT_EQ(in.Position(), c.bytes.size());
  }
  // A length far beyond the bytes is an error at the end, not an allocation.
  CArchive in = CArchive::LoadingFrom(std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "ab", 12));
  std::string text = "kept?";
  in.String(text);
  EXPECT_FALSE(in.Ok());
  // A failed read clears the target, so the earlier text must not be mistaken for a loaded one.
  EXPECT_EQ(text, "");
}

// A file that ends early at any point is not read: the load fails and names
// where.
TEST(SettingsFile, AFileEndingEarlyIsNotRead) {
  CGlobalSaves d = Defaults();
  d.strings.lastFilePath = "/p/osc_signal.dtu";
  d.strings.folder = "/p/";
  const std::string bytes = StoreSettings(d);
  // The prefix takes 26 bytes and the 17-character path 4 + 34, so the strings start at 4760, 4786
  // and 4824 and the file ends at 4834.
  const size_t s1 = 4760, s2 = s1 + 26, s3 = s2 + 4 + 2 * 17;
  ASSERT_EQ(bytes.size(), s3 + 4 + 2 * 3);
  // Cuts fall inside the parts and on their borders. Section A is 152 bytes long: 151 bytes still
  // fail in A, while 152 complete it and fail in section B, which then has nothing to read.
  const struct {
    size_t size;
    const char* where;
  } cuts[] = {{0, "section A"},      {1, "section A"},     {100, "section A"},
              {151, "section A"},    {152, "section B"},   {158, "section B"},
              {200, "section C"},    {279, "section C"},   {280, "section D"},
              {2000, "section D"},   {4627, "section D"},  {4700, "section E"},
              {s1, "prefix"},        {s1 + 2, "prefix"},   {s1 + 4, "prefix"},
              {s1 + 13, "prefix"},   {s2, "last recording"}, {s2 + 3, "last recording"},
              {s2 + 20, "last recording"}, {s3, "recording folder"}, {s3 + 5, "recording folder"},
              {bytes.size() - 1, "recording folder"}};
  for (const auto& cut : cuts) {
    CGlobalSaves back;
    std::string error;
    EXPECT_FALSE(LoadSettingsBytes(bytes.substr(0, cut.size), back, &error)) << cut.size;
    EXPECT_NE(error.find("ends early"), std::string::npos) << error;
    EXPECT_NE(error.find(cut.where), std::string::npos) << cut.size << ": " << error;
  }
  // The uncut bytes must load, or the failures above could come from the record itself and not
  // from the cuts.
  CGlobalSaves back;
  std::string error;
  EXPECT_TRUE(LoadSettingsBytes(bytes, back, &error)) << error;
}

// The table of damaged values: what CheckSaves does with each.
struct CheckCase {
  // damage edits a default record, and after examines the record once it has been corrected.
  // Rejected cases pass a null after, which must not be called.
  const char* name;
  std::function<void(CGlobalSaves&)> damage;
  bool accepted;
  std::function<bool(const CGlobalSaves&)> after;
};

class CheckSavesTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckSavesTest, RejectsOrCorrects) {
  const CheckCase& c = GetParam();
  CGlobalSaves s = Defaults();
  c.damage(s);
  // Through the bytes, as the program meets it.
  CGlobalSaves loaded;
  // Loading has to succeed even for damaged values: out of range is CheckSaves' concern, and
  // decoding fails only on the form of the bytes.
  ASSERT_TRUE(LoadSettingsBytes(StoreSettings(s), loaded, nullptr));
  const SettingsCheck check = CheckSaves(loaded, PanelSettingsLimits());
  EXPECT_EQ(check.accepted, c.accepted) << check.rejection;
  if (c.accepted) {
    EXPECT_TRUE(c.after(loaded));
    // An accepted case other than "defaults" must report at least one correction. That is why
    // window_5_kept also sets a position of 120: the position supplies the correction while window
    // 5, the highest valid one, has to stay.
    EXPECT_FALSE(check.corrections.empty() && std::string(c.name) != "defaults");
  } else {
    EXPECT_FALSE(check.rejection.empty());
  }
}

// Two kinds of repair appear here. The window index and the measure mode fall back to 0 from
// either side, while most other values move to the nearest end of their range. The averages index
// is stored in 16 bits, so -1 reads as 0xFFFF and lands on the top entry, 4, and not on 0. A wrong
// version or size marker rejects the record outright.
INSTANTIATE_TEST_SUITE_P(
    Damaged, CheckSavesTest,
    ::testing::Values(
        CheckCase{"defaults", [](CGlobalSaves&) {}, true,
                  [](const CGlobalSaves& s) { return s.scope == ScopeSettings(); }},
        CheckCase{"version_1", [](CGlobalSaves& s) { s.version = 1; }, false, nullptr},
        CheckCase{"size_marker", [](CGlobalSaves& s) { s.sizeMarker = 162633; }, false, nullptr},
        CheckCase{"window_5_kept", [](CGlobalSaves& s) { s.spectrum.windowIndex = 5; s.scope.position[1] = 120; },
                  true, [](const CGlobalSaves& s) { return s.spectrum.windowIndex == 5; }},
        CheckCase{"window_6", [](CGlobalSaves& s) { s.spectrum.windowIndex = 6; }, true,
                  [](const CGlobalSaves& s) { return s.spectrum.windowIndex == 0; }},
        CheckCase{"window_negative", [](CGlobalSaves& s) { s.spectrum.windowIndex = -1; }, true,
                  [](const CGlobalSaves& s) { return s.spectrum.windowIndex == 0; }},
        CheckCase{"measure_mode_7", [](CGlobalSaves& s) { s.measureMode = 7; }, true,
                  [](const CGlobalSaves& s) { return s.measureMode == 0; }},
        CheckCase{"coupling_5", [](CGlobalSaves& s) { s.scope.coupling[2] = 5; }, true,
                  [](const CGlobalSaves& s) { return s.scope.coupling[2] == 1; }},
        CheckCase{"probe_minus_1", [](CGlobalSaves& s) { s.scope.probe[1] = -1; }, true,
                  [](const CGlobalSaves& s) { return s.scope.probe[1] == 0; }},
        CheckCase{"averages_ffff", [](CGlobalSaves& s) { s.scope.averagesIndex = -1; }, true,
                  [](const CGlobalSaves& s) { return s.scope.averagesIndex == 4; }},
        CheckCase{"averages_5", [](CGlobalSaves& s) { s.scope.averagesIndex = 5; }, true,
                  [](const CGlobalSaves& s) { return s.scope.averagesIndex == 4; }},
        CheckCase{"lists", [](CGlobalSaves& s) {
                    // Indexes above a list go to its last entry and negative ones to 0: 9 becomes
                    // trigger mode 1, -4 becomes source 0.
                    s.scope.mathOperation = 3, s.scope.triggerSource = -4, s.scope.triggerSlope = 2;
                    s.scope.triggerMode = 9, s.scope.acquisitionMode = 3, s.scope.persistence = 6;
                    s.scope.interpolation = -1;
                  },
                  true,
                  [](const CGlobalSaves& s) {
                    return s.scope.mathOperation == 2 && s.scope.triggerSource == 0 &&
                           s.scope.triggerSlope == 1 && s.scope.triggerMode == 1 &&
                           s.scope.acquisitionMode == 2 && s.scope.persistence == 5 &&
                           s.scope.interpolation == 0;
                  }},
        CheckCase{"knobs", [](CGlobalSaves& s) {
                    // Positions are held within -99.99 to 99.99, and 1.0 must pass through
                    // unchanged.
                    s.scope.position = {-150.0f, 120.0f, 1.0f}, s.scope.horizontalPosition = 1e9f;
                    s.scope.triggerLevel = std::nanf("");
                  },
                  true,
                  [](const CGlobalSaves& s) {
                    // NaN has no nearest end, as it compares false with any bound; the trigger
                    // level expects the lower one.
                    return s.scope.position[0] == -99.99f && s.scope.position[1] == 99.99f &&
                           s.scope.position[2] == 1.0f && s.scope.horizontalPosition == 99.99f &&
                           s.scope.triggerLevel == -99.99f;
                  }},
        // The cursors live on the screen: a damaged value would put a marker
        // nowhere and a reading of dozens of digits in its field.
        CheckCase{"cursors", [](CGlobalSaves& s) {
                    s.scope.cursorX1 = 1e30f, s.scope.cursorX2 = std::nanf("");
                    s.scope.cursorY1 = -7.0f, s.scope.cursorY2 = INFINITY;
                  },
                  true,
                  [](const CGlobalSaves& s) {
                    // Cursors keep to -5 to 5. Infinity goes to the upper end like any large
                    // number, and NaN again to the lower.
                    return s.scope.cursorX1 == 5.0f && s.scope.cursorX2 == -5.0f &&
                           s.scope.cursorY1 == -5.0f && s.scope.cursorY2 == 5.0f;
                  }},
        CheckCase{"fields", [](CGlobalSaves& s) {
                    s.fields[3] = CSaveMeasureField{};
                    // Each value is one step outside its range, so an upper limit that is off by
                    // one would show.
                    s.fields[3].autoSource = 2, s.fields[3].vertSource = -1, s.fields[3].autoType = 17;
                    s.fields[3].vertType = 8, s.fields[3].horzType = 4;
                  },
                  true,
                  [](const CGlobalSaves& s) {
                    const CSaveMeasureField& f = s.fields[3];
                    return f.autoSource == 1 && f.vertSource == 0 && f.autoType == 16 &&
                           f.vertType == 7 && f.horzType == 3;
                  }},
        CheckCase{"no_spectrum_channel", [](CGlobalSaves& s) { s.spectrum.shown = {1, 0, 0}; }, true,
                  [](const CGlobalSaves& s) { return s.spectrum.shown[1] == 1 && s.spectrum.shown[2] == 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing in a child process that cannot finish: the previous file survives.
class SettingsWriteFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velmora_cfg_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // mkdtemp creates the folder with mode 0700. A child that drops to another user must still be
    // able to enter it, so that the write fails at creating the file and not at finding the
    // folder.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    path_ = dir_ + "/Velmora.cfg";
    CGlobalSaves old = Defaults();
    previous_ = StoreSettings(old);
    std::ofstream(path_, std::ios::binary) << previous_;
  }
  // A test may leave the folder at 0555, and its entries can't be removed until write permission
  // is back.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0755);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Runs the write in a child; its exit status.
  int WriteInChild(const std::function<void()>& restrict) {
    // User and size limits set by restrict last for the rest of a process, so they are applied in
    // a forked copy. The child leaves with _exit, which skips the exit handlers and buffered
    // output it inherited from the test program. Status 3 means that the write reported failure.
    const pid_t pid = ::fork();
    if (pid == 0) {
      restrict();
      CGlobalSaves s = EveryFieldChanged();
      std::string reason;
      ::_exit(WriteSettingsFile(path_, s, &reason) ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw status of waitpid, so callers can tell an exit from a death by signal with
    // the W macros.
    return status;
  }
  std::string Current() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_, path_, previous_;
};

TEST_F(SettingsWriteFailure, AnUnwritableFolderKeepsThePreviousFile) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  // Permission bits don't stop root, so a run as root first gives up that right. If that fails,
  // status 2 makes the test fail instead of passing for the wrong reason.
  const int status = WriteInChild([] {
    if (::geteuid() == 0 && ::setuid(65534) != 0)
      ::_exit(2);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(Current(), previous_);
}

TEST_F(SettingsWriteFailure, AFullDiskKeepsThePreviousFileAndLeavesNoTemporary) {
  const int status = WriteInChild([] {
    // With the signal ignored, a write past the limit returns an error. The first write stops at
    // 2048 of the 5474 bytes and the next one fails with EFBIG, much as a disk that fills up part
    // way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(Current(), previous_);
  struct stat st {};
  // ls -A also shows names with a leading dot, which is how ReplaceFile names its temporaries.
  EXPECT_EQ(std::system(("test \"$(ls -A '" + dir_ + "')\" = Velmora.cfg").c_str()), 0);
  (void)st;
}

TEST_F(SettingsWriteFailure, AWriteKilledHalfWayKeepsThePreviousFile) {
  // The file-size signal ends the child in the middle of its write.
  const int status = WriteInChild([] {
    // The default action of this signal ends the process, so neither the rename nor the clean-up
    // runs. The old file survives because only the temporary had been written to.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(Current(), previous_);
  CGlobalSaves back;
  std::string error;
  // The surviving file must also load, which takes the descriptor path of ReadSettingsFile and not
  // the string one.
  EXPECT_TRUE(ReadSettingsFile(path_, back, &error)) << error;
}

TEST(SettingsFile, AMissingFileIsAFileError) {
  CGlobalSaves back;
  std::string error;
  EXPECT_FALSE(ReadSettingsFile("/nonexistent/velmora/Velmora.cfg", back, &error));
  // open fails before an archive exists, so the text comes from errno and names no section.
  EXPECT_EQ(error, std::strerror(ENOENT));
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Damaged files of every kind, made from a valid one by seeded byte changes
// and cuts: each is read whole or refused, never past its end, and what the
// check accepts lies inside the panel's ranges.
TEST(SettingsFile, SeededDamageIsReadOrRefusedAndAcceptedValuesAreInRange) {
  CGlobalSaves d = DefaultGlobalSaves("/r");
  const std::string valid = StoreSettings(d);
  const SettingsLimits limits = PanelSettingsLimits();
  // The start value is fixed, so each run makes the same 400 files and a failure can be repeated.
  uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, bit 0 simply alternating, so the
    // lowest eight are dropped before the modulo operations.
    return state >> 8;
  };
  int read = 0, accepted = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = valid;
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int c = 0; c < changes; ++c) {
      // Half of the changes hit the strings' heads, where lengths live.
      const size_t at = next() % 2 ? 4760 + next() % (bytes.size() - 4760) : next() % bytes.size();
      // One change in four forces 0xFF, the byte that switches a string to a longer length form;
      // random bytes would seldom hit it.
      bytes[at] = static_cast<char>(next() % 4 == 0 ? 0xFF : next());
    }
    // About one file in three is also cut, to any length from 0 up to one byte less than it had.
    if (next() % 3 == 0)
      bytes.resize(next() % bytes.size());
    CGlobalSaves s;
    CArchive ar = CArchive::LoadingFrom(bytes);
    s.Serialize(ar);
    // Checked before Ok, so it holds for refused files too: the archive must not count bytes that
    // it didn't have.
    EXPECT_LE(ar.Position(), bytes.size());
    if (!ar.Ok())
      continue;
    ++read;
    if (!CheckSaves(s, limits).accepted)
      continue;
    ++accepted;
    for (size_t ch = 0; ch < 3; ++ch)
      ASSERT_TRUE(s.scope.position[ch] >= limits.position[ch].min &&
                  s.scope.position[ch] <= limits.position[ch].max);
    for (float cursor : {s.scope.cursorX1, s.scope.cursorX2, s.scope.cursorY1, s.scope.cursorY2})
      ASSERT_TRUE(cursor >= -5.0f && cursor <= 5.0f) << cursor;
    ASSERT_TRUE(s.scope.coupling[1] >= 0 && s.scope.coupling[1] < limits.couplingCount[1]);
    // The cast turns a negative index into a large number, so one comparison covers both ends.
    ASSERT_LT(static_cast<uint16_t>(s.scope.averagesIndex), limits.averagesCount);
    ASSERT_TRUE(s.measureMode >= 0 && s.measureMode <= 3);
    ASSERT_TRUE(s.spectrum.windowIndex >= 0 && s.spectrum.windowIndex <= 5);
    // At least one of channels 1 and 2 must stay shown in the spectrum, as in the
    // no_spectrum_channel case.
    ASSERT_GE(s.spectrum.shown[1] + s.spectrum.shown[2], 1);
    for (const CSaveMeasureField& f : s.fields)
      ASSERT_TRUE(f.autoType >= 0 && f.autoType <= 16 && f.horzSource >= 0 && f.horzSource <= 1);
  }
  // The damage was varied enough to reach every outcome.
  EXPECT_GT(read, 20);
  // Refused rounds skip the range checks, so without these lower bounds the test could pass having
  // checked nothing.
  EXPECT_GT(accepted, 10);
  EXPECT_LT(read, 400);
}

} // namespace
} // namespace velmora
