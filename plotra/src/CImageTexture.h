#pragma once
// A texture that mirrors an 8-bit RGBA image kept in memory (red in the
// lowest byte, rows bottom-up), one texel per pixel. It takes only the rows
// changed since it was last filled, and draws the image, or a rectangle of
// it, at a window position: what glDrawPixels of the image would draw.
#include "RowChanges.h"

#include <cstdint>

namespace plotra {

class CImageTexture {
public:
  // Brings the texture up to the image. false when the texture cannot hold
  // an image of this size.
  bool Sync(const uint32_t* pixels, int width, int height, const RowChanges& rows) const;
  // Draws the pixels [x0, x1) x [y0, y1) of the synced image with their
  // lower left corner at window pixel (left + x0, bottom + y0), blending
  // as the caller has set it up.
  void Draw(int left, int bottom, int x0, int y0, int x1, int y1) const;
  uint32_t Id() const { return texture_; }
  // Deletes the texture in the current context.
  void Release() const;
  // The context that held the texture is gone or another one is used.
  void Forget() const;

private:
  mutable uint32_t texture_ = 0;  // GLuint
  mutable uint64_t layout_ = ~uint64_t{0};
  mutable uint64_t serial_ = 0;
  mutable int width_ = 0;
  mutable int height_ = 0;
};

}  // namespace plotra
