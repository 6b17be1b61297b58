// Dense frames drawn as per-column envelopes look like the full drawing.
#include "RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace plotra::testing {
namespace {

// Segments as index pairs: every step between columns of the polyline, and
// per column its lowest and highest point.
TEST(EnvelopeIndices, KeepTheStepsBetweenColumnsAndEachColumnsExtremes) {
  // 40 points over 4 columns: x = k / 39.
  std::vector<double> xy;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int k = 0; k < 40; ++k) {
    xy.push_back(k / 39.0);
    xy.push_back(u(rng));
  }
  std::vector<uint32_t> idx;
  CChannelTrace::EnvelopeIndices(xy.data(), 0, 40, 4, 4.0, 0.0, &idx);
  ASSERT_FALSE(idx.empty());
  ASSERT_EQ(idx.size() % 2, 0u);
  EXPECT_LE(idx.size(), 4u * 6u);
  auto column = [&](uint32_t k) { return static_cast<int>(std::floor(xy[2 * k] * 4)); };
  auto hasPair = [&](uint32_t a, uint32_t b) {
    for (size_t i = 0; i < idx.size(); i += 2)
      if ((idx[i] == a && idx[i + 1] == b) || (idx[i] == b && idx[i + 1] == a)) return true;
    return false;
  };
  for (uint32_t k = 1; k < 40; ++k)
    if (column(k) != column(k - 1)) {
      EXPECT_TRUE(hasPair(k - 1, k)) << "step into column " << column(k);
    }
  for (size_t i = 0; i < idx.size(); i += 2) {
    EXPECT_LT(idx[i + 1], 40u);
    // Only the steps cross a column boundary.
    if (column(idx[i]) != column(idx[i + 1])) {
      EXPECT_EQ(idx[i] + 1, idx[i + 1]);
    }
  }
  for (int c = 0; c < 4; ++c) {
    int lo = -1, hi = -1;
    for (int k = 0; k < 40; ++k) {
      if (column(static_cast<uint32_t>(k)) != c) continue;
      if (lo < 0 || xy[2 * k + 1] < xy[2 * lo + 1]) lo = k;
      if (hi < 0 || xy[2 * k + 1] > xy[2 * hi + 1]) hi = k;
    }
    EXPECT_TRUE(hasPair(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi))) << "span of column " << c;
  }
}

// With the row mapping a step that lies strictly inside the spans of both
// its columns lights nothing new and is left out; others stay.
TEST(EnvelopeIndices, LeaveOutOnlyStepsInsideBothSpans) {
  // Three columns of 10 points (x = k / 30 at 3 columns per unit); rows = 100 y.
  std::vector<double> xy;
  const double y[30] = {0.0, 0.9, 0.2, 0.3, 0.4, 0.6, 0.7, 0.1, 0.8, 0.5,    // column 0 ends at row 50
                        0.45, 0.0, 0.9, 0.3, 0.2, 0.6, 0.7, 0.1, 0.8, 0.5,   // starts at 45: inside both
                        0.95, 0.0, 0.9, 0.3, 0.2, 0.6, 0.7, 0.1, 0.8, 0.5};  // starts at 95: above column 1
  for (int k = 0; k < 30; ++k) {
    xy.push_back((k + 0.5) / 30.0);
    xy.push_back(y[k]);
  }
  auto hasPair = [](const std::vector<uint32_t>& idx, uint32_t a, uint32_t b) {
    for (size_t i = 0; i + 1 < idx.size(); i += 2)
      if (idx[i] == a && idx[i + 1] == b) return true;
    return false;
  };
  std::vector<uint32_t> idx;
  CChannelTrace::EnvelopeIndices(xy.data(), 0, 30, 3, 3.0, 0.0, &idx, 100.0, 0.0);
  EXPECT_FALSE(hasPair(idx, 9, 10));
  EXPECT_TRUE(hasPair(idx, 19, 20));
  CChannelTrace::EnvelopeIndices(xy.data(), 0, 30, 3, 3.0, 0.0, &idx);  // no rows: every step
  EXPECT_TRUE(hasPair(idx, 9, 10));
  EXPECT_TRUE(hasPair(idx, 19, 20));
}

TEST(EnvelopeIndices, SparseFramesAreDrawnWhole) {
  std::vector<double> xy(2 * 100, 0.0);
  for (int k = 0; k < 100; ++k) xy[2 * k] = k / 99.0;
  std::vector<uint32_t> idx{1, 2};
  CChannelTrace::EnvelopeIndices(xy.data(), 0, 100, 400, 400.0, 40.0, &idx);
  EXPECT_TRUE(idx.empty());
  CChannelTrace::EnvelopeIndices(xy.data(), 10, 80, 0, 0.0, 0.0, &idx);
  EXPECT_TRUE(idx.empty());
}

// A span over two rows or more ends a quarter row past its end pixel and
// its run is dropped; a span inside one row keeps its run; steps are copied
// as they are. One column per unit, one row per 0.1 of y.
TEST(EnvelopeVertices, SpansOverRowsTakeTheirRunsPlaceOthersKeepIt) {
  const double xy[] = {0.1, 0.05, 0.5, 0.95, 0.9, 0.42,   // column 0: rows 0, 9, 4
                       1.1, 0.31, 1.5, 0.38, 1.9, 0.33};  // column 1: rows 3, 3, 3
  // Column 0: span 1 -> 0 (downwards to row 0), run 0 -> 2; step 2 -> 3;
  // column 1: span 4 -> 3 (inside row 3), run 3 -> 5.
  const std::vector<uint32_t> pairs = {1, 0, 0, 2, 2, 3, 4, 3, 3, 5};
  std::vector<float> v;
  CChannelTrace::EnvelopeVertices(xy, pairs, 1.0, 0.0, 10.0, 0.0, &v);
  const std::vector<float> expected = {0.5f, 0.95f, 0.1f, -0.025f,  // row 0's bottom less a quarter row
                                       0.9f, 0.42f, 1.1f, 0.31f,  1.5f, 0.38f, 1.1f, 0.31f,
                                       1.1f, 0.31f, 1.9f, 0.33f};
  ASSERT_EQ(v.size(), expected.size());
  for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], expected[i], 1e-6) << i;
  CChannelTrace::EnvelopeVertices(xy, pairs, 1.0, 0.0, 0.0, 0.0, &v);  // no rows: the index pairs are drawn
  EXPECT_TRUE(v.empty());
}

TEST(EnvelopeIndices, VisibleWindowStaysInsideItsRange) {
  std::vector<double> xy(2 * 1000, 0.0);
  for (int k = 0; k < 1000; ++k) {
    xy[2 * k] = k / 999.0;
    xy[2 * k + 1] = std::sin(k * 0.37);
  }
  std::vector<uint32_t> idx;
  CChannelTrace::EnvelopeIndices(xy.data(), 200, 600, 50, 50.3, 10.7, &idx);
  ASSERT_FALSE(idx.empty());
  EXPECT_EQ(*std::min_element(idx.begin(), idx.end()), 200u);
  EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 799u);
}

struct Comparison {
  size_t lit = 0;        // lit in either picture
  size_t coverage = 0;   // lit in one picture only
  size_t colour = 0;     // lit in both, colour apart by more than a few steps
};

class EnvelopePictureTest : public RenderFixture {
protected:
  // Three channels of 10000 noisy points at 800 x 600, drawn both ways.
  Comparison DrawBothWays(int history) {
    Host(800, 600);
    const int points = 10000;
    ctrl_->put_ChannelCount(3);
    ctrl_->put_NumPoints(points);
    ctrl_->put_IndFirstVisible(0);
    ctrl_->put_NumPointsVisible(points);
    ctrl_->put_AfterGlowGraphs(static_cast<int16_t>(history));
    const OLE_COLOR colours[] = {0x00FFFF, 0xFFFF00, 0xFF60FF};
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> y(points);
    for (int ch = 0; ch < 3; ++ch) {
      ctrl_->SetChannelVisible(ch, 1);
      ctrl_->SetChannelColor(ch, colours[ch]);
      ctrl_->SetChannelPos(ch, 0.2 + 0.3 * ch);
      for (int f = 0; f < history; ++f) {
        for (int k = 0; k < points; ++k)
          y[k] = 0.1 * std::sin(6.283185307 * (3.0 * k / points + 0.01 * f)) + 0.02 * noise(rng);
        ctrl_->PutPointsChannel(ch, y.data());
      }
    }
    ctrl_->SetEnvelopeDrawing(false);
    EXPECT_TRUE(host_->Paint());
    const std::vector<uint8_t> plain = host_->Pixels();
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(ctrl_->ChannelMarker(ch).Trace().GetPlotRect().x1, 586) << ch;
    ctrl_->SetEnvelopeDrawing(true);
    EXPECT_TRUE(host_->Paint());
    const std::vector<uint8_t> envelope = host_->Pixels();

    Comparison c;
    for (size_t i = 0; i < plain.size(); i += 4) {
      const bool a = plain[i] || plain[i + 1] || plain[i + 2];
      const bool b = envelope[i] || envelope[i + 1] || envelope[i + 2];
      if (a || b) ++c.lit;
      if (a != b) ++c.coverage;
      const int d = std::max({std::abs(plain[i] - envelope[i]), std::abs(plain[i + 1] - envelope[i + 1]),
                              std::abs(plain[i + 2] - envelope[i + 2])});
      if (a && b && d > 8) ++c.colour;
    }
    RecordProperty("lit", static_cast<int>(c.lit));
    RecordProperty("coverage_differs", static_cast<int>(c.coverage));
    RecordProperty("colour_differs", static_cast<int>(c.colour));
    return c;
  }
};

TEST_F(EnvelopePictureTest, OneDenseFrameLooksTheSameAsEveryVertexDrawn) {
  const Comparison c = DrawBothWays(1);
  ASSERT_GT(c.lit, 20000u);
  EXPECT_LE(static_cast<double>(c.coverage + c.colour), 0.01 * static_cast<double>(c.lit))
      << c.coverage << " + " << c.colour << " of " << c.lit << " lit pixels differ";
}

// Older frames are blended: the plain drawing blends a pixel once for every
// segment that crosses it, so dense old frames come out brighter than their
// alpha says; the envelope blends each pixel about once. What is lit stays
// the same.
TEST_F(EnvelopePictureTest, DenseHistoryLightsTheSamePixels) {
  const Comparison c = DrawBothWays(5);
  ASSERT_GT(c.lit, 20000u);
  EXPECT_LE(static_cast<double>(c.coverage), 0.01 * static_cast<double>(c.lit))
      << c.coverage << " of " << c.lit << " lit pixels differ (colour differs at " << c.colour << ")";
}

// Pixels lit in one picture only, against the lit pixels of either.
double CoverageDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t lit = 0, differ = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    const bool la = a[i] || a[i + 1] || a[i + 2], lb = b[i] || b[i + 1] || b[i + 2];
    lit += la || lb;
    differ += la != lb;
  }
  return lit ? static_cast<double>(differ) / static_cast<double>(lit) : 1.0;
}

TEST_F(EnvelopePictureTest, KeptEnvelopesFollowNewFramesTheVisibleWindowAndTheSize) {
  Host(800, 600);
  const int points = 10000;
  ctrl_->put_NumPoints(points);
  ctrl_->put_IndFirstVisible(0);
  ctrl_->put_NumPointsVisible(points);
  ctrl_->SetChannelColor(0, 0x00FFFF);
  ctrl_->SetChannelPos(0, 0.5);
  std::vector<double> y(points);
  auto store = [&](double periods, double sign) {
    for (int k = 0; k < points; ++k) y[k] = sign * 0.3 * std::sin(6.283185307 * periods * k / points) * (k % 7) / 6.0;
    ctrl_->PutPointsChannel(0, y.data());
  };
  auto bothWays = [&]() {
    ctrl_->SetEnvelopeDrawing(true);
    EXPECT_TRUE(host_->Paint());
    const std::vector<uint8_t> envelope = host_->Pixels();
    ctrl_->SetEnvelopeDrawing(false);
    EXPECT_TRUE(host_->Paint());
    ctrl_->SetEnvelopeDrawing(true);
    return CoverageDifference(envelope, host_->Pixels());
  };
  store(3, 1);
  EXPECT_LE(bothWays(), 0.01);
  std::vector<uint8_t> first = host_->Pixels();
  store(5, -1);  // a new frame in the same slot
  EXPECT_LE(bothWays(), 0.01);
  EXPECT_GT(CoverageDifference(first, host_->Pixels()), 0.1);
  ctrl_->put_IndFirstVisible(2500);
  ctrl_->put_NumPointsVisible(5000);
  EXPECT_LE(bothWays(), 0.01);
  ctrl_->put_NumPoints(8000);  // frames laid out anew
  ctrl_->put_NumPointsVisible(8000);
  EXPECT_LE(bothWays(), 0.01);
  ASSERT_TRUE(host_->Resize(700, 500));
  EXPECT_LE(bothWays(), 0.01);
}

}  // namespace
}  // namespace plotra::testing
