// The pixels the CPU lights for a one-pixel line must be the ones GL lights:
// hand-worked segments (each also drawn by GL) and many random polylines.
#include "LineRaster.h"

#include <wgl/OffscreenContext.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plotra {
namespace {

using Pixel = std::pair<int, int>;  // column, row (bottom-up)
using Pixels = std::set<Pixel>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Pixels Segment(double x0, double y0, double x1, double y1, int w, int h) {
  Pixels out;
  LightSegment(x0, y0, x1, y1, w, h, [&](int64_t x, int64_t y) {
    EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << "," << y;
    out.emplace(static_cast<int>(x), static_cast<int>(y));
  });
  return out;
}

Pixels Strip(const std::vector<double>& xy, const WindowMapping& m, int w, int h) {
  Pixels out;
  LightLineStrip(xy.data(), 0, static_cast<int32_t>(xy.size() / 2), m, w, h,
                 [&](int64_t x, int64_t y) { out.emplace(static_cast<int>(x), static_cast<int>(y)); });
  return out;
}

std::string Show(const Pixels& p) {
  std::string s;
  for (const Pixel& q : p) s += "(" + std::to_string(q.first) + "," + std::to_string(q.second) + ")";
  return s.empty() ? "none" : s;
}

// A window of w x h in which one world unit is one pixel, lower left at 0.
class GlLines {
public:
  // Lines clipped to [0, areaW) x [0, areaH) (the whole window by default).
  bool Open(int w, int h, int areaW = 0, int areaH = 0) {
    if (wgl::OffscreenContext::create(w, h, &ctx_) != wgl::ContextStatus::Ok || !ctx_->makeCurrent()) return false;
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, areaW > 0 ? areaW : w, areaH > 0 ? areaH : h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.f);
    return true;
  }
  ~GlLines() {
    if (ctx_) ctx_->doneCurrent();
  }
  // The strip drawn run by run between gap points, as the control draws it.
  Pixels Draw(const std::vector<double>& xy) {
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.f, 1.f, 1.f);
    size_t k = 0;
    const size_t n = xy.size() / 2;
    while (k < n) {
      while (k < n && !(std::isfinite(xy[2 * k]) && std::isfinite(xy[2 * k + 1]))) ++k;
      size_t end = k;
      while (end < n && std::isfinite(xy[2 * end]) && std::isfinite(xy[2 * end + 1])) ++end;
      if (end - k > 1) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_DOUBLE, 0, xy.data() + 2 * k);
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(end - k));
        glDisableClientState(GL_VERTEX_ARRAY);
      }
      k = end;
    }
    const std::vector<uint8_t> rgba = ctx_->readPixels();
    const int w = ctx_->width(), h = ctx_->height();
    Pixels lit;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4]) lit.emplace(x, y);
    return lit;
  }

private:
  std::unique_ptr<wgl::OffscreenContext> ctx_;
};

// Window coordinates on the 1/8 pixel grid, so that no rounding enters.
struct SegmentCase {
  const char* name;
  double x0, y0, x1, y1;
  Pixels expected;
  bool tie;  // GL settles this tie otherwise: only the raster's own rule is checked
};

const SegmentCase kSegments[] = {
    {"horizontal leaves out its end pixel", 1.5, 2.5, 5.5, 2.5, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}, false},
    {"horizontal backwards", 5.5, 2.5, 1.5, 2.5, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}, false},
    {"vertical", 3.5, 1.5, 3.5, 6.5, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}, false},
    {"vertical downwards", 3.5, 6.5, 3.5, 1.5, {{3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}}, false},
    {"shallow: one pixel per column",
     0.5, 0.625, 8.5, 2.625, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}}, false},
    {"steep: one pixel per row",
     1.625, 0.5, 3.625, 8.5, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}, false},
    {"start in its diamond short of the centre", 1.625, 2.5, 5.5, 2.5, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}, false},
    {"start outside every diamond", 1.625, 2.9375, 5.5, 2.9375, {{2, 2}, {3, 2}, {4, 2}}, false},
    {"end in its diamond past the centre", 1.5, 2.5, 4.875, 2.5, {{1, 2}, {2, 2}, {3, 2}}, false},
    {"end outside its diamond is lit", 1.5, 2.5, 4.875, 2.9375, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}, false},
    {"zero length", 2.5, 2.5, 2.5, 2.5, {}, false},
    {"x-major far outside in x", -1e7, 2.25, 1e7, 2.75,
     {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}}, false},
    {"y-major from y = -1e7 to 1e7", 0.5, -1e7, 2.5, 1e7,
     {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}}, false},
    {"diagonal across from far outside", -1e7, -1e7 + 0.25, 1e7, 1e7 + 0.25,
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}, false},
    {"passing above the area", -1e7, 20.5, 1e7, 30.5, {}, false},
    {"into the area from y = 1e7", 4.5, 1e7, 4.5, 7.5, {{4, 9}, {4, 8}}, false},
    // Through pixel corners, as GL draws it.
    {"as high as wide: y-major", 0.0, 0.5, 4.0, 4.5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, false},
    // On a row edge the lower pixel; GL leaves out the end pixel here,
    // whose diamond the end only touches.
    {"on a row edge: the lower pixel", 0.5, 3.0, 4.5, 3.0, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}, true},
};

TEST(LightSegment, LightsTheHandWorkedPixels) {
  for (const SegmentCase& c : kSegments) {
    EXPECT_EQ(Show(Segment(c.x0, c.y0, c.x1, c.y1, 10, 10)), Show(c.expected)) << c.name;
  }
}

// The hand-worked pixels are the renderer's (ties aside).
TEST(LightSegment, HandWorkedPixelsAreWhatGlLights) {
  // A window 16 pixels wide maps window coordinates exactly onto the 1/8
  // pixel grid (2 / 16 is a power of two); the area is its lower left 10 x 10.
  GlLines gl;
  ASSERT_TRUE(gl.Open(16, 16, 10, 10));
  for (const SegmentCase& c : kSegments) {
    if (c.tie) continue;
    EXPECT_EQ(Show(gl.Draw({c.x0, c.y0, c.x1, c.y1})), Show(c.expected)) << c.name;
  }
}

TEST(LightLineStrip, JoinsSegmentsLeavesGapsAndMapsWorldToWindow) {
  const int w = 10, h = 10;
  // Window points (1.5, 1.5), (5.5, 1.5), (5.5, 5.5): the corner pixel is
  // lit as the second segment's start, the last point's pixel is not.
  const Pixels corner = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 4}};
  const WindowMapping identity{1.0, 0.0, 1.0, 0.0};
  EXPECT_EQ(Show(Strip({1.5, 1.5, 5.5, 1.5, 5.5, 5.5}, identity, w, h)), Show(corner));
  // The same in world units: x = (wx - 0.5) / 2, y = (9.5 - wy) / 4.
  const WindowMapping m{2.0, 0.5, -4.0, 9.5};
  EXPECT_EQ(Show(Strip({0.5, 2.0, 2.5, 2.0, 2.5, 1.0}, m, w, h)), Show(corner));
  // A gap point (in y or x) ends the strip; the next point starts a new one.
  const Pixels gapped = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 3}, {5, 4}, {5, 5}, {5, 6}};
  EXPECT_EQ(Show(Strip({1.5, 1.5, 5.5, 1.5, 5.5, kNaN, 5.5, 3.5, 5.5, 7.5}, identity, w, h)), Show(gapped));
  EXPECT_EQ(Show(Strip({1.5, 1.5, 5.5, 1.5, kNaN, 2.5, 5.5, 3.5, 5.5, 7.5}, identity, w, h)), Show(gapped));
  EXPECT_EQ(Show(Strip({1.5, 1.5, 5.5, 1.5, 5.5, INFINITY, 5.5, 3.5, 5.5, 7.5}, identity, w, h)), Show(gapped));
  // Gap points only, one point, none: nothing.
  EXPECT_EQ(Show(Strip({kNaN, kNaN, 1.5, kNaN, kNaN, 3.5}, identity, w, h)), "none");
  EXPECT_EQ(Show(Strip({1.5, 1.5}, identity, w, h)), "none");
  EXPECT_EQ(Show(Strip({}, identity, w, h)), "none");
  // Only [first, first + count) is drawn.
  const std::vector<double> xy = {0.5, 8.5, 1.5, 1.5, 5.5, 1.5, 5.5, 5.5, 9.5, 9.5};
  Pixels window;
  LightLineStrip(xy.data(), 1, 3, identity, 10, 10,
                 [&](int64_t x, int64_t y) { window.emplace(static_cast<int>(x), static_cast<int>(y)); });
  EXPECT_EQ(Show(window), Show(corner));
}

// Window coordinates are those of the renderer's 1/256 pixel grid: a row
// 1/1024 pixel above a row boundary lies on it and takes the lower pixel.
TEST(LightLineStrip, SnapsToTheSubpixelGrid) {
  const WindowMapping identity{1.0, 0.0, 1.0, 0.0};
  EXPECT_EQ(Show(Strip({0.5, 3.0 + 1.0 / 1024, 4.5, 3.0 + 1.0 / 1024}, identity, 10, 10)),
            Show({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
  EXPECT_EQ(Show(Strip({0.5, 3.0 + 1.0 / 256, 4.5, 3.0 + 1.0 / 256}, identity, 10, 10)),
            Show({{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// Random polylines drawn by GL and lit on the CPU.
struct Agreement {
  size_t lit = 0, differ = 0;
};

void Compare(GlLines& gl, const std::vector<double>& xy, int w, int h, Agreement* a) {
  const Pixels ref = gl.Draw(xy);
  const Pixels mine = Strip(xy, WindowMapping{1.0, 0.0, 1.0, 0.0}, w, h);
  for (const Pixel& p : ref) a->differ += mine.count(p) == 0;
  for (const Pixel& p : mine) a->differ += ref.count(p) == 0;
  a->lit += ref.size();
}

constexpr int kW = 320, kH = 240;

std::vector<double> RandomPolyline(const std::string& kind, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> xy;
  auto put = [&](double x, double y) {
    xy.push_back(x);
    xy.push_back(y);
  };
  if (kind == "dense noisy trace") {
    // Several points per column, as a frame of many samples.
    const int n = 2000;
    const double y0 = 40 + 160 * u(rng), amp = 5 + 60 * u(rng), noiseAmp = 1 + 20 * u(rng);
    for (int k = 0; k < n; ++k)
      put(-2.0 + (kW + 4.0) * k / (n - 1), y0 + amp * std::sin(0.02 * k) + noiseAmp * noise(rng));
  } else if (kind == "sparse trace") {
    const int n = 40 + static_cast<int>(200 * u(rng));
    const double amp = 100 * u(rng);
    for (int k = 0; k < n; ++k) put((kW + 0.0) * k / (n - 1), kH / 2.0 + amp * std::sin(0.3 * k) + 30 * noise(rng));
  } else if (kind == "long segments" || kind == "short segments") {
    // Separate segments (a gap point after each) in any direction, partly
    // outside the window: their end pixels are not hidden by the next one.
    const double reach = kind == "long segments" ? 200.0 : 6.0;
    for (int k = 0; k < 200; ++k) {
      const double x = -20 + (kW + 40) * u(rng), y = -20 + (kH + 40) * u(rng);
      put(x, y);
      put(x + reach * (2 * u(rng) - 1), y + reach * (2 * u(rng) - 1));
      put(kNaN, kNaN);
    }
  } else if (kind == "diagonals") {
    // As high as wide, on the renderer's 1/256 pixel grid: y-major.
    for (int k = 0; k < 200; ++k) {
      const double x = std::floor(256 * kW * u(rng)) / 256, y = std::floor(256 * kH * u(rng)) / 256;
      const double d = std::floor(256 * 40 * (2 * u(rng) - 1)) / 256;
      put(x, y);
      put(x + d, u(rng) < 0.5 ? y + d : y - d);
      put(kNaN, kNaN);
    }
  } else if (kind == "on the subpixel grid") {
    // Endpoints on 1/8 pixel: ties are frequent here.
    for (int k = 0; k < 60; ++k) put(std::floor(8 * kW * u(rng)) / 8, std::floor(8 * kH * u(rng)) / 8);
  } else if (kind == "gaps") {
    for (int k = 0; k < 300; ++k) {
      if (u(rng) < 0.1) put((kW + 0.0) * k / 299, kNaN);
      else put((kW + 0.0) * k / 299, kH / 2.0 + 80 * noise(rng));
    }
  }
  return xy;
}

// Each kind of polyline with the share of lit pixels it may have apart: GL
// and the CPU split exact and near ties (within the renderer's 1/256 pixel)
// differently. Measured with Mesa llvmpipe at about 0.4 of these figures; a
// wrong end-pixel, start-pixel, tie or major-axis rule exceeds them.
struct AgreementCase {
  const char* kind;
  double tolerance;
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.kind; }

class LineRasterAgreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(LineRasterAgreement, LightsWhatGlLights) {
  GlLines gl;
  ASSERT_TRUE(gl.Open(kW, kH));
  std::mt19937 rng(1234);
  Agreement a;
  for (int i = 0; i < 40; ++i) Compare(gl, RandomPolyline(GetParam().kind, rng), kW, kH, &a);
  ASSERT_GT(a.lit, 20000u);
  const double share = static_cast<double>(a.differ) / static_cast<double>(a.lit);
  RecordProperty("lit", static_cast<int>(a.lit));
  RecordProperty("differ", static_cast<int>(a.differ));
  EXPECT_LE(share, GetParam().tolerance) << a.differ << " of " << a.lit << " lit pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Polylines, LineRasterAgreement,
                         ::testing::Values(AgreementCase{"dense noisy trace", 0.001},
                                           AgreementCase{"sparse trace", 0.0015},
                                           AgreementCase{"long segments", 0.003},
                                           AgreementCase{"short segments", 0.005},
                                           AgreementCase{"diagonals", 0.001},
                                           AgreementCase{"on the subpixel grid", 0.003},
                                           AgreementCase{"gaps", 0.0025}),
                         [](const ::testing::TestParamInfo<AgreementCase>& info) {
                           std::string s;
                           for (const char* p = info.param.kind; *p; ++p)
                             s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return s;
                         });

}  // namespace
}  // namespace plotra
