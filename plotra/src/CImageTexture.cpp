/*
 * Keeps a GL texture in step with a pixel image and draws its lit part at one texel per window
 * pixel. Sync uploads the whole image after a layout change and otherwise the span of changed
 * rows, and records where each uploaded row is lit. Draw joins those row spans into one rectangle
 * and draws a quad over it, so Sync has to run first. Sync, Draw and Release need the GL context
 * that owns the texture to be current.
 */
#include "CImageTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

namespace plotra {

bool CImageTexture::Sync(const uint32_t* pixels, int width, int height, const RowChanges& rows) const {
  if (width <= 0 || height <= 0 || !pixels) return false;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > maxSize || height > maxSize) return false;
  // After Forget the stored size is 0, which no accepted image has, so the texture is then
  // specified anew.
  const bool relayout = layout_ != rows.LayoutSerial() || width_ != width || height_ != height;
  if (relayout) {
    // The row spans first: nothing that may throw runs between the pushes
    // and pops of GL state below.
    try {
      rowFirst_.assign(static_cast<size_t>(height), 0);
      rowEnd_.assign(static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
      // With no row spans LitBounds is empty, so Draw shows nothing until a later Sync succeeds.
      rowFirst_.clear();
      rowEnd_.clear();
      layout_ = ~uint64_t{0};  // filled afresh by the next call
      return false;
    }
  }
  // 8-bit RGBA rows, packed: a host may have left other unpacking behind.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPushAttrib(GL_TEXTURE_BIT);
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (relayout) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    layout_ = rows.LayoutSerial();
    width_ = width;
    height_ = height;
    serial_ = rows.ChangeSerial();
    ScanRows(pixels, 0, height);
  } else if (serial_ != rows.ChangeSerial()) {
    int first = 0, end = 0;
    rows.Since(serial_, &first, &end);
    if (end > first) {
      // Full-width rows lie one after another in memory, so one call uploads the span from the
      // first changed row on.
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width, end - first, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels + static_cast<size_t>(first) * static_cast<size_t>(width));
      ScanRows(pixels, first, end);
    }
    serial_ = rows.ChangeSerial();
  }
  glPopAttrib();
  glPopClientAttrib();
  return true;
}

// Finds the half-open lit span of each row: 0, 0, 5, 0, 7, 0 gives 2 to 5, gaps included. An unlit
// row gets end 0, which LitBounds takes as empty.
void CImageTexture::ScanRows(const uint32_t* pixels, int first, int end) const {
  const size_t w = static_cast<size_t>(width_);
  for (int y = first; y < end; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * w;
    int lo = 0, hi = width_;
    while (lo < hi && row[lo] == 0) ++lo;
    while (hi > lo && row[hi - 1] == 0) --hi;
    rowFirst_[static_cast<size_t>(y)] = lo < hi ? lo : 0;
    rowEnd_[static_cast<size_t>(y)] = lo < hi ? hi : 0;
  }
}

void CImageTexture::LitBounds(int* x0, int* y0, int* x1, int* y1) const {
  int lx = width_, ly = height_, hx = 0, hy = 0;
  for (int y = 0; y < static_cast<int>(rowEnd_.size()); ++y) {
    const int end = rowEnd_[static_cast<size_t>(y)];
    if (end == 0) continue;
    lx = std::min(lx, rowFirst_[static_cast<size_t>(y)]);
    hx = std::max(hx, end);
    ly = std::min(ly, y);
    // Rows are visited upwards, so the last lit row seen sets the top.
    hy = y + 1;
  }
  if (hx <= lx || hy <= ly) lx = ly = hx = hy = 0;
  *x0 = lx;
  *y0 = ly;
  *x1 = hx;
  *y1 = hy;
}

void CImageTexture::Draw(int left, int bottom) const {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  LitBounds(&x0, &y0, &x1, &y1);
  if (texture_ == 0 || x1 <= x0 || y1 <= y0) return;
  glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glEnable(GL_TEXTURE_2D);
  // The texture's colour and alpha replace the current colour; whether they are blended is up to
  // the GL state the caller set.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  // Window coordinates for the quad.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one window pixel, so the quad lands on whole pixels whatever the viewport's
  // origin.
  glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // In an image 200 pixels wide, lit bounds of 50 and 150 give s from 0.25 to 0.75.
  const float s0 = static_cast<float>(x0) / static_cast<float>(width_);
  const float s1 = static_cast<float>(x1) / static_cast<float>(width_);
  const float t0 = static_cast<float>(y0) / static_cast<float>(height_);
  const float t1 = static_cast<float>(y1) / static_cast<float>(height_);
  const float wx0 = static_cast<float>(left + x0), wx1 = static_cast<float>(left + x1);
  const float wy0 = static_cast<float>(bottom + y0), wy1 = static_cast<float>(bottom + y1);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(wx0, wy0);
  glTexCoord2f(s1, t0);
  glVertex2f(wx1, wy0);
  glTexCoord2f(s1, t1);
  glVertex2f(wx1, wy1);
  glTexCoord2f(s0, t1);
  glVertex2f(wx0, wy1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void CImageTexture::Release() const {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  Forget();
}

// Makes no GL call, so it also fits when the context and its texture are already gone; Release
// deletes the texture first.
void CImageTexture::Forget() const {
  texture_ = 0;
  rowFirst_.clear();
  rowEnd_.clear();
  layout_ = ~uint64_t{0};
  width_ = height_ = 0;
}

}  // namespace plotra
