/*
 * Draws a channel's tag left of the plot, its trace and label, and hit-tests the tag. Both use the
 * clamped position, so a tag beyond 0 or 1 rests at the edge and can still be hit there.
 */
#include "CMarkerChan.h"

#include "GlDraw.h"

#include <plotra/PlotraEnums.h>

#include <GL/gl.h>

namespace plotra {

void CMarkerChan::Draw() const {
  if (!visible_) return;
  const double p = ClampedPos();
  const bool lit = Highlighted();
  glLineWidth(lineWidth_);
  glColor4f(colour_.r, colour_.g, colour_.b, colour_.a);
  glPolygonMode(GL_FRONT_AND_BACK, lit ? GL_FILL : GL_LINE);
  glBegin(GL_POLYGON);
  glVertex2d(0.0, p);
  glVertex2d(-0.015, p + 0.02);
  glVertex2d(-0.055, p + 0.02);
  glVertex2d(-0.055, p - 0.02);
  glVertex2d(-0.015, p - 0.02);
  glEnd();
  // Fill mode returns first, or the trace and label would inherit the outline mode.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  trace_.DrawTrace(envelope_);
  if (lit) DrawDashedLine(0.0, p, 1.0, p, colour_);
  DrawGlText(-0.035, p, label_, lit ? labelColour_ : colour_, ALIGN_CENTER, font_);
}

int32_t CMarkerChan::HitTest(double x, double y) const {
  if (!visible_) return 0;
  const double p = ClampedPos();
  return -0.055 < x && x < 0.0 && p - 0.02 < y && y < p + 0.02 ? 1 : 0;
}

}  // namespace plotra
