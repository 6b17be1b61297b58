#pragma once
// A texture that mirrors an 8-bit RGBA image kept in memory (red in the
// lowest byte, rows bottom-up), one texel per pixel. It takes only the rows
// changed since it was last filled, and draws the image at a window
// position: what glDrawPixels of the image would draw. Only the rectangle
// holding the image's non-zero pixels is drawn (a zero pixel blends to
// nothing), since a software renderer pays for every fragment.
#include "RowChanges.h"

#include <cstdint>
#include <vector>

namespace plotra {

class CImageTexture {
public:
  // Brings the texture up to the image. false when the texture cannot hold
  // an image of this size.
  bool Sync(const uint32_t* pixels, int width, int height, const RowChanges& rows) const;
  // Draws the synced image with its lower left corner at window pixel
  // (left, bottom), blending as the caller has set it up.
  void Draw(int left, int bottom) const;
  // The rectangle [x0, x1) x [y0, y1) holding every non-zero pixel of the
  // synced image; empty when there is none.
  void LitBounds(int* x0, int* y0, int* x1, int* y1) const;
  uint32_t Id() const { return texture_; }
  // Deletes the texture in the current context.
  void Release() const;
  // The context that held the texture is gone or another one is used.
  void Forget() const;

private:
  void ScanRows(const uint32_t* pixels, int first, int end) const;

  mutable uint32_t texture_ = 0;  // GLuint
  mutable uint64_t layout_ = ~uint64_t{0};
  mutable uint64_t serial_ = 0;
  mutable int width_ = 0;
  mutable int height_ = 0;
  // Per row the first and one past the last non-zero column (0, 0: none).
  mutable std::vector<int> rowFirst_, rowEnd_;
};

}  // namespace plotra
