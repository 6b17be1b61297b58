// Running statistics of the fields against a direct two-pass computation over
// the same recorded readings, through the tick's call with a reset, a source
// change and a time-base change on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "MeasureFixture.h"
#include "analysis/CMeasureStatistics.h"
#include "analysis/MeasureType.h"
#include "analysis/RunningStatistics.h"

namespace velmora {
namespace {

struct TwoPass {
  double mean, min, max, sigma;
};

TwoPass Direct(const std::vector<double>& v) {
  TwoPass r{};
  r.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  double sq = 0.0;
  for (double x : v) sq += (x - r.mean) * (x - r.mean);
  r.sigma = std::sqrt(sq / static_cast<double>(v.size()));
  r.min = *std::min_element(v.begin(), v.end());
  r.max = *std::max_element(v.begin(), v.end());
  return r;
}

void ExpectMatches(const RunningStatistics& s, const std::vector<double>& v, const char* what) {
  ASSERT_EQ(s.Count(), static_cast<int64_t>(v.size())) << what;
  const TwoPass d = Direct(v);
  // The recorded values are the amplitudes the buffers were made of; the
  // readings of them differ only in the last bits.
  const double tol = 1e-12 * (std::fabs(d.mean) + d.max - d.min) + 1e-15;
  EXPECT_NEAR(s.Mean(), d.mean, tol) << what;
  EXPECT_NEAR(s.Sigma(), d.sigma, tol) << what;
  EXPECT_NEAR(s.Minimum(), d.min, tol) << what;
  EXPECT_NEAR(s.Maximum(), d.max, tol) << what;
  EXPECT_NEAR(s.Current(), v.back(), tol) << what;
}

TEST(RunningStatisticsTest, StaysPreciseOnALargeOffset) {
  // A 10 MHz reading wandering by a few hertz: a sum of squares would lose
  // every digit of the spread; the running update keeps them.
  std::mt19937 gen(7);
  std::normal_distribution<double> wander(0.0, 3.0);
  std::vector<double> v;
  RunningStatistics s;
  for (int i = 0; i < 5000; ++i) {
    v.push_back(1e7 + wander(gen));
    s.Add(v.back());
  }
  ExpectMatches(s, v, "offset");
  EXPECT_NEAR(s.Sigma(), 3.0, 0.2);
}

TEST(RunningStatisticsTest, OneReadingHasNoSpreadAndResetEmpties) {
  RunningStatistics s;
  EXPECT_EQ(s.Count(), 0);
  s.Add(-2.5);
  EXPECT_EQ(s.Sigma(), 0.0);
  EXPECT_EQ(s.Mean(), -2.5);
  EXPECT_EQ(s.Minimum(), -2.5);
  EXPECT_EQ(s.Maximum(), -2.5);
  s.Reset();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Mean(), 0.0);
}

TEST(MeasureStatisticsTest, AFieldStartsAfreshOnANewKeyAndOthersKeepTheirs) {
  CMeasureStatistics st;
  st.Add(0, {0, MeasureMean, 13}, 1.0);
  st.Add(0, {0, MeasureMean, 13}, 3.0);
  st.Add(1, {1, MeasurePeriod, 13}, 5.0);
  st.Add(0, {0, MeasureMean, 14}, 7.0);  // time base changed
  EXPECT_EQ(st.Field(0).values.Count(), 1);
  EXPECT_EQ(st.Field(0).values.Mean(), 7.0);
  EXPECT_EQ(st.Field(0).key.timebaseIndex, 14);
  EXPECT_EQ(st.Field(1).values.Count(), 1);
  st.Reset(1);
  EXPECT_EQ(st.Field(1).values.Count(), 0);
  EXPECT_EQ(st.Field(0).values.Count(), 1);
  // Outside 0..4: nothing recorded, an empty record read.
  st.Add(5, {0, MeasureMean, 13}, 1.0);
  st.Add(-1, {0, MeasureMean, 13}, 1.0);
  EXPECT_EQ(st.Field(5).values.Count(), 0);
  EXPECT_EQ(st.Field(-1).values.Count(), 0);
}

// A reading that is no number would stay in the mean, σ and one extreme
// until the next reset; it is left out, as a failed reading is.
TEST(MeasureStatisticsTest, ReadingsThatAreNoNumberAreLeftOut) {
  CMeasureStatistics st;
  const MeasureStatisticsKey key{0, MeasureRiseTime, 13};
  st.Add(0, key, 2.0);
  st.Add(0, key, std::numeric_limits<double>::infinity());
  st.Add(0, key, std::nan(""));
  st.Add(0, key, -std::numeric_limits<double>::infinity());
  st.Add(0, key, 4.0);
  const RunningStatistics& v = st.Field(0).values;
  EXPECT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Mean(), 3.0);
  EXPECT_EQ(v.Minimum(), 2.0);
  EXPECT_EQ(v.Maximum(), 4.0);
  EXPECT_EQ(v.Current(), 4.0);
  EXPECT_EQ(v.Sigma(), 1.0);
  // The key is still followed: a new one starts afresh even on such a reading.
  st.Add(0, {1, MeasureRiseTime, 13}, std::nan(""));
  EXPECT_EQ(st.Field(0).values.Count(), 0);
}

// A square of a new amplitude on every tick: field 0 reads its peak-to-peak.
class TickStatisticsTest : public MeasureFixture {
 protected:
  TickStatisticsTest() {
    fields_[0].autoSource = 0;
    fields_[0].autoType = MeasurePeakToPeak;
  }
  // One tick on both channels with peak-to-peak amplitudes a (channel 1) and
  // b (channel 2), in screen heights; returns the value the tick published.
  float Tick(double a, double b) {
    Fill(kChannel1, [a](int i) { return i % 100 < 50 ? a / 2 : -a / 2; });
    Fill(kChannel2, [b](int i) { return i % 100 < 50 ? b / 2 : -b / 2; });
    return reader_.MeasureField(0);
  }
};

TEST_F(TickStatisticsTest, MatchesTwoPassOverTheRecordedReadingsThroughResetAndSourceChange) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> amplitude(0.05, 0.45);
  const double k = 10.0 * static_cast<double>(0.2f);  // 0.2 V/div as the table holds it
  std::vector<double> recorded;
  for (int t = 0; t < 40; ++t) {
    const double a = amplitude(gen);
    const float published = Tick(a, 0.3);
    recorded.push_back(a * k);
    EXPECT_NEAR(published, a * k, 1e-6);
  }
  ExpectMatches(reader_.Statistics().Field(0).values, recorded, "first run");

  // Reset: only what comes after counts.
  reader_.Statistics().Reset();
  recorded.clear();
  for (int t = 0; t < 25; ++t) {
    const double a = amplitude(gen);
    Tick(a, 0.3);
    recorded.push_back(a * k);
  }
  ExpectMatches(reader_.Statistics().Field(0).values, recorded, "after the reset");

  // Source change to channel 2: its readings alone, from the next tick on.
  fields_[0].autoSource = 1;
  recorded.clear();
  for (int t = 0; t < 30; ++t) {
    const double b = amplitude(gen);
    Tick(0.1, b);
    recorded.push_back(b * k);
  }
  ExpectMatches(reader_.Statistics().Field(0).values, recorded, "after the source change");
  EXPECT_EQ(reader_.Statistics().Field(0).key.source, 1);

  // Type and time base changes start again as well.
  fields_[0].autoType = MeasureMaximum;
  Tick(0.1, 0.2);
  EXPECT_EQ(reader_.Statistics().Field(0).values.Count(), 1);
  EXPECT_NEAR(reader_.Statistics().Field(0).values.Mean(), 0.1 * k, 1e-12);
  settings_.secondsPerDivIndex = 12;
  Tick(0.1, 0.2);
  Tick(0.1, 0.4);
  ExpectMatches(reader_.Statistics().Field(0).values, {0.1 * k, 0.2 * k}, "after the time base");
  EXPECT_EQ(reader_.Statistics().Field(0).key.timebaseIndex, 12);
}

TEST_F(TickStatisticsTest, OnlyTheTicksNumericAutomaticReadingsCount) {
  Tick(0.2, 0.2);
  // A refresh redraws the same buffers: not a new reading.
  reader_.RefreshMeasureFields();
  EXPECT_EQ(reader_.Statistics().Field(0).values.Count(), 1);
  // Cursor modes and off read no automatic values.
  for (int32_t mode : {MeasureVertCursors, MeasureHorzCursors, MeasureOff}) {
    mode_ = mode;
    Tick(0.3, 0.3);
  }
  mode_ = MeasureAuto;
  EXPECT_EQ(reader_.Statistics().Field(0).values.Count(), 1);
  // A reading that cannot be made ("?") is not a value.
  fields_[0].autoType = MeasureFrequency;
  Fill(kChannel1, [](int) { return 0.1; });
  reader_.MeasureField(0);
  EXPECT_EQ(ValueText(0), "?");
  // The type changed: the old type's statistics are gone, though nothing new was read.
  EXPECT_EQ(reader_.Statistics().Field(0).values.Count(), 0);
  EXPECT_EQ(reader_.Statistics().Field(0).key.type, MeasureFrequency);
  // "Нет" and a field without a source neither.
  fields_[1].autoType = MeasureNone;
  fields_[2].autoSource = 7;
  reader_.MeasureField(1);
  reader_.MeasureField(2);
  EXPECT_EQ(reader_.Statistics().Field(1).values.Count(), 0);
  EXPECT_EQ(reader_.Statistics().Field(2).values.Count(), 0);
}

TEST_F(TickStatisticsTest, ValuesAreFormattedWithTheFieldsUnitRules) {
  // Frequency: a spread of exactly 0 is zero hertz, the value itself "?".
  EXPECT_EQ(reader_.FormatAutoValue(0, MeasureFrequency, 0.0, true), "0.00 Гц");
  EXPECT_EQ(reader_.FormatAutoValue(0, MeasureFrequency, 0.0), "?");
  EXPECT_EQ(reader_.FormatAutoValue(0, MeasureFrequency, 1234.0), "1.23 кГц");
  EXPECT_EQ(reader_.FormatAutoValue(1, MeasurePeriod, 2.5e-4), "250 мкс");
  EXPECT_EQ(reader_.FormatAutoValue(1, MeasurePeriod, 0.0, true), "0.00 мкс");
  EXPECT_EQ(reader_.FormatAutoValue(0, MeasureMean, 0.0, true), "0.00 мВ");
  EXPECT_EQ(reader_.FormatAutoValue(0, MeasurePhaseType, 45.0), "45.0 °");
  EXPECT_EQ(reader_.FormatAutoValue(5, MeasureMean, 1.0), " ");
  EXPECT_EQ(reader_.FormatAutoValue(0, MeasureNone, 1.0), "");
}

}  // namespace
}  // namespace velmora
