#pragma once
// The last full picture of the window, kept in a texture of the context it
// was drawn in, so a paint in which nothing that affects the picture changed
// shows it again instead of drawing every trace and history frame. The
// control decides what "nothing changed" means (its change generation); the
// cache only keeps, shows and frees the copy.
#include <cstdint>

namespace plotra {

class CPictureCache {
public:
  // Whether the kept picture is of this generation, window size and context.
  bool Holds(uint64_t generation, int32_t width, int32_t height, const void* context) const {
    return kept_ && generation == generation_ && width == width_ && height == height_ && context == context_;
  }
  // Copies the window as drawn so far (the current context's draw buffer)
  // into the texture. False when the texture cannot hold it; nothing is kept then.
  bool Keep(uint64_t generation, int32_t width, int32_t height, const void* context);
  // Draws the kept picture over the whole window, texel for pixel.
  void Show() const;
  // The kept picture no longer counts (its texture stays for the next Keep).
  void Drop() { kept_ = false; }
  // Frees the texture; the context it lives in must be current.
  void ReleaseGl();
  // The context went away with its texture: forget it without GL calls.
  void ForgetGl();

private:
  uint32_t texture_ = 0;
  int32_t textureWidth_ = 0, textureHeight_ = 0;
  bool kept_ = false;
  uint64_t generation_ = 0;
  int32_t width_ = 0, height_ = 0;
  const void* context_ = nullptr;
};

}  // namespace plotra
