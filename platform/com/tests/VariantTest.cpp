/*
 * Checks the value type and the GUID text conversion of the com library, each on its own and
 * without loading a component. The braces around the typed literals matter, since the argument's
 * C++ type picks the stored type.
 */
#include <com/Registry.h>
#include <com/Variant.h>

#include <gtest/gtest.h>

namespace {

TEST(Variant, KeepsTypeAndFallsBackOnMismatch) {
  com::Variant i16(int16_t{-3}), u32(uint32_t{0x8ce6f0}), f(0.25), s(L"Цвет");
  EXPECT_EQ(i16.Type(), com::VarType::I16);
  EXPECT_EQ(i16.I16(), -3);
  EXPECT_EQ(i16.I32(77), 77);  // exact reads do not convert
  EXPECT_TRUE(i16.IsInteger());
  EXPECT_EQ(i16.AsInt64(), -3);
  EXPECT_EQ(u32.AsInt64(), 0x8ce6f0);
  EXPECT_FALSE(f.IsInteger());
  EXPECT_EQ(f.F64(), 0.25);
  EXPECT_EQ(s.Str(), L"Цвет");
  EXPECT_TRUE(com::Variant().IsEmpty());
  double data[2] = {1, 2};
  // Comparing addresses shows that the variant holds the caller's pointer and not a copy of the
  // array.
  EXPECT_EQ(com::Variant(static_cast<const double*>(data)).F64Ptr(), data);
  // Equal numbers of different types are unequal variants.
  EXPECT_NE(com::Variant(int32_t{1}), com::Variant(int16_t{1}));
}

TEST(Guid, TextRoundTripAndRejectsMalformed) {
  const com::Guid g = {0x63f571cc, 0x3e1b, 0x4ace, {0x9b, 0xed, 0x76, 0x10, 0xcf, 0x75, 0x66, 0x3a}};
  const std::wstring text = com::GuidToString(g);
  EXPECT_EQ(text, L"{63F571CC-3E1B-4ACE-9BED-7610CF75663A}");
  com::Guid back{};
  // Lower-case digits must parse too, although GuidToString writes upper case.
  ASSERT_TRUE(com::GuidFromString(L"{63f571cc-3e1b-4ace-9bed-7610cf75663a}", &back));
  EXPECT_EQ(back, g);
  for (const wchar_t* bad : {L"", L"63F571CC-3E1B-4ACE-9BED-7610CF75663A", L"{63F571CC-3E1B-4ACE-9BED-7610CF75663G}",
                             L"{63F571CC+3E1B-4ACE-9BED-7610CF75663A}"})
    EXPECT_FALSE(com::GuidFromString(bad, &back)) << bad;
}

}  // namespace
