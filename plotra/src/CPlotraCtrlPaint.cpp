// Painting of the control: context set-up on the first paint, the world
// projection with its borders, the font, and the picture in its fixed order
// (frame, graticule, separators, text fields, channels, markers).
#include "CPlotraCtrl.h"

#include "GlDraw.h"

#include <com/PropertyBag.h>
#include <wgl/BitmapFont.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <limits>

namespace plotra {

namespace {

// Fixed greys in place of the system colours of a sunken frame.
const GlColor k3dLight = ColorFromOle(0xE3E3E3);
const GlColor k3dDarkShadow = ColorFromOle(0x696969);
const GlColor kButtonHighlight = ColorFromOle(0xFFFFFF);
const GlColor kButtonShadow = ColorFromOle(0xA0A0A0);

void SetColour(const GlColor& c) { glColor4f(c.r, c.g, c.b, c.a); }

void Line(double x0, double y0, double x1, double y1) {
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
}

// Integer part of a pixel coordinate, held inside the int range.
int32_t PixelInt(double v) {
  if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t CPlotraCtrl::WorldToColumn(double x) const { return PixelInt((left_ + x) * sx_); }
int32_t CPlotraCtrl::WorldToRow(double y) const { return PixelInt((top_ + 1.0 - y) * sy_); }

com::HRESULT CPlotraCtrl::SetHostServices(IPlotraHostServices* services) {
  services_ = services;
  site_ = services;
  return com::S_OK;
}

void CPlotraCtrl::ShowMessage(const wchar_t* text, uint32_t style) {
  if (services_) services_->MessageBox(text, style);
}

// The host made the context with its own pixel format; what would have been
// choosing and setting one is checking what the context turned out to be.
void CPlotraCtrl::InitOpenGL(wgl::GlHostContext* context, int32_t width, int32_t height) {
  contextOk_ = false;
  if (!context || !context->makeCurrent()) {
    ShowMessage(L"Error! InitOpenOGL:Can't create context", kMessageOk);
  } else {
    GLboolean rgba = GL_FALSE;
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    GLint red = 0, green = 0, blue = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    if (!rgba || red + green + blue == 0) {
      ShowMessage(L"Error! InitOpenOGL: iPixFormat", kMessageIconError);
    } else {
      if (red + green + blue <= 8) ShowMessage(L"Need Palette", kMessageOk);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      gluOrtho2D(0.0, width, height, 0.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glDepthFunc(GL_ALWAYS);
      glEnable(GL_DEPTH_TEST);
      glEnableClientState(GL_VERTEX_ARRAY);
      glViewport(0, 0, width, height);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      contextOk_ = true;
    }
    context->doneCurrent();
  }
  for (auto& m : chanMarkers_) m->SetFont(&font_);
  delay_.SetFont(&font_);
  synch_.SetFont(&font_);
  for (auto& f : fields_) f.font = &font_;
  glInitialised_ = true;
}

void CPlotraCtrl::LoadWorldProjection() {
  const double w = left_ + 1.0 + right_;
  const double h = top_ + 1.0 + bottom_;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(2.0 / w, 2.0 / h, 1.0);
  glTranslated(left_ - w / 2.0, bottom_ - h / 2.0, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void CPlotraCtrl::HandPlotRectToTraces() {
  GLdouble modelview[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble x0 = 0, y0 = 0, x1 = 0, y1 = 0, z = 0;
  gluProject(0.0, 0.0, 0.0, modelview, projection, viewport, &x0, &y0, &z);
  gluProject(1.0, 1.0, 0.0, modelview, projection, viewport, &x1, &y1, &z);
  // Truncated as pixel coordinates are, after a nudge that keeps an edge
  // lying exactly on a pixel (40 computed as 39.99999) on it.
  const double nudge = 1e-3;
  SetPlotRectOfTraces(PixelInt(x0 + nudge), PixelInt(y0 + nudge), PixelInt(x1 + nudge), PixelInt(y1 + nudge));
}

void CPlotraCtrl::BuildFont() {
  font_.listBase = glGenLists(font_.glyphCount);
  fontLists_ = font_.listBase != 0;
  if (!fontLists_) return;
  wgl::FontRequest request;
  request.faceName = com::ToUtf8(font_.faceName);
  request.height = font_.glyphHeight;
  request.width = font_.glyphWidth;
  request.weight = 700;
  // A face that cannot be built leaves the lists empty: texts then draw
  // nothing, as they would with a font the platform could not create.
  wgl::BitmapFont::build(request, static_cast<uint32_t>(font_.firstGlyph), static_cast<uint32_t>(font_.glyphCount),
                         font_.listBase);
}

void CPlotraCtrl::ReleaseGl() {
  if (lastContext_ && lastContext_->makeCurrent()) {
    pictureCache_.ReleaseGl();
    if (fontLists_) wgl::BitmapFont::deleteLists(font_.listBase, static_cast<uint32_t>(font_.glyphCount));
    for (auto& m : chanMarkers_) m->Trace().ReleaseGl();
    if (!orphanTextures_.empty())
      glDeleteTextures(static_cast<GLsizei>(orphanTextures_.size()), orphanTextures_.data());
    lastContext_->doneCurrent();
  }
  ForgetGlObjects();
  fontLists_ = false;
  font_.listBase = 0;
  lastContext_ = nullptr;
  paintWidth_ = paintHeight_ = 0;
}

void CPlotraCtrl::ForgetGlObjects() {
  for (auto& m : chanMarkers_) m->Trace().ForgetGl();
  pictureCache_.ForgetGl();
  orphanTextures_.clear();
}

com::HRESULT CPlotraCtrl::OnPaint(wgl::GlHostContext* context, int32_t width, int32_t height) {
  if (!context || width <= 0 || height <= 0) return com::E_INVALIDARG;
  if (!glInitialised_) InitOpenGL(context, width, height);
  if (!contextOk_) return com::S_OK;  // a failed set-up stays blank
  if (!context->makeCurrent()) return com::S_OK;
  if (lastContext_ != context) {
    // Another context (or the first since the window was destroyed) has
    // neither lists nor the world projection of ours: set both up in it.
    paintWidth_ = paintHeight_ = 0;
    fontLists_ = false;
    projectionDirty_ = true;
    ForgetGlObjects();
  }
  lastContext_ = context;
  if (!orphanTextures_.empty()) {
    glDeleteTextures(static_cast<GLsizei>(orphanTextures_.size()), orphanTextures_.data());
    orphanTextures_.clear();
  }

  // Nothing that affects the picture changed since it was kept (same
  // generation, size and context): show it again instead of drawing.
  if (pictureCaching_ && pictureCache_.Holds(pictureGeneration_.load(std::memory_order_relaxed), width, height,
                                             context)) {
    pictureCache_.Show();
    ++cachedPaints_;
    CopyToClipboardIfAsked(width, height);
    context->makeCurrent();
    context->swapBuffers();
    context->doneCurrent();
    return com::S_OK;
  }

  // A host's toolkit may touch the viewport and matrices between paints; put
  // back what the last paint left (the projection only changes with the
  // borders, which mark it dirty).
  if (paintWidth_ > 0) {
    glViewport(0, 0, paintWidth_, paintHeight_);
    if (!projectionDirty_) LoadWorldProjection();
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Depth never rejects a fragment (GL_ALWAYS) and nothing reads it back,
  // so the paint writes none: a software renderer then skips the depth
  // stage of every fragment. Given back to the host at the end.
  glDepthMask(GL_FALSE);

  glClearColor(bgColour_.r, bgColour_.g, bgColour_.b, bgColour_.a);
  glClear(GL_COLOR_BUFFER_BIT);

  if (width != paintWidth_ || height != paintHeight_) {
    sx_ = width / (left_ + right_ + 1.0);
    sy_ = height / (top_ + bottom_ + 1.0);
    glViewport(0, 0, width, height);
    if (fontLists_) wgl::BitmapFont::deleteLists(font_.listBase, static_cast<uint32_t>(font_.glyphCount));
    fontLists_ = false;
    font_.glyphHeight = WorldToRow(-0.05) - WorldToRow(0.0);
    font_.glyphWidth = WorldToColumn((left_ + 1.0 + right_) / 60.0) - WorldToColumn(0.0);
    BuildFont();
    HandPlotRectToTraces();
    paintWidth_ = width;
    paintHeight_ = height;
  }
  if (projectionDirty_) {
    LoadWorldProjection();
    HandPlotRectToTraces();
    projectionDirty_ = false;
  }
  // Read before drawing: a change made while this paint draws (from another
  // thread) leaves the kept picture out of date.
  const uint64_t generation = pictureGeneration_.load(std::memory_order_relaxed);

  if (m_Flat == 0) DrawSunkenFrame(width, height);
  DrawGraticule();
  DrawSeparators();
  DrawTextFields();
  DrawChannels();
  DrawSingleMarkers();
  ++fullPaints_;
  if (pictureCaching_) pictureCache_.Keep(generation, width, height, context);
  else pictureCache_.Drop();
  CopyToClipboardIfAsked(width, height);
  glDepthMask(GL_TRUE);
  context->makeCurrent();
  context->swapBuffers();
  context->doneCurrent();
  return com::S_OK;
}

void CPlotraCtrl::CopyToClipboardIfAsked(int32_t width, int32_t height) {
  if (!clipboardPending_) return;
  // However many requests came, this paint copies once; a refusal is
  // shown and the paint goes on to its swap.
  clipboardPending_ = false;
  if (services_) {
    const ClipboardResult copied = services_->CopyPictureToClipboard(width, height);
    if (copied == ClipboardResult::CannotOpen) ShowMessage(L"Cannot open the Clipboard", kMessageOk);
    else if (copied == ClipboardResult::CannotSet) ShowMessage(L"Unable to set Clipboard data", kMessageOk);
  }
}

void CPlotraCtrl::DrawSunkenFrame(int32_t width, int32_t height) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0.0, width, height, 0.0);
  // Pixel centres, so each line lands on the row or column it names.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslated(0.5, 0.5, 0.0);
  glLineWidth(1.0f);
  const double l = 0, t = 0, r = width, b = height;
  struct FrameLine {
    const GlColor* colour;
    double x0, y0, x1, y1;
  };
  const FrameLine lines[] = {
      {&k3dLight, r - 2, b, r - 2, t},          {&k3dDarkShadow, l, t + 2, r, t + 2},
      {&k3dLight, l, b - 1, r, b - 1},          {&k3dDarkShadow, l + 1, b, l + 1, t},
      {&kButtonHighlight, r - 1, b, r - 1, t},  {&kButtonShadow, l, t + 1, r, t + 1},
      {&kButtonHighlight, l, b, r, b},          {&kButtonShadow, l, b, l, t},
  };
  glBegin(GL_LINES);
  for (const FrameLine& fl : lines) {
    SetColour(*fl.colour);
    Line(fl.x0, fl.y0, fl.x1, fl.y1);
  }
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void CPlotraCtrl::DrawGraticule() {
  SetColour(gridColour_);
  glLineWidth(1.5f);
  glBegin(GL_LINE_LOOP);
  glVertex2d(0, 0);
  glVertex2d(0, 1);
  glVertex2d(1, 1);
  glVertex2d(1, 0);
  glEnd();

  glLineWidth(1.0f);
  glBegin(GL_LINES);
  Line(0.5, 0, 0.5, 1);
  Line(0, 0.5, 1, 0.5);
  glEnd();

  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x8888);
  glBegin(GL_LINES);
  for (double a = 0; a < 1; a += 0.1) {
    Line(a, 0, a, 1);
    Line(0, a, 1, a);
  }
  glEnd();
  glDisable(GL_LINE_STIPPLE);

  glBegin(GL_LINES);
  for (double a = 0.1; a < 1; a += 0.1) {
    Line(a, 0, a, 0.02);
    Line(a, 1, a, 0.98);
    Line(a, 0.48, a, 0.52);
    Line(0, a, 0.02, a);
    Line(1, a, 0.98, a);
    Line(0.475, a, 0.525, a);
  }
  glEnd();

  glLineWidth(0.5f);
  glBegin(GL_LINES);
  for (double a = 0.02; a < 1; a += 0.02) {
    Line(a, 0, a, 0.01);
    Line(a, 1, a, 0.99);
    Line(a, 0.5105, a, 0.49);
    Line(0, a, 0.01, a);
    Line(1, a, 0.99, a);
    Line(0.5105, a, 0.49, a);
  }
  glEnd();
}

void CPlotraCtrl::DrawSeparators() {
  SetColour(kButtonHighlight);
  glBegin(GL_LINES);
  for (double y = 0; y <= 1; y += 0.2) Line(1.003, y, 1 + right_, y);
  Line(1.003, 0, 1.003, 1);
  glEnd();
}

void CPlotraCtrl::DrawTextFields() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  for (tagTEXTFIELD& f : fields_) {
    if (!f.visible) continue;
    // The field hits where its text is seen.
    const TextExtent e = DrawGlText(f.x, f.y, f.text, f.textColour, f.align, f.font);
    f.hitLeft = e.left - f.x;
    f.width = e.width;
    f.height = e.height;
  }
}

void CPlotraCtrl::DrawChannels() {
  // The hovered channel goes on top unless it is the one being dragged
  // (which already is, since a click brought it there).
  const int32_t hovered = registry_.Hovered();
  const bool hoverOnTop = registry_.Valid(hovered) && registry_.Entry(hovered).kind == kDispChannel &&
                          hovered != registry_.Captured();
  auto draw = [this](int32_t entry) {
    if (!registry_.Valid(entry)) return;
    auto* marker = static_cast<CMarkerChan*>(registry_.Entry(entry).marker);
    marker->SetEnvelopeDrawing(envelopeDrawing_);
    marker->Draw();
  };
  for (int32_t entry : registry_.DrawOrder())
    if (!hoverOnTop || entry != hovered) draw(entry);
  if (hoverOnTop) draw(hovered);
}

void CPlotraCtrl::DrawSingleMarkers() {
  x1_.Draw();
  x2_.Draw();
  y1_.Draw();
  y2_.Draw();
  synch_.Draw();
  delay_.Draw();
}

}  // namespace plotra
