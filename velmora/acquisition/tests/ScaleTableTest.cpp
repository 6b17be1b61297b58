/*
 * Checks the tables behind the scope's scale lists: how steps are built from mantissas, decades
 * and units, cut to a range, labelled and looked up again. The Make functions supply ready tables
 * for time, volts, frequency and degrees, and the tests then query them by index, label or nearest
 * value. Formatting and lookup meet in the unit choice, where rounding can push a value into the
 * next unit. Misses have fixed results: -1 for an index, zero for a value and an empty string for
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "acquisition/FormatSignificant.h"
#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeSettings.h"

using namespace velmora;

// The number of decimals is chosen after rounding, so 9.999 becomes 10.0 and not 10.00. Below 10
// there are two decimals at most, so 0.015, stored slightly under its decimal value, gives 0.01.
// From 100 up there are none.
TEST(FormatSignificant, ThreeSignificantDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1, "1.00"},        {2.5, "2.50"},   {25, "25.0"},    {250, "250"},      {9.999, "10.0"},
      {99.96, "100"},     {0, "0.00"},     {-2.5, "-2.50"}, {-9.999, "-10.0"}, {0.015, "0.01"},
      {123456, "123456"}, {99.94, "99.9"}, {10, "10.0"},    {100, "100"},      {9.994, "9.99"},
  };
  for (const auto& [x, text] : cases)
    EXPECT_EQ(FormatSignificant(x), text) << x;
}

TEST(ScaleTables, TimeBaseHasThirtyStepsFrom10nsTo50s) {
  const CScaleTable t = MakeSecondsPerDivTable();
  const std::vector<std::string> expected = {
      "10.0 нс",  "25.0 нс",  "50.0 нс",  "100 нс",   "250 нс",  "500 нс",  "1.00 мкс", "2.50 мкс",
      "5.00 мкс", "10.0 мкс", "25.0 мкс", "50.0 мкс", "100 мкс", "250 мкс", "500 мкс",  "1.00 мс",
      "2.50 мс",  "5.00 мс",  "10.0 мс",  "25.0 мс",  "50.0 мс", "100 мс",  "250 мс",   "500 мс",
      "1.00 с",   "2.50 с",   "5.00 с",   "10.0 с",   "25.0 с",  "50.0 с"};
  EXPECT_EQ(t.Labels(), expected);
  ASSERT_EQ(t.Size(), 30);
  EXPECT_FLOAT_EQ(t.ValueAtIndex(0), 1e-8f);
  // Three steps per decade: index 13 is the second step of the fifth decade, 2.5 × 100 µs.
  EXPECT_FLOAT_EQ(t.ValueAtIndex(13), 250e-6f);
  EXPECT_FLOAT_EQ(t.ValueAtIndex(29), 50.0f);
  for (int i = 1; i < t.Size(); ++i)
    EXPECT_GT(t.ValueAtIndex(i), t.ValueAtIndex(i - 1));
}

TEST(ScaleTables, VoltsForBothProbes) {
  CScaleTable t = MakeVoltsPerDivTable(0);
  EXPECT_EQ(t.Labels(),
            (std::vector<std::string>{"5.00 В", "2.00 В", "1.00 В", "500 мВ", "200 мВ", "100 мВ",
                                      "50.0 мВ", "20.0 мВ", "10.0 мВ", "5.00 мВ", "2.00 мВ"}));
  EXPECT_FLOAT_EQ(t.ValueAtIndex(0), 5.0f);
  EXPECT_FLOAT_EQ(t.ValueAtIndex(10), 0.002f);
  // A probe change re-ranges the same table.
  SetVoltsPerDivProbe(t, 1);
  // Each step is ten times its 1x value at the same index, so a selected index stays valid across
  // a probe change.
  EXPECT_EQ(t.Labels(),
            (std::vector<std::string>{"50.0 В", "20.0 В", "10.0 В", "5.00 В", "2.00 В", "1.00 В",
                                      "500 мВ", "200 мВ", "100 мВ", "50.0 мВ", "20.0 мВ"}));
  EXPECT_EQ(MakeVoltsPerDivTable(1).Labels(), t.Labels());
  // Going back restores the small steps, so narrowing the range must not discard the steps it
  // hides.
  SetVoltsPerDivProbe(t, 0);
  EXPECT_EQ(t.Labels().front(), "5.00 В");
  EXPECT_EQ(t.Labels().back(), "2.00 мВ");
}

TEST(ScaleTables, FrequencyAndDegrees) {
  const CScaleTable f = MakeFrequencyTable();
  EXPECT_EQ(f.Labels(), (std::vector<std::string>{"1.00 Гц", "1.00 кГц", "1.00 МГц"}));
  const CScaleTable d = MakeDegreesTable();
  EXPECT_EQ(d.Labels(), (std::vector<std::string>{"1.00 °"}));
  // With a single step, even a far-off value finds index 0.
  EXPECT_EQ(d.FindNearestIndex(-1234.0), 0);
  // A NaN is nearest to no element, not to the last one the search falls to.
  EXPECT_EQ(f.FindNearestIndex(std::nan("")), -1);
  EXPECT_EQ(MakeSecondsPerDivTable().FindNearestIndex(std::nan("")), -1);
  EXPECT_EQ(d.FormatScaled(-45.5), "-45.5 °");
  EXPECT_EQ(f.FormatScaled(1234.5), "1.23 кГц");
  // Above the largest unit the number just grows, as there is nothing to move up to.
  EXPECT_EQ(f.FormatScaled(2.5e9), "2500 МГц");
}

// Settings hold both a value and its list index, and a default changed in one alone would select
// the wrong step.
TEST(ScaleTables, SettingsDefaultsMatchTheirIndices) {
  const ScopeSettings s;
  EXPECT_EQ(MakeSecondsPerDivTable().FindNearestIndex(s.secondsPerDiv), s.secondsPerDivIndex);
  EXPECT_EQ(MakeVoltsPerDivTable(0).FindNearestIndex(s.voltsPerDiv[1]), s.voltsPerDivIndex[1]);
}

TEST(FormatScaled, VoltsExamples) {
  const CScaleTable t = MakeVoltsPerDivTable(0);
  EXPECT_EQ(t.FormatScaled(0.0015), "1.50 мВ");
  EXPECT_EQ(t.FormatScaled(0.99996), "1.00 В"); // 999.96 мВ rounds into the next unit
  EXPECT_EQ(t.FormatScaled(1500), "1.50 кВ");
  // The unit follows the magnitude, so a negative value moves up just as its positive twin does.
  EXPECT_EQ(t.FormatScaled(-0.99996), "-1.00 В");
  EXPECT_EQ(t.FormatScaled(2e-7), "0.20 мкВ");
  // Zero and values below the smallest unit stay in that unit.
  EXPECT_EQ(t.FormatScaled(0), "0.00 мкВ");
  EXPECT_EQ(t.FormatScaled(2e6), "2000 кВ");
  EXPECT_EQ(CScaleTable().FormatScaled(1.0), "");
  // Exact decimal unit boundaries land in the larger unit.
  EXPECT_EQ(t.FormatScaled(0.001), "1.00 мВ");
  EXPECT_EQ(MakeSecondsPerDivTable().FormatScaled(0.001), "1.00 мс");
  EXPECT_EQ(MakeSecondsPerDivTable().FormatScaled(9.9996e-7), "1.00 мкс");
}

// The unit is picked by magnitude: -0.5 V counts as 500 мВ, index 1. Values below the first factor
// use the first unit, those beyond the last use the last.
TEST(UnitIndexFor, FirstFactorAboveMinusOne) {
  const CScaleTable t = MakeVoltsPerDivTable(0); // мкВ мВ В кВ
  EXPECT_EQ(t.UnitIndexFor(0.0), 0);
  EXPECT_EQ(t.UnitIndexFor(5e-7), 0);
  EXPECT_EQ(t.UnitIndexFor(0.001), 1);
  EXPECT_EQ(t.UnitIndexFor(-0.5), 1);
  EXPECT_EQ(t.UnitIndexFor(1.0), 2);
  EXPECT_EQ(t.UnitIndexFor(1e9), 3);
}

TEST(FindNearestIndex, AscendingMidpointGoesToTheLowerStep) {
  const CScaleTable t = MakeSecondsPerDivTable();
  for (int i = 1; i < t.Size(); ++i) {
    const double lo = t.ValueAtIndex(i - 1), hi = t.ValueAtIndex(i);
    // Taken from the table's own neighbouring values, so the two distances really tie. On a tie
    // the smaller index wins, and a shift of 0.01 % tips it to the next.
    const double mid = (lo + hi) / 2.0;
    EXPECT_EQ(t.FindNearestIndex(mid), i - 1) << i;
    EXPECT_EQ(t.FindNearestIndex(mid * 1.0001), i) << i;
    EXPECT_EQ(t.FindNearestIndex(hi), i) << i;
  }
  EXPECT_EQ(t.FindNearestIndex(1e-12), 0);
  EXPECT_EQ(t.FindNearestIndex(1e6), 29);
  // A value a hair below a step (float rounding) still finds the step.
  EXPECT_EQ(t.FindNearestIndex(250e-6 * 0.9999995), 13);
}

// The tie rule goes by index and not by size, so in this falling table the larger step wins.
// Values beyond either end take the end step.
TEST(FindNearestIndex, DescendingMidpointGoesToTheEarlierLargerStep) {
  const CScaleTable t = MakeVoltsPerDivTable(0);
  EXPECT_EQ(t.FindNearestIndex(3.5), 0); // midway 5 and 2
  EXPECT_EQ(t.FindNearestIndex(3.49), 1);
  EXPECT_EQ(t.FindNearestIndex(100.0), 0);
  EXPECT_EQ(t.FindNearestIndex(0.0), 10);
  EXPECT_EQ(t.FindNearestIndex(0.2), 4);
  for (int i = 1; i < t.Size(); ++i) {
    const double mid = (double(t.ValueAtIndex(i - 1)) + double(t.ValueAtIndex(i))) / 2.0;
    EXPECT_EQ(t.FindNearestIndex(mid), i - 1) << i;
  }
}

TEST(FindNearestIndex, ExactMidpointOnExactValues) {
  const CScaleTable f = MakeFrequencyTable(); // 1, 1000, 1e6
  // 500.5 lies exactly between 1 and 1000 and has an exact binary form, so the tie is free of
  // rounding.
  EXPECT_EQ(f.FindNearestIndex(500.5), 0);
  EXPECT_EQ(f.FindNearestIndex(500.6), 1);
  EXPECT_EQ(CScaleTable().FindNearestIndex(1.0), -1);
}

TEST(ScaleLookups, OutsideTheTableGivesZero) {
  const CScaleTable t = MakeSecondsPerDivTable();
  EXPECT_EQ(t.ValueAtIndex(-1), 0.0f);
  EXPECT_EQ(t.ValueAtIndex(30), 0.0f);
  EXPECT_EQ(t.ValueOfLabel("нет такого"), 0.0f);
  EXPECT_EQ(t.ValueOfLabel("250 мкс "), 0.0f); // exact match only
  EXPECT_FLOAT_EQ(t.ValueOfLabel("250 мкс"), 250e-6f);
}

TEST(ScaleBuild, UnitsCutToTheShorterListAndSortedByFactor) {
  CScaleTable t;
  // Two mantissas, two decades and two usable units give eight steps. "extra" has no factor and is
  // dropped, and the unsorted inputs still come out ascending.
  t.Build({5.0f, 1.0f}, {10, 1}, {"k", "u", "extra"}, {1000.0f, 1.0f}, false);
  EXPECT_EQ(t.UnitLabels(), (std::vector<std::string>{"u", "k"}));
  EXPECT_EQ(t.Labels(), (std::vector<std::string>{"1.00 u", "5.00 u", "10.0 u", "50.0 u", "1.00 k",
                                                  "5.00 k", "10.0 k", "50.0 k"}));
  // Both limits are inclusive: 5.00 u and 10.0 k remain as the ends.
  t.SetRange(5.0, 10000.0);
  EXPECT_EQ(t.Labels().front(), "5.00 u");
  EXPECT_EQ(t.Labels().back(), "10.0 k");
  // The steps jump from 50 to 1000, so the table becomes empty and lookups must cope with that.
  t.SetRange(100.0, 200.0); // nothing in between
  EXPECT_EQ(t.Size(), 0);
  EXPECT_EQ(t.FindNearestIndex(150.0), -1);
}
