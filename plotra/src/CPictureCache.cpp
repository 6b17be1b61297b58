/*
 * Copies the drawn window into a texture and later paints it back as one window-sized quad. Keep
 * stores the copy with its generation, size and context, which Holds compares. Show relies on an
 * earlier Keep that succeeded, with that context current.
 */
#include "CPictureCache.h"

#include <GL/gl.h>

namespace plotra {

bool CPictureCache::Keep(uint64_t generation, int32_t width, int32_t height, const void* context) {
  // Cleared first, so an early return leaves nothing that Holds would accept.
  kept_ = false;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // maxSize starts at 0, so a query that writes nothing makes every size fail here.
  if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return false;
  glPushAttrib(GL_TEXTURE_BIT);
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Storage is made anew only for a new size; a second Keep at 800 x 600 just overwrites the
  // texels.
  if (textureWidth_ != width || textureHeight_ != height) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    textureWidth_ = width;
    textureHeight_ = height;
  }
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
  glPopAttrib();
  if (glGetError() != GL_NO_ERROR) return false;
  kept_ = true;
  generation_ = generation;
  width_ = width;
  height_ = height;
  context_ = context;
  return true;
}

void CPictureCache::Show() const {
  // Every state that could alter a fragment on its way is off, so each
  // pixel gets its texel's bytes back (alpha included).
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT |
               GL_TRANSFORM_BIT | GL_CURRENT_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_DITHER);
  glDisable(GL_POLYGON_STIPPLE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Viewport and projection both take the kept size, so one unit is one pixel and the texel for
  // pixel (10, 20) lands there again.
  glViewport(0, 0, width_, height_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, width_, 0.0, height_, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  glBegin(GL_QUADS);
  glTexCoord2f(0.f, 0.f);
  glVertex2f(0.f, 0.f);
  glTexCoord2f(1.f, 0.f);
  glVertex2f(w, 0.f);
  glTexCoord2f(1.f, 1.f);
  glVertex2f(w, h);
  glTexCoord2f(0.f, 1.f);
  glVertex2f(0.f, h);
  glEnd();
  // glPopAttrib does not restore matrices, so each stack is popped by hand in its own matrix mode.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void CPictureCache::ReleaseGl() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  ForgetGl();
}

void CPictureCache::ForgetGl() {
  texture_ = 0;
  // With the sizes at 0 the next Keep allocates storage for its new texture.
  textureWidth_ = textureHeight_ = 0;
  kept_ = false;
  context_ = nullptr;
}

}  // namespace plotra
