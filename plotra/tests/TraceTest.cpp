#include "CChannelTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace plotra {
namespace {

// A trace of n points whose frames are told apart by their first y value.
CChannelTrace TraceWith(int points, int history) {
  CChannelTrace t;
  t.SetPointCount(points);
  t.SetHistoryCount(history);
  return t;
}

std::vector<double> Constant(int n, double v) { return std::vector<double>(static_cast<size_t>(n), v); }

double FirstY(const FrameToDraw& f) { return f.points[1]; }

TEST(ChannelTrace, DefaultsAndXValues) {
  CChannelTrace t;
  EXPECT_EQ(t.PointCount(), 2);
  EXPECT_EQ(t.HistoryCount(), 1);
  EXPECT_EQ(t.GraphStyle(), CChannelTrace::kStyleVects);
  EXPECT_EQ(t.VisibleCount(), 2);
  EXPECT_EQ(t.Frames().size(), 1u);
  t.SetPointCount(5);
  const auto& f = t.NewestFrame();
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(f[0], 0.0);
  EXPECT_DOUBLE_EQ(f[4], 0.5);
  EXPECT_DOUBLE_EQ(f[8], 1.0);
  // Existing pairs survive a resize; the x values follow the new count.
  const std::vector<double> y = {0.1, 0.2, 0.3, 0.4, 0.5};
  t.StoreFrame(y.data());
  t.SetPointCount(6);
  EXPECT_EQ(t.NewestFrame()[3], 0.2);
  EXPECT_DOUBLE_EQ(t.NewestFrame()[2], 0.2);
  EXPECT_EQ(t.NewestFrame()[11], 0.0);
}

TEST(ChannelTrace, HistoryAlphas) {
  EXPECT_FLOAT_EQ(CChannelTrace::HistoryAlpha(0, 1), 1.f);
  EXPECT_FLOAT_EQ(CChannelTrace::HistoryAlpha(9, 10), 1.f);
  EXPECT_NEAR(CChannelTrace::HistoryAlpha(8, 10), 0.670, 0.001);
  EXPECT_NEAR(CChannelTrace::HistoryAlpha(0, 10), std::exp(-3.6), 1e-6);
  CChannelTrace t = TraceWith(10, 10);
  for (int k = 0; k < 12; ++k) {
    const auto y = Constant(10, k);
    t.StoreFrame(y.data());
  }
  const auto frames = t.FramesToDraw();
  ASSERT_EQ(frames.size(), 10u);
  // Oldest first: frames 2..11, the newest with alpha 1.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(FirstY(frames[static_cast<size_t>(i)]), i + 2);
  EXPECT_FLOAT_EQ(frames.back().alpha, 1.f);
  EXPECT_NEAR(frames.front().alpha, 0.027, 0.001);
}

TEST(ChannelTrace, GrowingCopiesTheNewestAndShrinkingKeepsTheNewest) {
  CChannelTrace t = TraceWith(4, 1);
  const auto a = Constant(4, 7.0);
  t.StoreFrame(a.data());
  t.SetHistoryCount(5);
  ASSERT_EQ(t.Frames().size(), 5u);
  EXPECT_EQ(t.WriteIndex(), 4);
  for (const auto& f : t.Frames()) EXPECT_EQ(f[1], 7.0);
  for (int k = 1; k <= 5; ++k) {
    const auto y = Constant(4, k);
    t.StoreFrame(y.data());  // the ring wraps: newest 5 sits at slot 4
  }
  t.StoreFrame(Constant(4, 6).data());  // slot 0 now holds the newest
  t.SetHistoryCount(2);
  ASSERT_EQ(t.Frames().size(), 2u);
  EXPECT_EQ(t.WriteIndex(), 1);
  EXPECT_EQ(t.Frames()[0][1], 5.0);
  EXPECT_EQ(t.Frames()[1][1], 6.0);
  // x values are rewritten on every history change.
  EXPECT_DOUBLE_EQ(t.Frames()[0][6], 1.0);
}

TEST(ChannelTrace, StoringAdvancesTheRingEvenWhenNothingIsStored) {
  CChannelTrace t = TraceWith(3, 3);
  EXPECT_EQ(t.WriteIndex(), 2);
  t.StoreFrame(nullptr);
  EXPECT_EQ(t.WriteIndex(), 0);
  const auto y = Constant(3, 1.0);
  t.StoreFrame(y.data());
  EXPECT_EQ(t.WriteIndex(), 1);
  EXPECT_EQ(t.Frames()[1][1], 1.0);
  // With two points frames are never stored.
  CChannelTrace two = TraceWith(2, 1);
  const double v[2] = {5, 5};
  two.StoreFrame(v);
  two.StoreFrameCyclic(v, 2, 0);
  EXPECT_EQ(two.NewestFrame()[1], 0.0);
}

TEST(ChannelTrace, CyclicStoreWrapsTheRingBuffer) {
  CChannelTrace t = TraceWith(5, 1);
  const double ring[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  t.StoreFrameCyclic(ring, 8, 6);
  const auto& f = t.NewestFrame();
  const double expected[5] = {6, 7, 0, 1, 2};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(f[2 * static_cast<size_t>(k) + 1], expected[k]);
  t.StoreFrameCyclic(ring, 8, 11);  // a start beyond the ring starts at 0
  EXPECT_EQ(t.NewestFrame()[1], 0.0);
  EXPECT_EQ(t.NewestFrame()[9], 4.0);
  t.StoreFrameCyclic(ring, 3, 1);  // shorter ring than the frame
  EXPECT_EQ(t.NewestFrame()[1], 1.0);
  EXPECT_EQ(t.NewestFrame()[5], 0.0);
  EXPECT_EQ(t.NewestFrame()[9], 2.0);
  t.StoreFrameCyclic(ring, 8, -3);  // negative start reads from 0, never before the ring
  EXPECT_EQ(t.NewestFrame()[1], 0.0);
  t.StoreFrameCyclic(ring, 0, 0);  // an empty ring stores nothing
  EXPECT_EQ(t.NewestFrame()[1], 0.0);
}

// What is no number is kept as a gap; what is far beyond any window is held
// at the same far value for every path that draws it.
TEST(ChannelTrace, StoredSamplesKeepGapsAndHoldHugeValues) {
  const double inf = std::numeric_limits<double>::infinity(), big = std::numeric_limits<double>::max();
  const std::vector<double> in = {0.5, std::nan(""), inf, -inf, 1e300, -1e300, big, -big, 1e4, -2.5e4, -0.25};
  const std::vector<double> out = {0.5, NAN, NAN, NAN, 1e4, -1e4, 1e4, -1e4, 1e4, -1e4, -0.25};
  const int n = static_cast<int>(in.size());
  for (bool cyclic : {false, true}) {
    SCOPED_TRACE(cyclic ? "cyclic" : "plain");
    CChannelTrace t = TraceWith(n, 1);
    if (cyclic) t.StoreFrameCyclic(in.data(), n, 0);
    else t.StoreFrame(in.data());
    for (int k = 0; k < n; ++k) {
      const double y = t.NewestFrame()[2 * static_cast<size_t>(k) + 1];
      if (std::isnan(out[static_cast<size_t>(k)])) EXPECT_TRUE(std::isnan(y)) << k;
      else EXPECT_EQ(y, out[static_cast<size_t>(k)]) << k;
    }
  }
}

TEST(ChannelTrace, VisibleWindowAndStyleClamps) {
  CChannelTrace t = TraceWith(100, 1);
  t.SetFirstVisible(500);
  EXPECT_EQ(t.FirstVisible(), 99);
  t.SetFirstVisible(-4);
  EXPECT_EQ(t.FirstVisible(), 0);
  t.SetVisibleCount(1000);
  EXPECT_EQ(t.VisibleCount(), 100);
  t.SetVisibleCount(-1);
  EXPECT_EQ(t.VisibleCount(), 0);
  t.SetFirstVisible(90);
  t.SetVisibleCount(30);
  EXPECT_EQ(t.FramesToDraw()[0].count, 10);
  EXPECT_EQ(t.FramesToDraw()[0].first, 90);
  t.SetFirstVisible(10);
  EXPECT_EQ(t.FramesToDraw()[0].count, 30);
  t.SetGraphStyle(7);
  EXPECT_EQ(t.GraphStyle(), 1);
  t.SetGraphStyle(0);
  EXPECT_EQ(t.GraphStyle(), 0);
}

TEST(ChannelTrace, ColourSetsPenWithFixedAlpha) {
  CChannelTrace t;
  t.SetTraceColor(GlColor{0.5f, 0.25f, 1.f, 1.f});
  EXPECT_EQ(t.Colour(), (GlColor{0.5f, 0.25f, 1.f, 1.f}));
  EXPECT_EQ(t.Glow().PenColour(), (GlColor{0.5f, 0.25f, 1.f, static_cast<float>(std::exp(-0.4))}));
  t.SetZeroLevel(0.3);
  EXPECT_EQ(t.Glow().ZeroLevel(), 0.3);
}

}  // namespace
}  // namespace plotra
