#include "ReferenceRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace plotra::reference {

namespace {

constexpr int64_t kWidth = 400;
constexpr int64_t kHeight = 300;
constexpr double kFar = 1e9;  // canvas units beyond which a point is held

struct CanvasPoint {
  bool gap = false;
  int64_t x = 0, y = 0;
};

// Integer part toward zero, a point further off than kFar held at kFar.
int64_t CanvasCoordinate(double v) {
  const double t = std::trunc(v);
  if (t > kFar) return static_cast<int64_t>(kFar);
  if (t < -kFar) return -static_cast<int64_t>(kFar);
  return static_cast<int64_t>(t);
}

CanvasPoint PointOf(const double* xy, int k, double zeroLevel) {
  CanvasPoint p;
  const double x = xy[2 * k], y = xy[2 * k + 1];
  if (std::isnan(x) || std::isnan(y)) {
    p.gap = true;
    return p;
  }
  p.x = CanvasCoordinate(400.0 * x);
  p.y = CanvasCoordinate(300.0 * (y + zeroLevel));
  return p;
}

void Light(int64_t x, int64_t y, std::vector<int>* out) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) out->push_back(static_cast<int>(y * kWidth + x));
}

// One segment by the rules: short ones and vertical ones at column 0 draw
// nothing; flat ones run left to right over the columns ax .. bx - 1; steep
// ones over the rows from the lower end up to the upper, that one excluded.
// Only the canvas part of a run is walked.
void DrawSegment(CanvasPoint a, CanvasPoint b, std::vector<int>* out) {
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  if (std::llabs(dx) < 2 && std::llabs(dy) < 2) return;
  if (a.x == 0 && b.x == 0) return;
  if (std::llabs(dx) > std::llabs(dy)) {
    if (a.x >= b.x) return;
    for (int64_t x = std::max<int64_t>(a.x, 0); x < std::min(b.x, kWidth); ++x) {
      const double y = static_cast<double>(x - a.x) * static_cast<double>(dy) / static_cast<double>(dx) +
                       static_cast<double>(a.y);
      Light(x, static_cast<int64_t>(std::trunc(y)), out);
    }
    return;
  }
  const double e = static_cast<double>(dx) / static_cast<double>(std::llabs(dy));
  const int64_t lower = std::min(a.y, b.y), upper = std::max(a.y, b.y);
  for (int64_t y = std::max<int64_t>(lower, 0); y < std::min(upper, kHeight); ++y) {
    const double x = static_cast<double>(std::llabs(y - a.y)) * e + static_cast<double>(a.x);
    Light(static_cast<int64_t>(std::trunc(x)), y, out);
  }
}

}  // namespace

std::vector<int> RasterPixels(const double* xy, int pointCount, double zeroLevel) {
  std::vector<int> out;
  if (!xy || pointCount <= 0) return out;
  // Point 0, and the first point after a gap, only start a segment.
  CanvasPoint start = PointOf(xy, 0, zeroLevel);
  for (int k = 1; k < pointCount; ++k) {
    const CanvasPoint p = PointOf(xy, k, zeroLevel);
    if (!p.gap && !start.gap) {
      Light(p.x, p.y, &out);
      DrawSegment(start, p, &out);
    }
    start = p;
  }
  return out;
}

}  // namespace plotra::reference
