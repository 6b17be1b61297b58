/*
 * Checks the line parser and the event formatter as plain functions on text, without a socket or a
 * process. Accepted commands are decoded from their bytes again and compared with the expected
 * number, while refused lines must carry a reason.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "HostLine.h"

namespace {

using dunit_host::HostLine;
using dunit_host::ParseHostLine;
using Kind = HostLine::Kind;

// The types are written as the numbers 3, 4 and 5, so a changed constant for i32, f32 or f64 fails
// here. The rows include both edges: the largest code, 4294967295, and the smallest i32,
// -2147483648.
TEST(HostLine, CommandsCarryTheirValueInTheNamedType) {
  struct Case {
    const char* line;
    uint32_t command;
    uint32_t type;
    double value;
  };
  const Case cases[] = {
      {"21 0.0013", 21, 5, 0.0013},
      {"  6 -1.5 f32  ", 6, 4, -1.5},
      {"0 2 i32", 0, 3, 2},
      {"255 0 i32", 255, 3, 0},
      {"4294967295 1e300", 4294967295u, 5, 1e300},
      {"1 -2147483648 i32", 1, 3, -2147483648.0},
  };
  for (const Case& c : cases) {
    const HostLine l = ParseHostLine(c.line);
    ASSERT_EQ(l.kind, Kind::Command) << c.line << ": " << l.error;
    EXPECT_EQ(l.command, c.command) << c.line;
    EXPECT_EQ(l.valueType, c.type) << c.line;
    // Each type is widened to double, which holds every i32 and float exactly, so one comparison
    // serves all rows. The f32 row uses -1.5 because a float stores it exactly; 0.0013 would come
    // back changed.
    double v = 0;
    if (c.type == 3) {
      int32_t i;
      ASSERT_EQ(l.value.size(), 4u);
      std::memcpy(&i, l.value.data(), 4);
      v = i;
    } else if (c.type == 4) {
      float f;
      ASSERT_EQ(l.value.size(), 4u);
      std::memcpy(&f, l.value.data(), 4);
      v = f;
    } else {
      ASSERT_EQ(l.value.size(), 8u);
      std::memcpy(&v, l.value.data(), 8);
    }
    EXPECT_DOUBLE_EQ(v, c.value) << c.line;
  }
}

TEST(HostLine, WordsAndBlanks) {
  EXPECT_EQ(ParseHostLine("show").kind, Kind::Show);
  EXPECT_EQ(ParseHostLine("hide").kind, Kind::Hide);
  EXPECT_EQ(ParseHostLine(" quit ").kind, Kind::Quit);
  EXPECT_EQ(ParseHostLine("").kind, Kind::Empty);
  EXPECT_EQ(ParseHostLine("   ").kind, Kind::Empty);
  // The rest of this line would be a valid command, so the test shows that '#' wins over it.
  EXPECT_EQ(ParseHostLine("# 21 0.001").kind, Kind::Empty);
}

// Each line fails at a different point or in a different way: "21" has too few words, "4294967296
// 1" is one above the largest code, "1 2 i64" names an unknown type, and "show now" is no longer a
// single word, so "show" is read as a command code.
TEST(HostLine, BadLinesAreRefusedWithAReason) {
  for (const char* line : {"shows", "21", "21 0.1 f32 x", "x 1", "-1 1", "4294967296 1", "1 2 i64",
                           "1 3000000000 i32", "1 1.5 i32", "1 abc", "1 1e999 f32x", "show now"}) {
    const HostLine l = ParseHostLine(line);
    EXPECT_EQ(l.kind, Kind::Error) << line;
    EXPECT_FALSE(l.error.empty()) << line;
  }
}

TEST(HostLine, EventLinesPrintKindThreeValuesAndKindZeroOnlyInFull) {
  dunit::Frame f;
  f.type = dunit::FrameType::Values;
  f.values.kind = 3;
  f.values.values = {1000.0f, 0.001f, 0.5f, 2.0f, 0.707f};
  // The values print although full is false, because the kind is 3. The digits of 0.001 and 0.707
  // are those of the nearest floats.
  EXPECT_EQ(dunit_host::EventLine(f, false), "values 3 5 1000 0.00100000005 0.5 2 0.707000017");
  f.values.kind = 0;
  f.values.values = {1.5f, -2.0f};
  EXPECT_EQ(dunit_host::EventLine(f, false), "values 0 2");
  EXPECT_EQ(dunit_host::EventLine(f, true), "values 0 2 1.5 -2");
  f.type = dunit::FrameType::Report;
  f.kind = 2;
  f.value = 3.0f;
  EXPECT_EQ(dunit_host::EventLine(f, false), "report 2 3");
  f.type = dunit::FrameType::Hello;
  // Hello gives an empty string, which the host takes as nothing to print.
  EXPECT_EQ(dunit_host::EventLine(f, false), "");
}

}  // namespace
