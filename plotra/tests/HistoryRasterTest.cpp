// The history picture against a plain composition: each frame's pixels (as
// the line rules light them) blended oldest first, pixel by pixel.
#include "CHistoryRaster.h"
#include "FailingAllocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace plotra {
namespace {

constexpr int kW = 64, kH = 48;
constexpr size_t kSlots = 5;

// World x in [0, 1] and y in [-1, 1] across the area; a little of it lies outside.
const WindowMapping kMapping{kW - 0.5, 0.25, kH / 2.0, kH / 2.0};

std::vector<double> RandomFrame(std::mt19937& rng, int points = 30) {
  std::normal_distribution<double> y(0.0, 0.5);
  std::vector<double> xy;
  for (int k = 0; k < points; ++k) {
    xy.push_back(static_cast<double>(k) / (points - 1));
    xy.push_back(y(rng));
  }
  return xy;
}

// What a frame lights: the line rules, each pixel once.
std::set<uint32_t> Lit(const std::vector<double>& xy, const CHistoryRaster::SlotKey& key, int w, int h) {
  std::set<uint32_t> out;
  if (key.count > 1)
    LightLineStrip(xy.data(), key.first, key.count, key.mapping, w, h,
                   [&](int64_t x, int64_t y) { out.insert(static_cast<uint32_t>(y * w + x)); });
  return out;
}

// The frames drawn one after the other, each blending its pen at its alpha
// once into the pixels it lights.
std::vector<uint32_t> Reference(const std::vector<std::set<uint32_t>>& lit,
                                const std::vector<CHistoryRaster::Layer>& layers, uint32_t rgb, int w, int h) {
  std::vector<double> below(static_cast<size_t>(w) * h, 1.0);
  for (const CHistoryRaster::Layer& l : layers)
    for (uint32_t p : lit[l.slot]) below[p] *= 1.0 - std::clamp(static_cast<double>(l.alpha), 0.0, 1.0);
  std::vector<uint32_t> image(below.size(), 0u);
  for (size_t p = 0; p < below.size(); ++p) {
    const auto alpha = static_cast<uint32_t>(std::lround(255.0 * (1.0 - below[p])));
    if (alpha) image[p] = (rgb & 0xFFFFFFu) | alpha << 24;
  }
  return image;
}

// Equal colours, alphas at most one step apart, and the same pixels lit.
std::string Differences(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  std::string out;
  int shown = 0;
  for (size_t p = 0; p < got.size(); ++p) {
    const uint32_t a = got[p], b = want[p];
    const int da = static_cast<int>(a >> 24) - static_cast<int>(b >> 24);
    const bool same = (a == 0) == (b == 0) && (a == 0 || ((a & 0xFFFFFFu) == (b & 0xFFFFFFu) && std::abs(da) <= 1));
    if (!same && shown++ < 5) {
      char text[96];
      std::snprintf(text, sizeof text, "(%zu,%zu): %08x, want %08x; ", p % static_cast<size_t>(w),
                    p / static_cast<size_t>(w), a, b);
      out += text;
    }
  }
  return out;
}

// A raster with five slots of random frames and the reference beside it.
class HistoryRasterTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(raster_.SetArea(kW, kH));
    for (size_t s = 0; s < kSlots; ++s) {
      frames_.push_back(RandomFrame(rng_));
      keys_.push_back(Key(++serial_, 30));
    }
    for (size_t i = 0; i < kSlots; ++i) layers_.push_back(CHistoryRaster::Layer{i, Alpha(i)});
  }
  static float Alpha(size_t i) { return static_cast<float>(std::exp(-0.4 * static_cast<double>(kSlots - 1 - i))); }
  CHistoryRaster::SlotKey Key(uint64_t serial, int32_t count, int32_t first = 0) const {
    CHistoryRaster::SlotKey k;
    k.layout = 1;
    k.serial = serial;
    k.first = first;
    k.count = count;
    k.mapping = kMapping;
    return k;
  }
  // Hands every slot and the layers over as a paint does.
  void Draw() {
    raster_.KeepSlots(frames_.size());
    for (size_t s = 0; s < frames_.size(); ++s) ASSERT_TRUE(raster_.UpdateSlot(s, keys_[s], frames_[s].data()));
    raster_.Compose(layers_, rgb_);
  }
  std::vector<uint32_t> Expected() const {
    std::vector<std::set<uint32_t>> lit;
    for (size_t s = 0; s < frames_.size(); ++s) lit.push_back(Lit(frames_[s], keys_[s], kW, kH));
    return Reference(lit, layers_, rgb_, kW, kH);
  }
  // Draws and checks the picture, the rows marked for the pixels that
  // changed, and the bounds of what is lit.
  void DrawAndCheck(const std::string& what) {
    const std::vector<uint32_t> before = raster_.Image();
    const uint64_t serial = raster_.Rows().ChangeSerial();
    Draw();
    const std::vector<uint32_t>& image = raster_.Image();
    EXPECT_EQ(Differences(image, Expected(), kW), "") << what;
    int first = 0, end = 0;
    raster_.Rows().Since(serial, &first, &end);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    raster_.LitBounds(&x0, &y0, &x1, &y1);
    size_t lit = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t p = static_cast<size_t>(y) * kW + x;
        if (image[p] != before[p]) {
          EXPECT_TRUE(y >= first && y < end) << what << ": row " << y << " changed, marked [" << first << ", " << end << ")";
        }
        if (image[p]) {
          ++lit;
          EXPECT_TRUE(x >= x0 && x < x1 && y >= y0 && y < y1)
              << what << ": (" << x << "," << y << ") outside [" << x0 << "," << x1 << ") x [" << y0 << "," << y1 << ")";
        }
      }
    EXPECT_GT(lit, 0u) << what;
  }

  CHistoryRaster raster_;
  std::mt19937 rng_{99};
  std::vector<std::vector<double>> frames_;
  std::vector<CHistoryRaster::SlotKey> keys_;
  std::vector<CHistoryRaster::Layer> layers_;
  uint32_t rgb_ = 0x30C0F0;
  uint64_t serial_ = 0;
};

TEST_F(HistoryRasterTest, BlendsOverlappingFramesAsDrawingThemOldestFirst) {
  DrawAndCheck("first picture");
  // The case is worth its name: pixels lit by two frames or more.
  std::vector<int> layersAt(static_cast<size_t>(kW) * kH, 0);
  for (size_t s = 0; s < kSlots; ++s)
    for (uint32_t p : Lit(frames_[s], keys_[s], kW, kH)) ++layersAt[p];
  EXPECT_GT(std::count_if(layersAt.begin(), layersAt.end(), [](int n) { return n >= 2; }), 20);
  EXPECT_GT(std::count_if(layersAt.begin(), layersAt.end(), [](int n) { return n >= 3; }), 0);
  // Each slot keeps its pixels once each.
  for (size_t s = 0; s < kSlots; ++s) {
    std::vector<uint32_t> kept = raster_.SlotPixels(s);
    std::sort(kept.begin(), kept.end());
    const std::set<uint32_t> lit = Lit(frames_[s], keys_[s], kW, kH);
    EXPECT_EQ(kept, std::vector<uint32_t>(lit.begin(), lit.end())) << "slot " << s;
  }
  // Slots beyond those kept go with their pixels.
  const size_t bytes = raster_.AllocatedBytes();
  raster_.KeepSlots(3);
  EXPECT_TRUE(raster_.SlotPixels(3).empty());
  EXPECT_LT(raster_.AllocatedBytes(), bytes);
}

// Step by step from the first picture: what changes and what must not.
struct Step {
  const char* name;
  std::function<void(HistoryRasterTest&)> change;
  bool pictureChanges;
};

TEST_F(HistoryRasterTest, FollowsEveryChangeOfItsFramesLayersAndColour) {
  const Step steps[] = {
      {"a slot stored again", [](HistoryRasterTest& t) {
         t.frames_[2] = RandomFrame(t.rng_);
         t.keys_[2].serial = ++t.serial_;
       }, true},
      {"the same again", [](HistoryRasterTest&) {}, false},
      {"the ring turns: every alpha moves one slot on", [](HistoryRasterTest& t) {
         t.frames_[0] = RandomFrame(t.rng_);
         t.keys_[0].serial = ++t.serial_;
         for (size_t i = 0; i < kSlots; ++i) t.layers_[i] = CHistoryRaster::Layer{(i + 1) % kSlots, Alpha(i)};
       }, true},
      {"another colour", [](HistoryRasterTest& t) { t.rgb_ = 0xFF2010; }, true},
      {"the colour's alpha byte alone", [](HistoryRasterTest& t) { t.rgb_ |= 0xFF000000u; }, false},
      {"a narrower visible window", [](HistoryRasterTest& t) {
         for (size_t s = 0; s < kSlots; ++s) {
           t.keys_[s].first = 5;
           t.keys_[s].count = 12;
         }
       }, true},
      {"a slot showing nothing", [](HistoryRasterTest& t) { t.keys_[1].count = 0; }, true},
      {"another mapping (the zero line moved)", [](HistoryRasterTest& t) {
         for (auto& k : t.keys_) k.mapping.yOffset += 7.25;
       }, true},
      // Window coordinates as given: a level line on a row edge lights the
      // row below it, a steep line from a column edge the column left of it.
      {"a level line on a row edge alone", [](HistoryRasterTest& t) {
         t.frames_[4] = {20.5, 30.0, 50.5, 30.0, 63.0, 30.0};
         t.keys_[4] = t.Key(++t.serial_, 3);
         t.keys_[4].mapping = WindowMapping{1.0, 0.0, 1.0, 0.0};
         t.layers_ = {{4, 1.0f}};
       }, true},
      {"a steep line from a column edge alone", [](HistoryRasterTest& t) {
         t.frames_[3] = {10.0, 5.5, 10.25, 40.5};
         t.keys_[3] = t.Key(++t.serial_, 2);
         t.keys_[3].mapping = WindowMapping{1.0, 0.0, 1.0, 0.0};
         t.layers_ = {{3, 0.8f}};
       }, true},
      {"every frame again", [](HistoryRasterTest& t) {
         t.layers_.clear();
         for (size_t i = 0; i < kSlots; ++i) t.layers_.push_back(CHistoryRaster::Layer{i, Alpha(i)});
       }, true},
      {"frames with gaps", [](HistoryRasterTest& t) {
         for (size_t k = 7; k < 60; k += 9) t.frames_[2][k] = NAN;
         t.keys_[2].serial = ++t.serial_;
       }, true},
      {"fewer frames", [](HistoryRasterTest& t) {
         t.frames_.resize(3);
         t.keys_.resize(3);
         t.layers_ = {{0, 0.3f}, {1, 0.6f}, {2, 1.0f}};
       }, true},
      {"more frames again", [](HistoryRasterTest& t) {
         for (int i = 0; i < 2; ++i) {
           t.frames_.push_back(RandomFrame(t.rng_));
           t.keys_.push_back(t.Key(++t.serial_, 30));
         }
         t.layers_ = {{0, 0.1f}, {1, 0.2f}, {2, 0.4f}, {3, 0.7f}, {4, 1.0f}};
       }, true},
      {"the oldest frames without alpha", [](HistoryRasterTest& t) {
         t.layers_[0].alpha = 0.f;
         t.layers_[1].alpha = -0.5f;
       }, true},
  };
  DrawAndCheck("first picture");
  for (const Step& step : steps) {
    step.change(*this);
    const uint64_t serial = raster_.Rows().ChangeSerial();
    const std::vector<uint32_t> before = raster_.Image();
    DrawAndCheck(step.name);
    if (step.pictureChanges) {
      EXPECT_NE(raster_.Image(), before) << step.name;
      EXPECT_NE(raster_.Rows().ChangeSerial(), serial) << step.name;
    } else {
      EXPECT_EQ(raster_.Rows().ChangeSerial(), serial) << step.name << ": nothing to send again";
    }
  }
}

// A slot lit from the same key is not lit again: its key says what it shows.
TEST_F(HistoryRasterTest, TheSameKeyKeepsTheSlotsPixels) {
  Draw();
  const std::vector<uint32_t> pixels = raster_.SlotPixels(2);
  const std::vector<uint32_t> image = raster_.Image();
  const uint64_t serial = raster_.Rows().ChangeSerial();
  frames_[2] = RandomFrame(rng_);  // new samples under the old key
  Draw();
  EXPECT_EQ(raster_.SlotPixels(2), pixels);
  EXPECT_EQ(raster_.Image(), image);
  EXPECT_EQ(raster_.Rows().ChangeSerial(), serial);
}

// Memory running out while a slot is lit leaves it unlit; once memory is
// back the same key lights it.
TEST_F(HistoryRasterTest, ASlotThatRanOutOfMemoryIsLitWhenMemoryIsBack) {
  Draw();
  frames_[2] = RandomFrame(rng_, 400);  // more pixels than the slot's list holds
  keys_[2] = Key(++serial_, 400);
  {
    testing::FailingAllocations fail(0);
    EXPECT_FALSE(raster_.UpdateSlot(2, keys_[2], frames_[2].data()));
    EXPECT_GT(fail.Refused(), 0);
  }
  EXPECT_TRUE(raster_.SlotPixels(2).empty());
  DrawAndCheck("memory back");
  // A picture that cannot be composed says so and is composed next time.
  const std::vector<uint32_t> image = raster_.Image();
  rgb_ = 0x10FF10;
  {
    testing::FailingAllocations fail(0);
    EXPECT_FALSE(raster_.Compose(layers_, rgb_));
  }
  EXPECT_EQ(raster_.Image(), image);
  DrawAndCheck("memory back for the picture");
}

TEST_F(HistoryRasterTest, ANewAreaStartsEmptyAndLightsAnew) {
  Draw();
  const uint64_t layout = raster_.Rows().LayoutSerial();
  ASSERT_TRUE(raster_.SetArea(40, 30));
  EXPECT_NE(raster_.Rows().LayoutSerial(), layout);
  ASSERT_EQ(raster_.Image().size(), 40u * 30u);
  EXPECT_TRUE(std::all_of(raster_.Image().begin(), raster_.Image().end(), [](uint32_t v) { return v == 0; }));
  EXPECT_TRUE(raster_.SlotPixels(0).empty());
  // The same keys light the new grid (nothing of the old one is kept).
  raster_.KeepSlots(kSlots);
  for (size_t s = 0; s < kSlots; ++s) ASSERT_TRUE(raster_.UpdateSlot(s, keys_[s], frames_[s].data()));
  raster_.Compose(layers_, rgb_);
  std::vector<std::set<uint32_t>> lit;
  for (size_t s = 0; s < kSlots; ++s) lit.push_back(Lit(frames_[s], keys_[s], 40, 30));
  EXPECT_EQ(Differences(raster_.Image(), Reference(lit, layers_, rgb_, 40, 30), 40), "");
}

// The slots together list no more pixels than the raster's limit: a slot
// that would pass it lights nothing and says so; room given back is used
// again.
TEST(HistoryRaster, SlotsListNoMorePixelsThanTheLimit) {
  CHistoryRaster raster(150);
  ASSERT_TRUE(raster.SetArea(kW, kH));
  // A level line across the area in window coordinates: 63 pixels.
  auto line = [](double row) { return std::vector<double>{0.5, row + 0.5, kW - 0.5, row + 0.5}; };
  auto key = [](uint64_t serial) {
    CHistoryRaster::SlotKey k;
    k.serial = serial;
    k.count = 2;
    k.mapping = WindowMapping{1.0, 0.0, 1.0, 0.0};
    return k;
  };
  const std::vector<double> a = line(3), b = line(9), c = line(20);
  EXPECT_TRUE(raster.UpdateSlot(0, key(1), a.data()));
  EXPECT_TRUE(raster.UpdateSlot(1, key(2), b.data()));
  EXPECT_EQ(raster.SlotPixels(0).size() + raster.SlotPixels(1).size(), 126u);
  EXPECT_FALSE(raster.UpdateSlot(2, key(3), c.data()));
  EXPECT_TRUE(raster.SlotPixels(2).empty());
  // Lighting a slot again gives its old pixels back first.
  for (uint64_t serial = 10; serial < 20; ++serial) EXPECT_TRUE(raster.UpdateSlot(0, key(serial), a.data()));
  EXPECT_FALSE(raster.UpdateSlot(2, key(3), c.data())) << "the same key is tried again";
  // Dropped slots give theirs back too.
  raster.KeepSlots(1);
  EXPECT_TRUE(raster.UpdateSlot(2, key(3), c.data()));
  EXPECT_EQ(raster.SlotPixels(2).size(), 63u);
  EXPECT_FALSE(raster.UpdateSlot(1, key(4), b.data()));
  // A new area starts with none listed.
  ASSERT_TRUE(raster.SetArea(kW, kH));
  EXPECT_TRUE(raster.UpdateSlot(0, key(5), a.data()));
  EXPECT_TRUE(raster.UpdateSlot(1, key(6), b.data()));
}

TEST(HistoryRaster, AreasItCannotHoldLeaveItReleased) {
  CHistoryRaster raster;
  ASSERT_TRUE(raster.SetArea(32, 16));
  EXPECT_GE(raster.AllocatedBytes(), 32u * 16u * 4u);
  // More pixels than 32-bit indices reach.
  EXPECT_FALSE(raster.SetArea(70000, 70000));
  EXPECT_FALSE(raster.Allocated());
  EXPECT_EQ(raster.AllocatedBytes(), 0u);
  const double xy[] = {0.0, 0.0, 1.0, 1.0};
  CHistoryRaster::SlotKey key;
  key.count = 2;
  key.mapping = WindowMapping{10, 0, 10, 0};
  EXPECT_FALSE(raster.UpdateSlot(0, key, xy));
  EXPECT_FALSE(raster.Compose({{0, 1.f}}, 0xFFFFFF));
  EXPECT_TRUE(raster.Image().empty());
  {
    testing::FailingAllocations fail(1);
    EXPECT_FALSE(raster.SetArea(32, 16));
  }
  EXPECT_FALSE(raster.Allocated());
  EXPECT_EQ(raster.AllocatedBytes(), 0u);
  // An empty area holds nothing and is no failure.
  EXPECT_TRUE(raster.SetArea(0, 10));
  EXPECT_FALSE(raster.Allocated());
  ASSERT_TRUE(raster.SetArea(32, 16));
  EXPECT_TRUE(raster.UpdateSlot(0, key, xy));
  raster.Release();
  EXPECT_EQ(raster.AllocatedBytes(), 0u);
}

}  // namespace
}  // namespace plotra
