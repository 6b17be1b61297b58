/*
 * Checks that the property bag keeps order, types and values through writes, its text form, files
 * and copies, and that PropExchange saves and loads through it. SampleBag supplies the same seven
 * entries to several tests. Refused input is tried both as hand-picked damage and as seeded random
 * edits, each time comparing the bag with its earlier content.
 */
#include <com/PropExchange.h>
#include <com/PropertyBag.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

com::PropertyBag SampleBag() {
  com::PropertyBag bag;
  bag.Write(L"_Version", com::Variant(uint32_t{0x10000}));
  // Holds a real tab, a two-byte letter, a backslash followed by n, and a real newline: the
  // backslash must come back as such and not as a line break.
  bag.Write(L"FontName", com::Variant(L"Arial Cyr\tЖ\\n\n"));
  bag.Write(L"NumFields", com::Variant(int16_t{-30}));
  bag.Write(L"NumPoints", com::Variant(int32_t{100000}));
  bag.Write(L"Flag", com::Variant(uint8_t{255}));
  bag.Write(L"LeftBorder", com::Variant(0.1));
  // The smallest positive double, which a short fixed number of decimals would turn into 0.
  bag.Write(L"Tiny", com::Variant(5e-324));
  return bag;
}

// Many names, some written again: each keeps its first place and its last
// value, through writes, the text form and a copy.
TEST(PropertyBag, ALargeBagKeepsOrderAndLastValuesThroughTextAndCopies) {
  constexpr int kNames = 160000;
  com::PropertyBag bag;
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(bag.Write(L"P" + std::to_wstring(i), com::Variant(int32_t{i})), com::S_OK);
  // Every thousandth name is written again with its negative: P1000 goes from 1000 to -1000 and
  // must stay at position 1000.
  for (int i = 0; i < kNames; i += 1000) bag.Write(L"P" + std::to_wstring(i), com::Variant(-i));
  com::PropertyBag loaded;
  ASSERT_TRUE(loaded.FromText(bag.ToText()));
  const com::PropertyBag copy = loaded;
  for (const com::PropertyBag* b : {static_cast<const com::PropertyBag*>(&loaded), &copy}) {
    ASSERT_EQ(b->Size(), static_cast<size_t>(kNames));
    // Takes the first and last names, rewritten ones (0 and 1000) and some left alone, such as
    // 999.
    for (int i : {0, 1, 999, 1000, 77777, kNames - 1}) {
      com::Variant v;
      ASSERT_EQ(b->Read(L"P" + std::to_wstring(i), &v), com::S_OK) << i;
      EXPECT_EQ(v, com::Variant(int32_t{i % 1000 == 0 ? -i : i})) << i;
      EXPECT_EQ(b->Items()[static_cast<size_t>(i)].first, L"P" + std::to_wstring(i));
    }
    com::Variant none;
    EXPECT_EQ(b->Read(L"P160000", &none), com::E_INVALIDARG);
  }
  // A text that names a value twice keeps the first place and the last value.
  ASSERT_TRUE(loaded.FromText("ComPropertyBag 1\nA\tI32\t1\nB\tI32\t2\nA\tI32\t3\n"));
  ASSERT_EQ(loaded.Size(), 2u);
  EXPECT_EQ(loaded.Items()[0], std::make_pair(std::wstring(L"A"), com::Variant(int32_t{3})));
  // Clear must also drop the name index: a leftover entry for A would send the next write to a
  // position that is gone.
  loaded.Clear();
  EXPECT_FALSE(loaded.Contains(L"A"));
  ASSERT_EQ(loaded.Write(L"A", com::Variant(int32_t{4})), com::S_OK);
  EXPECT_EQ(loaded.Size(), 1u);
}

TEST(PropertyBag, TextRoundTripIsExactAndKeepsOrder) {
  const com::PropertyBag bag = SampleBag();
  com::PropertyBag back;
  ASSERT_TRUE(back.FromText(bag.ToText()));
  ASSERT_EQ(back.Items(), bag.Items());
  EXPECT_EQ(back.Items()[1].first, L"FontName");
}

TEST(PropertyBag, WriteReplacesInPlaceAndRejectsBadEntries) {
  com::PropertyBag bag = SampleBag();
  EXPECT_EQ(bag.Write(L"NumFields", com::Variant(int16_t{5})), com::S_OK);
  EXPECT_EQ(bag.Size(), 7u);
  com::Variant v;
  ASSERT_EQ(bag.Read(L"NumFields", &v), com::S_OK);
  EXPECT_EQ(v.I16(), 5);
  EXPECT_EQ(bag.Read(L"Missing", &v), com::E_INVALIDARG);
  double d = 1;
  // A pointer value has no type name in the text form.
  EXPECT_EQ(bag.Write(L"Ptr", com::Variant(static_cast<const double*>(&d))), com::E_INVALIDARG);
  EXPECT_EQ(bag.Write(L"", com::Variant(1)), com::E_INVALIDARG);
  EXPECT_EQ(bag.Write(L"a\tb", com::Variant(1)), com::E_INVALIDARG);
}

TEST(PropertyBag, DamagedTextIsRejectedAndLeavesBagUnchanged) {
  const com::PropertyBag original = SampleBag();
  // In turn: no header, a wrong one, a missing value column, trailing letters, 40000 above the I16
  // limit of 32767, an unknown escape, a cut-off UTF-8 character, a decimal comma and an unknown
  // type name.
  for (const char* bad : {"", "Bag 1\n", "ComPropertyBag 1\nX\tI32\n", "ComPropertyBag 1\nX\tI32\t12a\n",
                          "ComPropertyBag 1\nX\tI16\t40000\n", "ComPropertyBag 1\nX\tStr\tbad\\q\n",
                          "ComPropertyBag 1\nX\tStr\t\xC3\n", "ComPropertyBag 1\nX\tF64\t1,5\n",
                          "ComPropertyBag 1\nX\tI64\t1\n"}) {
    com::PropertyBag bag = original;
    EXPECT_FALSE(bag.FromText(bad)) << bad;
    EXPECT_EQ(bag.Items(), original.Items());
  }
}

TEST(PropertyBag, FileSaveLoadAndErrors) {
  const std::string path = ::testing::TempDir() + "/bag_" + std::to_string(::getpid()) + ".txt";
  const com::PropertyBag bag = SampleBag();
  ASSERT_EQ(bag.SaveToFile(path), com::S_OK);
  com::PropertyBag back;
  ASSERT_EQ(back.LoadFromFile(path), com::S_OK);
  EXPECT_EQ(back.Items(), bag.Items());
  {
    std::ofstream(path) << "garbage";
  }
  EXPECT_EQ(back.LoadFromFile(path), com::STG_E_READFAULT);
  EXPECT_EQ(back.Items(), bag.Items());
  std::remove(path.c_str());
  EXPECT_EQ(back.LoadFromFile(path), com::STG_E_FILENOTFOUND);
  // SaveToFile doesn't create folders, so its temporary file can't be opened.
  EXPECT_EQ(bag.SaveToFile("/nonexistent-dir/x/bag"), com::STG_E_WRITEFAULT);
}

TEST(PropExchange, SavesLoadsAndFallsBackToDefaults) {
  com::PropertyBag bag;
  int32_t l = 7;
  int16_t s = -2;
  uint32_t c = 0x123456;
  double d = 0.75;
  std::wstring str = L"Курсор";
  {
    com::PropExchange px(bag, false);
    px.Long(L"L", l, 1);
    px.Short(L"S", s, 1);
    px.Color(L"C", c, 1);
    px.Double(L"D", d, 1);
    px.String(L"Str", str, L"x");
  }
  // The starting values differ from both the saved values and the default 1, so a load that does
  // nothing shows up.
  int32_t l2 = 0;
  int16_t s2 = 0;
  uint32_t c2 = 0;
  double d2 = 0;
  std::wstring str2;
  com::PropExchange load(bag, true);
  load.Long(L"L", l2, 1);
  load.Short(L"S", s2, 1);
  load.Color(L"C", c2, 1);
  load.Double(L"D", d2, 1);
  load.String(L"Str", str2, L"x");
  EXPECT_EQ(l2, 7);
  EXPECT_EQ(s2, -2);
  EXPECT_EQ(c2, 0x123456u);
  EXPECT_EQ(d2, 0.75);
  EXPECT_EQ(str2, L"Курсор");
  // Missing names and values of another type take the default.
  load.Long(L"Nothing", l2, 42);
  EXPECT_EQ(l2, 42);
  // S was saved as I16, so asking for an I32 gives the default and not -2.
  load.Long(L"S", l2, 43);
  EXPECT_EQ(l2, 43);
}

}  // namespace

namespace {

// Damaged files of every kind: random byte edits of a valid text either parse
// to a bag that saves back to a parseable text, or are refused leaving the
// bag as it was. Seeded, so a failure reproduces.
TEST(PropertyBag, RandomlyDamagedTextNeverCorruptsTheBag) {
  const com::PropertyBag original = SampleBag();
  const std::string text = original.ToText();
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat after a few steps, so they are dropped.
    return seed >> 8;
  };
  for (int round = 0; round < 5000; ++round) {
    std::string damaged = text;
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % damaged.size();
      switch (next() % 3) {
        case 0: damaged[at] = static_cast<char>(next() & 0xFF); break;
        case 1: damaged.erase(at, 1 + next() % 8); break;
        // The literal is split because a hex escape takes in all the hex digits after it: the 0
        // would otherwise join the FF.
        default: damaged.insert(at, 1, "\t\n\\\xC3\xFF" "0-.eI"[next() % 10]); break;
      }
      // An empty string would make the next modulo by its size a division by zero.
      if (damaged.empty()) damaged = "x";
    }
    com::PropertyBag bag = original;
    if (bag.FromText(damaged)) {
      com::PropertyBag again;
      ASSERT_TRUE(again.FromText(bag.ToText())) << round;
      ASSERT_EQ(again.Items(), bag.Items()) << round;
    } else {
      ASSERT_EQ(bag.Items(), original.Items()) << round;
    }
  }
}

}  // namespace
