#pragma once
// The fading frame history of a trace as one picture of the plot area.
//
// Each frame slot keeps the pixels its line strip lights (LineRaster.h).
// The picture gives each pixel what drawing the frames oldest first in the
// pen colour, each at its alpha, blends into it: the pen colour at alpha
// 1 - (1 - a1)(1 - a2)... over the frames that light the pixel. A paint
// then draws one textured quad however many frames there are, and a new
// frame costs its own lighting and one pass over the history's lit pixels.
#include "LineRaster.h"
#include "RowChanges.h"

#include <cstdint>
#include <vector>

namespace plotra {

class CHistoryRaster {
public:
  // What a slot's pixels were lit from: the same key lights the same pixels.
  struct SlotKey {
    uint64_t layout = ~uint64_t{0};  // frame layout (x values, point count)
    uint64_t serial = 0;             // the store that filled the slot
    int32_t first = 0, count = 0;    // visible window
    WindowMapping mapping;           // relative to the area's lower left pixel
    bool operator==(const SlotKey& o) const {
      return layout == o.layout && serial == o.serial && first == o.first && count == o.count &&
             mapping == o.mapping;
    }
  };
  struct Layer {
    size_t slot;
    float alpha;
  };

  // The plot area is width x height pixels: everything is reallocated and
  // cleared. false (and the raster released) when memory runs out.
  bool SetArea(int width, int height);
  void Release();
  bool Allocated() const { return !image_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t AllocatedBytes() const;

  // The pixels all slots may list together (4 bytes each): a history of
  // many frames that each light much of the plot is drawn as lines.
  static constexpr size_t kMaxLitPixels = size_t{1} << 24;
  explicit CHistoryRaster(size_t maxLitPixels = kMaxLitPixels) : maxLitPixels_(maxLitPixels) {}

  // Lights the slot's pixels from its frame unless they were lit from the
  // same key. xy: interleaved x, y of the whole frame. false when memory
  // runs out or the slots would list more than maxLitPixels pixels (the
  // slot then lights nothing and is lit again on the next call).
  bool UpdateSlot(size_t slot, const SlotKey& key, const double* xy);
  // Slots from `count` on are dropped with their pixels.
  void KeepSlots(size_t count);
  // The picture from the layers, oldest first, in the pen colour (8-bit
  // RGBA, alpha ignored). Does nothing when neither the layers, their
  // slots' pixels nor the colour changed since the last call. false when
  // memory runs out: the picture is then the last one composed.
  bool Compose(const std::vector<Layer>& layers, uint32_t rgb);

  // 8-bit RGBA (red in the lowest byte), rows bottom-up; 0 where nothing
  // is lit.
  const std::vector<uint32_t>& Image() const { return image_; }
  const RowChanges& Rows() const { return rows_; }
  // The rectangle holding every lit pixel: [x0, x1) x [y0, y1), empty
  // when nothing is lit.
  void LitBounds(int* x0, int* y0, int* x1, int* y1) const;
  // The pixels (y * width + x) a slot lights, each once.
  const std::vector<uint32_t>& SlotPixels(size_t slot) const;

private:
  struct Slot {
    SlotKey key;
    uint64_t version = 0;
    std::vector<uint32_t> pixels;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds of the pixels
  };
  struct ComposedLayer {
    size_t slot;
    uint64_t version;
    float alpha;
    bool operator==(const ComposedLayer& o) const {
      return slot == o.slot && version == o.version && alpha == o.alpha;
    }
  };

  void PointBounds(const double* xy, const SlotKey& key, int* x0, int* y0, int* x1, int* y1) const;

  int width_ = 0, height_ = 0;
  std::vector<Slot> slots_;
  uint64_t versions_ = 0;
  size_t maxLitPixels_;
  size_t litPixels_ = 0;  // of all slots
  std::vector<uint32_t> image_;
  std::vector<float> transmitted_;  // 1 outside a composition
  std::vector<uint8_t> seen_;       // 0 outside the lighting of a slot
  std::vector<ComposedLayer> composed_;
  uint32_t composedRgb_ = 0;
  int litX0_ = 0, litY0_ = 0, litX1_ = 0, litY1_ = 0;
  RowChanges rows_;
};

}  // namespace plotra
