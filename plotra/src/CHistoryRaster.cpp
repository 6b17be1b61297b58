/*
 * Turns the line strips of a trace's past frames into one blended picture, redoing just what
 * changed. SetArea must succeed first; UpdateSlot then lists the pixels one frame lights and
 * stamps the list with a fresh version, and Compose multiplies the slots' transparencies into
 * transmitted_ and writes the picture from it. The versions let Compose see that a slot was lit
 * anew. Both scratch arrays are put back to rest by the call that used them, so no call has to
 * clear the whole area first.
 */
#include "CHistoryRaster.h"

#include "VectorMemory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace plotra {

// The old raster goes first, so memory for both is not needed at once and a failure leaves nothing
// allocated. An area of zero or negative size counts as success, with Allocated() false.
bool CHistoryRaster::SetArea(int width, int height) {
  Release();
  if (width <= 0 || height <= 0) return true;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Pixel indices are 32 bits.
  if (n > UINT32_MAX) return false;
  try {
    image_.assign(n, 0u);
    transmitted_.assign(n, 1.0f);
    seen_.assign(n, 0);
    rows_.Reset(height);
  } catch (const std::bad_alloc&) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void CHistoryRaster::Release() {
  FreeVector(image_);
  FreeVector(transmitted_);
  FreeVector(seen_);
  FreeVector(slots_);
  litPixels_ = 0;
  composed_.clear();
  rows_.Release();
  width_ = height_ = 0;
  litX0_ = litY0_ = litX1_ = litY1_ = 0;
}

size_t CHistoryRaster::AllocatedBytes() const {
  size_t n =
      VectorBytes(image_) + VectorBytes(transmitted_) + VectorBytes(seen_) + rows_.Bytes() + VectorBytes(slots_);
  for (const Slot& s : slots_) n += VectorBytes(s.pixels);
  return n;
}

// The dropped lists leave litPixels_ before the resize destroys them, or the budget checked in
// UpdateSlot would stay charged for them.
void CHistoryRaster::KeepSlots(size_t count) {
  for (size_t i = count; i < slots_.size(); ++i) litPixels_ -= slots_[i].pixels.size();
  if (slots_.size() > count) slots_.resize(count);
}

const std::vector<uint32_t>& CHistoryRaster::SlotPixels(size_t slot) const {
  // A shared empty list, so that an unknown slot still gives a reference that stays valid.
  static const std::vector<uint32_t> kNone;
  return slot < slots_.size() ? slots_[slot].pixels : kNone;
}

// The bounds are half-open and one pixel wider on each side: x from 10.4 to 20.7 gives 9 and 22,
// so columns 9 to 21. With no finite y the infinities clamp to an empty rectangle.
void CHistoryRaster::PointBounds(const double* xy, const SlotKey& key, int* x0, int* y0, int* x1, int* y1) const {
  double lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
  const WindowMapping& m = key.mapping;
  for (int32_t k = key.first, end = key.first + key.count; k < end; ++k) {
    const double x = m.xScale * xy[2 * k] + m.xOffset, y = m.yScale * xy[2 * k + 1] + m.yOffset;
    if (!std::isfinite(y)) continue;
    lx = std::min(lx, x);
    hx = std::max(hx, x);
    ly = std::min(ly, y);
    hy = std::max(hy, y);
  }
  // A pixel beside a point's own can be lit; the area clips.
  auto clamp = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit))); };
  *x0 = clamp(std::floor(lx) - 1.0, width_);
  *x1 = clamp(std::floor(hx) + 2.0, width_);
  *y0 = clamp(std::floor(ly) - 1.0, height_);
  *y1 = clamp(std::floor(hy) + 2.0, height_);
}

bool CHistoryRaster::UpdateSlot(size_t slot, const SlotKey& key, const double* xy) {
  if (!Allocated()) return false;
  try {
    if (slot >= slots_.size()) slots_.resize(slot + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Slot& s = slots_[slot];
  // Version 0 marks a slot that was never lit or whose last lighting failed, so a matching key
  // alone does not skip the work.
  if (s.version != 0 && s.key == key) return true;
  s.key = key;
  s.version = ++versions_;
  litPixels_ -= s.pixels.size();
  s.pixels.clear();
  int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
  bool ok = true;
  if (xy && key.count > 1) {
    const size_t w = static_cast<size_t>(width_);
    try {
      uint8_t* seen = seen_.data();
      LightLineStrip(xy, key.first, key.count, key.mapping, width_, height_, [&](int64_t x, int64_t y) {
        const size_t p = static_cast<size_t>(y) * w + static_cast<size_t>(x);
        if (seen[p]) return;
        s.pixels.push_back(static_cast<uint32_t>(p));
        seen[p] = 1;  // after the push, which may throw: every mark is undone below
      });
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    // The list names every marked pixel, so this undoes the marks without sweeping seen_, after a
    // failed push too.
    for (uint32_t p : s.pixels) seen_[p] = 0;
    if (ok && litPixels_ + s.pixels.size() > maxLitPixels_) ok = false;
    if (!ok) {
      // Lit again next time, whatever the key.
      FreeVector(s.pixels);
      s.version = 0;
    }
    litPixels_ += s.pixels.size();
    // The lit pixels lie inside the bounds of the points' pixels.
    if (!s.pixels.empty()) PointBounds(xy, key, &x0, &y0, &x1, &y1);
  }
  if (s.pixels.empty()) x0 = y0 = x1 = y1 = 0;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  return ok;
}

bool CHistoryRaster::Compose(const std::vector<Layer>& layers, uint32_t rgb) {
  if (!Allocated()) return false;
  rgb &= 0xFFFFFFu;
  std::vector<ComposedLayer> wanted;
  try {
    // With the room reserved, the pushes below cannot throw.
    wanted.reserve(layers.size());
  } catch (const std::bad_alloc&) {
    return false;  // the picture stays as it was
  }
  for (const Layer& l : layers)
    if (l.slot < slots_.size()) wanted.push_back(ComposedLayer{l.slot, slots_[l.slot].version, l.alpha});
  if (wanted == composed_ && rgb == composedRgb_) return true;

  // What each pixel lets through of what lies below, frame by frame ...
  int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
  for (const ComposedLayer& l : wanted) {
    const Slot& s = slots_[l.slot];
    if (s.pixels.empty()) continue;
    x0 = std::min(x0, s.x0);
    y0 = std::min(y0, s.y0);
    x1 = std::max(x1, s.x1);
    y1 = std::max(y1, s.y1);
    const float kept = 1.0f - std::clamp(l.alpha, 0.0f, 1.0f);
    // Two frames at alpha 0.5 leave 1 * 0.5 * 0.5 = 0.25, written below as alpha 0.75 * 255 + 0.5,
    // cut to 191.
    for (uint32_t p : s.pixels) transmitted_[p] *= kept;
  }
  if (x1 <= x0 || y1 <= y0) x0 = y0 = x1 = y1 = 0;
  // ... and the pen at the alpha that leaves, over the old picture's bounds
  // and the new (back to 1 for the next time; 0 where nothing is lit).
  int sx0 = width_, sy0 = height_, sx1 = 0, sy1 = 0;
  // The old bounds are included so that pixels lit last time and dark now are written 0. An empty
  // rectangle is passed over, as its zeros would stretch the union to the corner.
  for (const auto& [bx0, by0, bx1, by1] :
       {std::array<int, 4>{litX0_, litY0_, litX1_, litY1_}, std::array<int, 4>{x0, y0, x1, y1}}) {
    if (bx1 <= bx0 || by1 <= by0) continue;
    sx0 = std::min(sx0, bx0);
    sy0 = std::min(sy0, by0);
    sx1 = std::max(sx1, bx1);
    sy1 = std::max(sy1, by1);
  }
  const size_t w = static_cast<size_t>(width_);
  for (int y = sy0; y < sy1; ++y) {
    float* t = transmitted_.data() + static_cast<size_t>(y) * w;
    uint32_t* image = image_.data() + static_cast<size_t>(y) * w;
    for (int x = sx0; x < sx1; ++x) {
      if (t[x] == 1.0f) {
        image[x] = 0u;  // unlit, or lit by frames without alpha
        continue;
      }
      const uint32_t alpha = static_cast<uint32_t>((1.0f - t[x]) * 255.0f + 0.5f);
      image[x] = alpha ? rgb | alpha << 24 : 0u;
      t[x] = 1.0f;
    }
  }
  litX0_ = x0;
  litY0_ = y0;
  litX1_ = x1;
  litY1_ = y1;
  composed_.swap(wanted);
  composedRgb_ = rgb;
  rows_.Mark(sy0, sy1);
  return true;
}

void CHistoryRaster::LitBounds(int* x0, int* y0, int* x1, int* y1) const {
  *x0 = litX0_;
  *y0 = litY0_;
  *x1 = litX1_;
  *y1 = litY1_;
}

}  // namespace plotra
