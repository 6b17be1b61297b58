// Drawing of a trace: the fading frame history from the stored vertex
// arrays, then the afterglow raster.
#include "CChannelTrace.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace plotra {

namespace {

// Window column of a world x; far-off and non-finite values share the edge
// columns. Truncation is floor for the window's own (non-negative) columns,
// and much cheaper.
int64_t ColumnOf(double x, double scale, double offset) {
  const double c = scale * x + offset;
  if (c >= 0.0 && c < 1e9) return static_cast<int64_t>(c);
  if (c < 0.0 && c > -1e9) return static_cast<int64_t>(std::floor(c));
  return c >= 1e9 ? 1000000000 : -1000000000;  // NaN too
}

}  // namespace

void CChannelTrace::EnvelopeIndices(const double* xy, int32_t first, int32_t count, int32_t columns, double scale,
                                    double offset, std::vector<uint32_t>* out, double yScale, double yOffset) {
  out->clear();
  if (!xy || columns <= 0 || count <= 2 * columns || !std::isfinite(scale) || !std::isfinite(offset)) return;
  const bool rows = yScale != 0.0 && std::isfinite(yScale) && std::isfinite(yOffset);
  auto rowOf = [yScale, yOffset](double y) { return ColumnOf(y, yScale, yOffset); };
  const int32_t end = first + count;
  int32_t k = first;
  int32_t previousLast = -1;
  int64_t previousColumn = 0, previousLow = 0, previousHigh = 0;  // rows of the last column's extremes
  while (k < end) {
    // One pixel column: the points whose x falls into it.
    const int64_t column = ColumnOf(xy[2 * k], scale, offset);
    const int32_t start = k;
    int32_t lo = k, hi = k;
    for (++k; k < end; ++k) {
      if (ColumnOf(xy[2 * k], scale, offset) != column) break;
      const double y = xy[2 * k + 1];
      if (y < xy[2 * lo + 1]) lo = k;
      if (y > xy[2 * hi + 1]) hi = k;
    }
    // Separate segments (GL_LINES): the polyline's own step into the
    // column; the column's span from its lowest to its highest point, which
    // holds every segment of the polyline inside that pixel column; and the
    // run from the span's end to the column's last point. A segment leaves
    // out its end pixel, so the span ends at the extreme nearer the last
    // point and the run lights that pixel again, as the polyline does.
    const int32_t last = k - 1;
    int64_t low = 0, high = 0;
    if (rows) {
      const int64_t a = rowOf(xy[2 * lo + 1]), b = rowOf(xy[2 * hi + 1]);
      low = std::min(a, b);
      high = std::max(a, b);
    }
    if (previousLast >= 0) {
      // A span lights at least every row strictly between its extremes'
      // rows, and a step between neighbouring columns lights only the rows
      // between its ends' rows in those two columns: a step that lies
      // strictly inside both spans adds no pixel and is left out.
      bool covered = false;
      if (rows && (column == previousColumn + 1 || column == previousColumn - 1)) {
        const int64_t a = rowOf(xy[2 * previousLast + 1]), b = rowOf(xy[2 * start + 1]);
        covered = std::min(a, b) > std::max(low, previousLow) && std::max(a, b) < std::min(high, previousHigh);
      }
      if (!covered) {
        out->push_back(static_cast<uint32_t>(previousLast));
        out->push_back(static_cast<uint32_t>(start));
      }
    }
    previousColumn = column;
    previousLow = low;
    previousHigh = high;
    const double yLast = xy[2 * last + 1];
    const bool endLow = std::fabs(xy[2 * lo + 1] - yLast) <= std::fabs(xy[2 * hi + 1] - yLast);
    const int32_t spanStart = endLow ? hi : lo, spanEnd = endLow ? lo : hi;
    if (spanStart != spanEnd) {
      out->push_back(static_cast<uint32_t>(spanStart));
      out->push_back(static_cast<uint32_t>(spanEnd));
    }
    if (spanEnd != last) {
      out->push_back(static_cast<uint32_t>(spanEnd));
      out->push_back(static_cast<uint32_t>(last));
    }
    previousLast = k - 1;
  }
}

void CChannelTrace::EnvelopeVertices(const double* xy, const std::vector<uint32_t>& pairs, double scale,
                                     double offset, double yScale, double yOffset, std::vector<float>* out) {
  out->clear();
  if (!xy || pairs.empty() || yScale == 0.0 || !std::isfinite(yScale) || !std::isfinite(yOffset)) return;
  out->reserve(2 * pairs.size());
  auto put = [out](double x, double y) {
    out->push_back(static_cast<float>(x));
    out->push_back(static_cast<float>(y));
  };
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const uint32_t a = pairs[i], b = pairs[i + 1];
    // A span (a, b) followed by its run (b, c) in the same column: the run
    // is there to light b's pixel, which the span leaves out as its end.
    // Ended a quarter row past b's row (short of the next row's centre), a
    // span over two rows or more is y-major (it rises more than the column
    // is wide) and lights one pixel per row of its column, b's included;
    // the run, whose rows lie inside the span, is left out.
    if (i + 3 < pairs.size() && pairs[i + 2] == b) {
      const uint32_t c = pairs[i + 3];
      const int64_t column = ColumnOf(xy[2 * a], scale, offset);
      const double wa = yScale * xy[2 * a + 1] + yOffset, wb = yScale * xy[2 * b + 1] + yOffset;
      const double wc = yScale * xy[2 * c + 1] + yOffset;
      const int64_t ra = ColumnOf(xy[2 * a + 1], yScale, yOffset), rb = ColumnOf(xy[2 * b + 1], yScale, yOffset);
      const int64_t rc = ColumnOf(xy[2 * c + 1], yScale, yOffset);
      if (ColumnOf(xy[2 * b], scale, offset) == column && ColumnOf(xy[2 * c], scale, offset) == column &&
          rb != ra && std::fabs(wb) < 1e9 && std::fabs(wa) < 1e9 &&
          rc >= std::min(ra, rb) && rc <= std::max(ra, rb) && std::isfinite(wc)) {
        const double end = wb > wa ? std::floor(wb) + 1.25 : std::floor(wb) - 0.25;
        put(xy[2 * a], xy[2 * a + 1]);
        put(xy[2 * b], (end - yOffset) / yScale);
        i += 2;
        continue;
      }
    }
    put(xy[2 * a], xy[2 * a + 1]);
    put(xy[2 * b], xy[2 * b + 1]);
  }
}

const std::vector<uint32_t>& CChannelTrace::CachedEnvelope(size_t slot, const FrameToDraw& f, int32_t columns,
                                                           double scale, double offset, double yScale,
                                                           double yOffset) const {
  if (envelopeCache_.size() < frames_.size()) envelopeCache_.resize(frames_.size());
  EnvelopeCacheEntry& e = envelopeCache_[slot];
  const uint64_t serial = SlotSerial(slot);
  if (e.layout != layoutSerial_ || e.serial != serial || e.first != f.first || e.count != f.count ||
      e.columns != columns || e.scale != scale || e.offset != offset || e.yScale != yScale ||
      e.yOffset != yOffset) {
    EnvelopeIndices(f.points, f.first, f.count, columns, scale, offset, &e.indices, yScale, yOffset);
    EnvelopeVertices(f.points, e.indices, scale, offset, yScale, yOffset, &e.vertices);
    e.layout = layoutSerial_;
    e.serial = serial;
    e.first = f.first;
    e.count = f.count;
    e.columns = columns;
    e.scale = scale;
    e.offset = offset;
    e.yScale = yScale;
    e.yOffset = yOffset;
  }
  return e.indices;
}

const std::vector<std::pair<int32_t, int32_t>>& CChannelTrace::CachedRuns(size_t slot, const FrameToDraw& f) const {
  if (gapCache_.size() < frames_.size()) gapCache_.resize(frames_.size());
  GapCacheEntry& e = gapCache_[slot];
  const uint64_t serial = SlotSerial(slot);
  if (e.layout == layoutSerial_ && e.serial == serial && e.first == f.first && e.count == f.count) return e.runs;
  e.layout = layoutSerial_;
  e.serial = serial;
  e.first = f.first;
  e.count = f.count;
  e.runs.clear();
  const int32_t end = f.first + f.count;
  bool gap = false;
  int32_t runStart = -1;
  for (int32_t k = f.first; k < end; ++k) {
    if (std::isnan(f.points[2 * k + 1])) {
      gap = true;
      if (runStart >= 0) e.runs.emplace_back(runStart, k - runStart);
      runStart = -1;
    } else if (runStart < 0) {
      runStart = k;
    }
  }
  if (!gap) return e.runs;  // drawn whole
  if (runStart >= 0) e.runs.emplace_back(runStart, end - runStart);
  if (e.runs.empty()) e.runs.emplace_back(f.first, 0);  // all gap: nothing to draw
  return e.runs;
}

void CChannelTrace::DrawTrace(bool envelope) const {
  const GLsizei width = std::max(plotRect_.x1 - plotRect_.x0, 0);
  const GLsizei height = std::max(plotRect_.y1 - plotRect_.y0, 0);
  glEnable(GL_SCISSOR_TEST);
  glScissor(plotRect_.x0, plotRect_.y0, width, height);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(0.0, zeroLevel_, 0.0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(lineWidth_);
  glEnableClientState(GL_VERTEX_ARRAY);
  const GLenum mode = graphStyle_ == kStyleVects ? GL_LINE_STRIP : GL_POINTS;
  // World x to window x, and y to window y, under the current matrices (an
  // orthographic projection): the columns the envelope is taken over and
  // the rows that tell which steps between columns it can leave out.
  double scale = 0.0, offset = 0.0, yScale = 0.0, yOffset = 0.0;
  if (envelope && mode == GL_LINE_STRIP) {
    GLdouble projection[16], modelview[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double sx = projection[0] * modelview[0];
    const double tx = projection[0] * modelview[12] + projection[12];
    scale = viewport[2] * sx / 2.0;
    offset = viewport[0] + viewport[2] * (tx + 1.0) / 2.0;
    const double sy = projection[5] * modelview[5];
    const double ty = projection[5] * modelview[13] + projection[13];
    yScale = viewport[3] * sy / 2.0;
    yOffset = viewport[1] + viewport[3] * (ty + 1.0) / 2.0;
  }
  const std::vector<FrameToDraw> frames = FramesToDraw();
  bool drawn = false;
  if (envelope && mode == GL_LINE_STRIP) {
    drawn = DrawHistoryRaster(frames, WindowMapping{scale, offset - plotRect_.x0, yScale, yOffset - plotRect_.y0},
                              width, height);
  } else if (history_.Allocated()) {
    history_.Release();
    historyTexture_.Release();
  }
  for (size_t i = 0; i < frames.size() && !drawn; ++i) {
    const FrameToDraw& f = frames[i];
    if (f.count <= 0 || f.first >= pointCount_) continue;
    glColor4f(colour_.r, colour_.g, colour_.b, f.alpha);
    glVertexPointer(2, GL_DOUBLE, 0, f.points);
    const size_t slot = f.slot;
    // A frame with gaps is drawn run by run: GL is given no NaN vertex.
    const std::vector<std::pair<int32_t, int32_t>>& runs = CachedRuns(slot, f);
    if (!runs.empty()) {
      for (const auto& run : runs)
        if (run.second > 0) glDrawArrays(mode, run.first, run.second);
      continue;
    }
    if (envelope && mode == GL_LINE_STRIP) {
      const std::vector<uint32_t>& pairs = CachedEnvelope(slot, f, width, scale, offset, yScale, yOffset);
      const std::vector<float>& vertices = envelopeCache_[slot].vertices;
      if (!vertices.empty()) {
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size() / 2));
        continue;
      }
      if (!pairs.empty()) {
        glDrawElements(GL_LINES, static_cast<GLsizei>(pairs.size()), GL_UNSIGNED_INT, pairs.data());
        continue;
      }
    }
    glDrawArrays(mode, f.first, f.count);
  }
  glDisable(GL_BLEND);
  glPopMatrix();

  if (glowStyle_ == 1 || glowStyle_ == 2) {
    const std::vector<uint32_t>& image = glow_.DisplayImage();
    const int dw = glow_.DisplayWidth(), dh = glow_.DisplayHeight();
    if (dw > 0 && dh > 0 && image.size() >= static_cast<size_t>(dw) * static_cast<size_t>(dh)) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_POINT_SMOOTH);
      glRasterPos2d(0.0, 0.0);
      // 8-bit RGBA rows, packed: a host may have left other unpacking behind.
      glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      if (!DrawGlowTexture(dw, dh)) glDrawPixels(dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
      glPopClientAttrib();
      glDisable(GL_POINT_SMOOTH);
      glDisable(GL_BLEND);
    }
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace plotra

namespace plotra {

// The history as one picture of the plot area, kept between paints: only
// slots stored again since, or a new pixel grid, are lit anew. false when
// it cannot be kept (memory, too many lit pixels, texture size): the frames
// are drawn as lines.
bool CChannelTrace::DrawHistoryRaster(const std::vector<FrameToDraw>& frames, const WindowMapping& mapping, int width,
                                      int height) const {
  if (width <= 0 || height <= 0) return true;  // no pixel of the plot shows
  // Refused once, the picture is not tried again before the frames' layout
  // or the plot size changes.
  const HistoryRefusal now{layoutSerial_, width, height};
  if (historyRefused_ == now) return false;
  auto refuse = [&] {
    history_.Release();
    historyTexture_.Release();
    historyRefused_ = now;
    return false;
  };
  if ((history_.Width() != width || history_.Height() != height) && !history_.SetArea(width, height))
    return refuse();
  history_.KeepSlots(frames.size());
  std::vector<CHistoryRaster::Layer> layers;
  layers.reserve(frames.size());
  for (const FrameToDraw& f : frames) {
    CHistoryRaster::SlotKey key;
    key.layout = layoutSerial_;
    key.serial = SlotSerial(f.slot);
    key.first = f.first;
    key.count = f.count > 0 && f.first < pointCount_ ? f.count : 0;
    key.mapping = mapping;
    if (!history_.UpdateSlot(f.slot, key, f.points)) return refuse();
    layers.push_back(CHistoryRaster::Layer{f.slot, f.alpha});
  }
  if (!history_.Compose(layers, CGlowImage::ToRgba8(GlColor{colour_.r, colour_.g, colour_.b, 1.0f}))) return refuse();
  if (!historyTexture_.Sync(history_.Image().data(), width, height, history_.Rows())) return refuse();
  historyTexture_.Draw(plotRect_.x0, plotRect_.y0);
  return true;
}

// The display image as glDrawPixels at the current raster position would
// put it: the raster position rounded to a pixel, one texel per pixel, the
// texel's colour as the fragment's.
bool CChannelTrace::DrawGlowTexture(int width, int height) const {
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  if (!valid) return true;  // glDrawPixels would draw nothing either
  if (!glowTexture_.Sync(glow_.DisplayImage().data(), width, height, glow_.DisplayRows())) return false;
  GLfloat raster[4] = {0.f, 0.f, 0.f, 0.f};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glowTexture_.Draw(static_cast<int>(std::round(raster[0])), static_cast<int>(std::round(raster[1])));
  return true;
}

void CChannelTrace::ReleaseGl() const {
  glowTexture_.Release();
  historyTexture_.Release();
}

void CChannelTrace::ForgetGl() const {
  glowTexture_.Forget();
  historyTexture_.Forget();
}

}  // namespace plotra
