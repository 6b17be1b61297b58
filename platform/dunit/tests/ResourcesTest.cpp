/*
 * Runs the resource reader on the test program's own executable, which carries two known records
 * in its resource section. Damaged copies of the same bytes then show that a bad file is refused
 * with a reason.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dunit/DUnitResources.h"

namespace {

// Two records in this test program's own file, as a unit program carries them.
__attribute__((section(".dunit_resources"), used)) const dunit::DUnitResourceRecord kTestResources[] = {
    {"TEST_FIRST", 4, 8},
    {"TEST_SECOND_LONGER_NAME", 4, 200000},
};

std::vector<uint8_t> OwnFile() {
  // On Linux this path leads to the running executable, so the test needs no separate sample file.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Resources, AreReadFromTheSectionOfAProgramFile) {
  const std::vector<uint8_t> file = OwnFile();
  std::vector<dunit::DUnitResource> res;
  std::string why;
  ASSERT_TRUE(dunit::ReadDUnitResources(file.data(), file.size(), &res, &why)) << why;
  // Exactly two, so nothing else in the program may place records in that section.
  ASSERT_EQ(res.size(), 2u);
  EXPECT_EQ(res[0].name, "TEST_FIRST");
  EXPECT_EQ(res[0].value, 8u);
  EXPECT_EQ(res[1].name, "TEST_SECOND_LONGER_NAME");
  EXPECT_EQ(res[1].value, 200000u);
}

TEST(Resources, DamagedOrForeignFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> file = OwnFile();
  std::vector<dunit::DUnitResource> res;
  std::string why;
  const std::vector<uint8_t> text = {'#', '!', '/', 'b', 'i', 'n'};
  EXPECT_FALSE(dunit::ReadDUnitResources(text.data(), text.size(), &res, &why));
  EXPECT_EQ(why, "not an ELF file");
  // The section headers sit at the end of the file: a cut file loses them.
  EXPECT_FALSE(dunit::ReadDUnitResources(file.data(), file.size() / 2, &res, &why));
  EXPECT_FALSE(why.empty());
  // 40 bytes keep the ELF mark but fall short of the 52 that the smaller header needs.
  EXPECT_FALSE(dunit::ReadDUnitResources(file.data(), 40, &res, &why));
  std::vector<uint8_t> big = file;
  big[5] = 2;  // big-endian
  EXPECT_FALSE(dunit::ReadDUnitResources(big.data(), big.size(), &res, &why));
  // The reader clears the list before its first check, so an early refusal leaves it empty.
  EXPECT_TRUE(res.empty());
}

}  // namespace
