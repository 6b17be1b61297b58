#pragma once
// The pixels GL lights for a one-pixel, unsmoothed line: a pixel is lit
// when the segment leaves its diamond (the points nearer its centre than
// half a pixel in |dx| + |dy|). That is one pixel per column of an x-major
// segment (one per row of a y-major one), at the column centre's crossing,
// less the end point's pixel, plus the start point's pixel when the start
// lies in its diamond. Window coordinates are taken at the renderer's
// sub-pixel precision (1/256 pixel); on a centre line exactly, the lower
// pixel is lit, and a segment as high as it is wide counts as y-major.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plotra {

// Window pixel of a world point: scale * world + offset, each axis.
struct WindowMapping {
  double xScale = 0.0, xOffset = 0.0, yScale = 0.0, yOffset = 0.0;
  bool operator==(const WindowMapping& o) const {
    return xScale == o.xScale && xOffset == o.xOffset && yScale == o.yScale && yOffset == o.yOffset;
  }
};

// floor and ceil without a library call (the baseline instruction set has
// no rounding instruction); values beyond 2^52 are whole already.
inline double Floor(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1.0 : t;
}
inline double Ceil(double v) { return -Floor(-v); }

inline double SnapToSubpixel(double v) { return Floor(v * 256.0 + 0.5) / 256.0; }

inline bool InDiamond(double x, double y, int64_t column, int64_t row) {
  return std::fabs(x - (static_cast<double>(column) + 0.5)) + std::fabs(y - (static_cast<double>(row) + 0.5)) < 0.5;
}

// Calls light(column, row) for the pixels of the segment inside
// [0, width) x [0, height); a pixel may come twice.
template <typename Light>
void LightSegment(double x0, double y0, double x1, double y1, int width, int height, Light&& light) {
  const double dx = x1 - x0, dy = y1 - y0;
  if (dx == 0.0 && dy == 0.0) return;
  const bool xMajor = std::fabs(dx) > std::fabs(dy);
  // Along the major axis a, across it b.
  const double a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0, a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
  const int64_t aLimit = xMajor ? width : height, bLimit = xMajor ? height : width;
  auto put = [&](int64_t a, int64_t b) {
    if (xMajor) light(a, b);
    else light(b, a);
  };
  auto endHolds = [&](int64_t a, int64_t b) { return xMajor ? InDiamond(a1, b1, a, b) : InDiamond(b1, a1, b, a); };
  // Centres a + 0.5 the segment crosses, inside the area.
  const double lo = std::min(a0, a1), hi = std::max(a0, a1);
  const double firstCentre = std::max(Ceil(lo - 0.5), 0.0);
  const double lastCentre = std::min(Floor(hi - 0.5), static_cast<double>(aLimit - 1));
  if (firstCentre <= lastCentre) {
    const double slope = (b1 - b0) / (a1 - a0);
    const double bLimitD = static_cast<double>(bLimit);
    const int64_t aFirst = static_cast<int64_t>(firstCentre), aLast = static_cast<int64_t>(lastCentre);
    for (int64_t a = aFirst; a <= aLast; ++a) {
      const double b = b0 + (static_cast<double>(a) + 0.5 - a0) * slope;
      // ceil(b) - 1 inside [0, bLimit), that is b in (0, bLimit].
      if (!(b > 0.0 && b <= bLimitD)) continue;
      int64_t ib = static_cast<int64_t>(b);
      if (static_cast<double>(ib) == b) --ib;
      // Only a centre within half a pixel of the end can have the end in its diamond.
      if (std::fabs(static_cast<double>(a) + 0.5 - a1) < 0.5 && endHolds(a, ib)) continue;
      put(a, ib);
    }
  }
  // The start inside the diamond of a pixel whose centre line it does not cross.
  const double sa = Floor(a0), sb = Floor(b0);
  if ((sa < Ceil(lo - 0.5) || sa > Floor(hi - 0.5)) && sa >= 0.0 && sa < static_cast<double>(aLimit) &&
      sb >= 0.0 && sb < static_cast<double>(bLimit)) {
    const int64_t ia = static_cast<int64_t>(sa), ib = static_cast<int64_t>(sb);
    const bool inside = xMajor ? InDiamond(x0, y0, ia, ib) : InDiamond(x0, y0, ib, ia);
    if (inside && !endHolds(ia, ib)) put(ia, ib);
  }
}

// The pixels LightSegment lights for a y-major segment whose end points lie
// strictly inside one pixel column: rows [*first, *end) of that column
// (a y-major segment lights one pixel per row it crosses, and within one
// column that pixel is always the column's). false for any other segment.
inline bool ColumnSpan(double x0, double y0, double x1, double y1, int width, int height, int64_t* column,
                       int64_t* first, int64_t* end) {
  const double dx = x1 - x0, dy = y1 - y0;
  if (dy == 0.0 || std::fabs(dx) > std::fabs(dy)) return false;
  const double c = Floor(x0);
  if (Floor(x1) != c || x0 == c || x1 == c) return false;
  *column = static_cast<int64_t>(c);
  *first = *end = 0;
  if (c < 0.0 || c >= static_cast<double>(width)) return true;
  // Centres r + 0.5 crossed, inside the area.
  const double lo = std::min(y0, y1), hi = std::max(y0, y1);
  int64_t r0 = static_cast<int64_t>(std::max(Ceil(lo - 0.5), 0.0));
  int64_t r1 = static_cast<int64_t>(std::min(Floor(hi - 0.5), static_cast<double>(height - 1))) + 1;
  // The end point's pixel, when the end lies in its diamond: always the
  // crossed row nearest the end.
  const double er = Floor(y1);
  if (std::fabs(er + 0.5 - y1) < 0.5 && InDiamond(x1, y1, *column, static_cast<int64_t>(er))) {
    const int64_t row = static_cast<int64_t>(er);
    if (row == r1 - 1 && row >= r0) --r1;
    else if (row == r0 && row < r1) ++r0;
  }
  // The start inside the diamond of a pixel whose centre line it does not
  // cross: next to the crossed rows.
  const double sr = Floor(y0);
  if ((sr < Ceil(lo - 0.5) || sr > Floor(hi - 0.5)) && sr >= 0.0 && sr < static_cast<double>(height) &&
      InDiamond(x0, y0, *column, static_cast<int64_t>(sr)) && !InDiamond(x1, y1, *column, static_cast<int64_t>(sr))) {
    const int64_t row = static_cast<int64_t>(sr);
    if (r1 <= r0) {
      r0 = row;
      r1 = row + 1;
    } else {
      r0 = std::min(r0, row);
      r1 = std::max(r1, row + 1);
    }
  }
  if (r1 > r0) {
    *first = r0;
    *end = r1;
  }
  return true;
}

// The line strip through the points [first, first + count) of interleaved
// x, y, under `m`; a point that is no number is a gap that no segment
// reaches or leaves. A dense strip climbs up and down inside each pixel
// column: the rows its segments there light are joined into one run first,
// so each pixel is handed over about once.
template <typename Light>
void LightLineStrip(const double* xy, int32_t first, int32_t count, const WindowMapping& m, int width, int height,
                    Light&& light) {
  int64_t runColumn = 0, runFirst = 0, runEnd = 0;  // rows not handed over yet
  auto flush = [&] {
    for (int64_t r = runFirst; r < runEnd; ++r) light(runColumn, r);
    runFirst = runEnd = 0;
  };
  bool previous = false;
  double px = 0.0, py = 0.0;
  for (int32_t k = first, end = first + count; k < end; ++k) {
    const double x = SnapToSubpixel(m.xScale * xy[2 * k] + m.xOffset);
    const double y = SnapToSubpixel(m.yScale * xy[2 * k + 1] + m.yOffset);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      previous = false;
      continue;
    }
    if (previous) {
      int64_t column = 0, rowFirst = 0, rowEnd = 0;
      if (!ColumnSpan(px, py, x, y, width, height, &column, &rowFirst, &rowEnd)) {
        LightSegment(px, py, x, y, width, height, light);
      } else if (rowEnd > rowFirst) {
        if (runEnd > runFirst && column == runColumn && rowFirst <= runEnd && rowEnd >= runFirst) {
          runFirst = std::min(runFirst, rowFirst);
          runEnd = std::max(runEnd, rowEnd);
        } else {
          flush();
          runColumn = column;
          runFirst = rowFirst;
          runEnd = rowEnd;
        }
      }
    }
    px = x;
    py = y;
    previous = true;
  }
  flush();
}

}  // namespace plotra
