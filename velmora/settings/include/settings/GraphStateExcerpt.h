// Section D of the settings file, the spectrum settings: the shown flags, the
// window index and, per channel index, a 1444-byte excerpt of the graph's
// 54032-byte state block. Loading writes each excerpt back into the block's
// positions and leaves the rest of the block as it was.
#ifndef SETTINGS_GRAPHSTATEEXCERPT_H
#define SETTINGS_GRAPHSTATEEXCERPT_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/FrequencyWindowSaves.h"
#include "settings/CArchive.h"

namespace velmora {

using GraphStateBlock = ui::CGridgl::StateBlock;
constexpr size_t kGraphStateSize = ui::CGridgl::kStateBlockSize;
constexpr size_t kGraphExcerptSize = 1444;
constexpr size_t kSpectrumSectionSize = 16 + 3 * kGraphExcerptSize;
using GraphStateExcerpt = std::array<uint8_t, kGraphExcerptSize>;

// The excerpt of a block in file order, and back.
GraphStateExcerpt ExtractGraphExcerpt(const GraphStateBlock& block);
void WriteBackGraphExcerpt(const GraphStateExcerpt& excerpt, GraphStateBlock& block);

// Section D; loading writes the excerpts into the blocks saves already holds.
void SerializeSpectrum(CArchive& ar, CSpectrSaves& saves);

} // namespace velmora

#endif
