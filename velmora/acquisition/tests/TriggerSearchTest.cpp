// The crossing search and the window slide of the software trigger.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/TriggerSearch.h"

namespace velmora {
namespace {

constexpr int kRising = 0;
constexpr int kFalling = 1;

struct CrossingCase {
  const char* what;
  std::vector<double> samples;
  int start;
  double level;
  int slope;
  int window;
  int expected;
};

// low before index at, high from it on.
std::vector<double> Step(int n, int at, double low, double high) {
  std::vector<double> v(n, low);
  for (int i = at; i < n; ++i) v[i] = high;
  return v;
}

std::vector<double> Flat(int n, double value) { return std::vector<double>(n, value); }

class FindCrossingTable : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(FindCrossingTable, Finds) {
  const CrossingCase& c = GetParam();
  // Exactly sized copy, so a read past either end trips the sanitizer build.
  const std::vector<double> samples = c.samples;
  EXPECT_EQ(FindCrossing(samples, c.start, c.level, c.slope, c.window), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindCrossingTable,
    ::testing::Values(
        CrossingCase{"rising, start exactly at the level", Step(40, 20, 0, 0.5), 20, 0.5, kRising, 10, 20},
        CrossingCase{"rising, forward to the first sample >= level", Step(40, 25, 0, 1), 20, 0.5, kRising, 10, 25},
        CrossingCase{"rising, backward to the nearest earlier <= level", Step(40, 15, 0, 1), 20, 0.5, kRising, 10, 14},
        CrossingCase{"rising, above all the way back to the window edge", Flat(40, 1.0), 20, 0.5, kRising, 10, -1},
        CrossingCase{"rising forward, crossing w away is not found", Step(40, 30, 0, 1), 20, 0.5, kRising, 10, -1},
        CrossingCase{"rising forward, crossing w - 1 away is found", Step(40, 29, 0, 1), 20, 0.5, kRising, 10, 29},
        CrossingCase{"rising backward, crossing w away is not found", Step(40, 11, 0, 1), 20, 0.5, kRising, 10, -1},
        CrossingCase{"rising backward, crossing w - 1 away is found", Step(40, 12, 0, 1), 20, 0.5, kRising, 10, 11},
        CrossingCase{"falling, start exactly at the level", Step(40, 20, 1, 0.5), 20, 0.5, kFalling, 10, 20},
        CrossingCase{"falling, forward to the first sample <= level", Step(40, 24, 1, 0), 20, 0.5, kFalling, 10, 24},
        CrossingCase{"falling, backward to the nearest earlier >= level", Step(40, 16, 1, 0), 20, 0.5, kFalling, 10, 15},
        CrossingCase{"falling, below all the way back", Flat(40, 0.0), 20, 0.5, kFalling, 10, -1},
        CrossingCase{"falling edge ignores a rising step", Step(40, 25, 0, 1), 20, 0.5, kFalling, 10, -1},
        // Near the end the forward window is n - start - 1 = 4: the crossing
        // 3 away (index 38) is found, one at the last sample is not.
        CrossingCase{"end: forward window shrinks, 3 away found", Step(40, 38, 0, 1), 35, 0.5, kRising, 10, 38},
        CrossingCase{"end: crossing at the last sample is not found", Step(40, 39, 0, 1), 35, 0.5, kRising, 10, -1},
        CrossingCase{"end: forward from the last sample has no window", Flat(40, 0.5), 39, 0.5, kRising, 10, -1},
        // Near the start the backward window is start - 1 = 4.
        CrossingCase{"start: backward window shrinks, 3 back found", Step(40, 3, 0, 1), 5, 0.5, kRising, 10, 2},
        CrossingCase{"start: 4 back is not found", Step(40, 2, 0, 1), 5, 0.5, kRising, 10, -1},
        CrossingCase{"start: at index 0 going backwards", Flat(40, 1.0), 0, 0.5, kRising, 10, -1},
        CrossingCase{"start before the samples", Step(40, 20, 0, 1), -1, 0.5, kRising, 10, -1},
        CrossingCase{"start past the samples", Step(40, 20, 0, 1), 40, 0.5, kRising, 10, -1},
        CrossingCase{"no samples", {}, 0, 0.0, kRising, 10, -1},
        CrossingCase{"zero window finds nothing, not even the start", Step(40, 20, 0, 0.5), 20, 0.5, kRising, 0, -1}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) {
      // The case text in CamelCase, as the test's name.
      std::string name;
      bool upper = true;
      for (const char* p = info.param.what; *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (std::isalnum(ch)) {
          name += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
          upper = false;
        } else {
          upper = true;
        }
      }
      return name;
    });

SoftTriggerInput Geometry() {
  SoftTriggerInput in;
  in.screenPoints = 800;
  in.interpFrameLength = 1000;
  in.centreStart = 100;
  in.frameCount = 1;
  in.interpFactor = 4;  // window 12
  in.delayPos = 0.5;    // start = 400 + 100 = 500
  in.triggerLevel = 1.0;  // 0.1 screen heights
  in.triggerSlope = kRising;
  return in;
}

// Rising step through 0.1 screen heights at the given index.
std::vector<double> DisplayWithStepAt(int at) { return Step(1000, at, 0.0, 0.2); }

TEST(SoftTrigger, PutsTheCrossingUnderTheDelayMarker) {
  const SoftTriggerInput in = Geometry();
  // Crossing at 505: the screen starts 400 points before it.
  EXPECT_EQ(SoftTrigger(DisplayWithStepAt(505), in), 105);
  // Found backwards as well (start above the level): nearest earlier <= level is 494.
  EXPECT_EQ(SoftTrigger(DisplayWithStepAt(495), in), 94);
}

TEST(SoftTrigger, NoCrossingStartsAtTheFirstPoint) {
  EXPECT_EQ(SoftTrigger(Flat(1000, 0.0), Geometry()), 0);
  EXPECT_EQ(SoftTrigger(ConstSamples(), Geometry()), 0);  // source is no channel
}

TEST(SoftTrigger, InvertedSourceSearchesTheMirroredEdgeAndLevel) {
  SoftTriggerInput in = Geometry();
  in.sourceInverted = true;
  // The display holds the inverted signal: the device's rising crossing of
  // +0.1 shows as a falling crossing of -0.1, here at 507.
  std::vector<double> display = Step(1000, 507, 0.0, -0.2);
  EXPECT_EQ(SoftTrigger(display, in), 107);
  in.sourceInverted = false;
  EXPECT_EQ(SoftTrigger(display, in), 0);  // as set, the edge is never crossed
}

TEST(SoftTrigger, KeepsTheScreenInsideTheBuffer) {
  SoftTriggerInput in = Geometry();
  in.delayPos = 0.1;  // start = 80 + 100 = 180
  // Crossing at 190 -> 190 - 80 = 110 fits.
  EXPECT_EQ(SoftTrigger(DisplayWithStepAt(190), in), 110);
  // A start past the end is clamped to the last point, from where the
  // backward search finds the nearest earlier sample at the level: 994 - 960.
  in.delayPos = 1.2;  // start 1060 -> 999
  EXPECT_EQ(SoftTrigger(DisplayWithStepAt(995), in), 34);
  // A crossing too late for the screen pulls the window back until it fits.
  in.delayPos = 0.5;
  in.centreStart = 200;  // start 600
  EXPECT_EQ(SoftTrigger(DisplayWithStepAt(603), in), 1000 - 800 - 1);
  // Nothing but the start fits when the screen covers the whole buffer.
  in.screenPoints = 1000;
  in.delayPos = 0.5;
  in.centreStart = 0;
  EXPECT_EQ(SoftTrigger(DisplayWithStepAt(505), in), 0);
}

}  // namespace
}  // namespace velmora
