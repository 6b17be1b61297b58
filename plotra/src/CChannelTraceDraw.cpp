// Drawing of a trace: the fading frame history from the stored vertex
// arrays, then the afterglow raster.
#include "CChannelTrace.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace plotra {

void CChannelTrace::EnvelopeIndices(const double* xy, int32_t first, int32_t count, int32_t columns,
                                    std::vector<uint32_t>* out) {
  out->clear();
  if (!xy || columns <= 0 || count <= 2 * columns) return;
  const int32_t end = first + count;
  int32_t k = first;
  while (k < end) {
    // One pixel column: the points whose x falls into it.
    const double xk = xy[2 * k];
    const int64_t column = std::isfinite(xk) ? static_cast<int64_t>(std::floor(xk * columns)) : 0;
    const int32_t start = k;
    int32_t lo = k, hi = k;
    for (++k; k < end; ++k) {
      const double x = xy[2 * k];
      const int64_t c = std::isfinite(x) ? static_cast<int64_t>(std::floor(x * columns)) : 0;
      if (c != column) break;
      const double y = xy[2 * k + 1];
      if (y < xy[2 * lo + 1]) lo = k;
      if (y > xy[2 * hi + 1]) hi = k;
    }
    const int32_t last = k - 1;
    // In the order the strip visits them, each once, so it stays connected
    // and covers the column from its lowest to its highest point.
    int32_t picks[4] = {start, std::min(lo, hi), std::max(lo, hi), last};
    int32_t previous = -1;
    for (int32_t p : picks) {
      if (p != previous) out->push_back(static_cast<uint32_t>(p));
      previous = p;
    }
  }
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
  for (const FrameToDraw& f : FramesToDraw()) {
    if (f.count <= 0 || f.first >= pointCount_) continue;
    glColor4f(colour_.r, colour_.g, colour_.b, f.alpha);
    glVertexPointer(2, GL_DOUBLE, 0, f.points);
    if (envelope && mode == GL_LINE_STRIP) {
      EnvelopeIndices(f.points, f.first, f.count, width, &envelopeScratch_);
      if (!envelopeScratch_.empty()) {
        glDrawElements(mode, static_cast<GLsizei>(envelopeScratch_.size()), GL_UNSIGNED_INT,
                       envelopeScratch_.data());
        continue;
      }
    }
    glDrawArrays(mode, f.first, f.count);
  }
  glDisable(GL_BLEND);
  glPopMatrix();

  if (glowStyle_ == 1 || glowStyle_ == 2) {
    const std::vector<GlColor>& image = glow_.DisplayImage();
    const int dw = glow_.DisplayWidth(), dh = glow_.DisplayHeight();
    if (dw > 0 && dh > 0 && image.size() >= static_cast<size_t>(dw) * static_cast<size_t>(dh)) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_POINT_SMOOTH);
      glRasterPos2d(0.0, 0.0);
      glDrawPixels(dw, dh, GL_RGBA, GL_FLOAT, image.data());
      glDisable(GL_POINT_SMOOTH);
      glDisable(GL_BLEND);
    }
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace plotra
