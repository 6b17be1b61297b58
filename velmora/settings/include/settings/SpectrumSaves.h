// Section D of the settings file, the spectrum settings: the shown flags, the
// window index and, per channel index, the graph's 54032-byte state block, of
// which the file holds a 1444-byte excerpt. Loading writes an excerpt back
// into the block's positions and leaves the rest of the block as it was.
#ifndef SETTINGS_SPECTRUMSAVES_H
#define SETTINGS_SPECTRUMSAVES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/CArchive.h"

namespace velmora {

constexpr size_t kGraphStateSize = 54032;
constexpr size_t kGraphExcerptSize = 1444;
constexpr size_t kSpectrumSectionSize = 16 + 3 * kGraphExcerptSize;

using GraphStateBlock = std::vector<uint8_t>; // kGraphStateSize bytes

// The excerpt of a block in file order, and back.
std::array<uint8_t, kGraphExcerptSize> ExtractGraphExcerpt(const GraphStateBlock& block);
void WriteBackGraphExcerpt(const std::array<uint8_t, kGraphExcerptSize>& excerpt,
                           GraphStateBlock& block);

struct SpectrumSaves {
  std::array<int32_t, 3> shown = {0, 1, 0}; // channel index 0, 1, 2
  int32_t windowIndex = 0;
  std::array<GraphStateBlock, 3> blocks = {GraphStateBlock(kGraphStateSize),
                                           GraphStateBlock(kGraphStateSize),
                                           GraphStateBlock(kGraphStateSize)};

  void Serialize(CArchive& ar);
  bool operator==(const SpectrumSaves& o) const {
    return shown == o.shown && windowIndex == o.windowIndex && blocks == o.blocks;
  }
};

} // namespace velmora

#endif
