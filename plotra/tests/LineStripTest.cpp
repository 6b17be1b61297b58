// A line strip joins the rows its segments light inside one pixel column
// into runs before handing them over; the pixels must stay exactly those of
// its segments lit one by one.
#include "LineRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace plotra {
namespace {

using Pixels = std::set<std::pair<int64_t, int64_t>>;

Pixels Strip(const std::vector<double>& xy, const WindowMapping& m, int w, int h, size_t* handedOver) {
  Pixels out;
  *handedOver = 0;
  LightLineStrip(xy.data(), 0, static_cast<int32_t>(xy.size() / 2), m, w, h, [&](int64_t x, int64_t y) {
    EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << "," << y;
    out.emplace(x, y);
    ++*handedOver;
  });
  return out;
}

// The same points, segment by segment, as the strip maps and snaps them.
Pixels SegmentBySegment(const std::vector<double>& xy, const WindowMapping& m, int w, int h) {
  Pixels out;
  bool previous = false;
  double px = 0.0, py = 0.0;
  for (size_t k = 0; k + 1 < xy.size(); k += 2) {
    const double x = SnapToSubpixel(m.xScale * xy[k] + m.xOffset);
    const double y = SnapToSubpixel(m.yScale * xy[k + 1] + m.yOffset);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      previous = false;
      continue;
    }
    if (previous) LightSegment(px, py, x, y, w, h, [&](int64_t cx, int64_t cy) { out.emplace(cx, cy); });
    px = x;
    py = y;
    previous = true;
  }
  return out;
}

struct StripCase {
  const char* name;
  int points;
  double noise;       // of y, in plot heights
  double grid;        // > 0: x and y on a grid of this many pixels (ties)
  double gapEvery;    // > 0: a NaN point about every this many points
  double offscreen;   // > 0: every so many points far outside the area
};

TEST(LightLineStrip, RunsInAColumnLightExactlyWhatTheSegmentsLight) {
  const StripCase cases[] = {
      {"dense noisy", 20000, 0.05, 0.0, 0.0, 0.0},
      {"dense quiet", 20000, 0.002, 0.0, 0.0, 0.0},
      {"sparse", 300, 0.05, 0.0, 0.0, 0.0},
      {"on the pixel grid", 4000, 0.05, 1.0, 0.0, 0.0},
      {"on the half-pixel grid", 4000, 0.05, 0.5, 0.0, 0.0},
      {"with gaps", 20000, 0.05, 0.0, 37.0, 0.0},
      {"reaching far outside", 20000, 0.05, 0.0, 0.0, 53.0},
  };
  const int w = 173, h = 97;
  for (const StripCase& c : cases) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> xy;
    for (int k = 0; k < c.points; ++k) {
      double x = k / (c.points - 1.0), y = 0.3 * std::sin(9.0 * x) + c.noise * noise(rng);
      if (c.grid > 0.0) {
        x = std::round(x * w / c.grid) * c.grid / w;
        y = std::round(y * h / c.grid) * c.grid / h;
      }
      if (c.gapEvery > 0.0 && u(rng) * c.gapEvery < 1.0) y = std::numeric_limits<double>::quiet_NaN();
      if (c.offscreen > 0.0 && u(rng) * c.offscreen < 1.0) y = u(rng) < 0.5 ? 1e5 : -1e5;
      xy.push_back(x);
      xy.push_back(y);
    }
    const WindowMapping m{static_cast<double>(w), 0.0, static_cast<double>(h), h * 0.5};
    size_t handedOver = 0;
    const Pixels strip = Strip(xy, m, w, h, &handedOver);
    const Pixels plain = SegmentBySegment(xy, m, w, h);
    ASSERT_FALSE(plain.empty()) << c.name;
    EXPECT_EQ(strip, plain) << c.name << ": " << strip.size() << " vs " << plain.size() << " pixels";
    if (c.points > 10 * w && c.grid == 0.0 && c.gapEvery == 0.0 && c.offscreen == 0.0) {
      // Dense, off the column edges: about one hand-over per pixel, not one
      // per segment crossing it.
      EXPECT_LT(handedOver, 2 * strip.size()) << c.name;
    }
  }
}

// Chains inside one column whose segments do not touch stay apart: the rows
// between them are not lit.
TEST(LightLineStrip, RunsOfOneColumnWithRowsBetweenStayApart) {
  // Column 3 of a 10 x 20 area: up from 2.3 to 5.7, across to 2 px further
  // right and back at 12.3 (x-major hops), then up to 15.7.
  const std::vector<double> xy = {3.3, 2.3, 3.6, 5.7, 5.6, 12.3, 3.4, 12.4, 3.5, 15.7};
  const WindowMapping identity{1.0, 0.0, 1.0, 0.0};
  size_t handedOver = 0;
  const Pixels strip = Strip(xy, identity, 10, 20, &handedOver);
  EXPECT_EQ(strip, SegmentBySegment(xy, identity, 10, 20));
  for (int64_t row = 7; row <= 10; ++row) EXPECT_EQ(strip.count({3, row}), 0u) << row;
}

}  // namespace
}  // namespace plotra
