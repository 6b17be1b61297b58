/*
 * Draws the trigger-level marker at the right edge as a filled triangle with a black outline, a
 * short stem and, when highlighted, a dashed line across the plot. Hit testing uses the same
 * clamped position.
 */
#include "CMarkerSynch.h"

#include "GlDraw.h"

#include <GL/gl.h>

namespace plotra {

void CMarkerSynch::Draw() const {
  if (!visible_) return;
  const double p = ClampedPos();
  glLineWidth(lineWidth_);
  glColor4f(colour_.r, colour_.g, colour_.b, colour_.a);
  glBegin(GL_TRIANGLES);
  glVertex2d(0.965, p);
  glVertex2d(0.99, p + 0.015);
  glVertex2d(0.99, p - 0.015);
  glEnd();
  glColor3f(0.f, 0.f, 0.f);
  glBegin(GL_LINE_LOOP);
  glVertex2d(0.965, p);
  glVertex2d(0.99, p + 0.015);
  glVertex2d(0.99, p - 0.015);
  glEnd();
  // The outline left black as the current colour, so the stem sets the marker's again.
  glColor4f(colour_.r, colour_.g, colour_.b, colour_.a);
  glBegin(GL_LINES);
  glVertex2d(0.98, p);
  glVertex2d(1.0, p);
  glEnd();
  if (Highlighted()) DrawDashedLine(1.0, p, 0.0, p, colour_);
}

int32_t CMarkerSynch::HitTest(double x, double y) const {
  if (!visible_) return 0;
  const double p = ClampedPos();
  return 0.975 < x && x < 1.0 && p - 0.025 < y && y < p + 0.025 ? 1 : 0;
}

}  // namespace plotra
