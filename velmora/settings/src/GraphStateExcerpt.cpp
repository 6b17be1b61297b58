/*
 * Copies selected pieces of a large graph state block to and from the compact excerpt kept in the
 * settings file. Walk visits the pieces in file order for both directions, so extracting and
 * writing back use the same layout. Block bytes outside the pieces keep their values on loading.
 */
#include "settings/GraphStateExcerpt.h"

#include <cstring>

namespace velmora {

namespace {

static_assert(kGraphStateSize == 54032, "the graph state block of the file format");

// The excerpt's pieces in file order: (block offset, bytes), with the five
// interleaved 200-byte arrays handled apart.
struct Piece {
  size_t offset;
  size_t size;
};
constexpr Piece kBefore[] = {{0x0000, 22 * 4}, {0x0418, 4}, {0x0058, 4},     {0x041C, 4},
                             {0x07DC, 4},      {0x0BB4, 4}, {0x0B9C, 6 * 4}, {0x0F78, 10 * 8}};
constexpr size_t kInterleaved[] = {0x0FC8, 0xCC10, 0xCCD8, 0xCDA0, 0xCE68};
constexpr size_t kInterleavedLength = 200;
constexpr Piece kAfter[] = {{0x1090, 200}, {0xCF30, 4}, {0xD2F0, 7 * 4}};

// The first pieces take 212 bytes, the interleaved arrays 1000 and the last pieces 232, so the
// excerpt must hold 1444 bytes.
template <typename Copy> void Walk(Copy copy) {
  size_t at = 0;
  for (const Piece& p : kBefore) {
    copy(at, p.offset, p.size);
    at += p.size;
  }
  // Byte j of all five arrays precedes byte j + 1 of any: block byte 0x0FC8 goes to excerpt byte
  // 212 and 0x0FC9 to 217.
  for (size_t j = 0; j < kInterleavedLength; ++j)
    for (size_t base : kInterleaved) {
      copy(at, base + j, 1);
      ++at;
    }
  for (const Piece& p : kAfter) {
    copy(at, p.offset, p.size);
    at += p.size;
  }
}

} // namespace

GraphStateExcerpt ExtractGraphExcerpt(const GraphStateBlock& block) {
  GraphStateExcerpt out{};
  Walk([&](size_t at, size_t offset, size_t size) {
    std::memcpy(out.data() + at, block.data() + offset, size);
  });
  return out;
}

void WriteBackGraphExcerpt(const GraphStateExcerpt& excerpt, GraphStateBlock& block) {
  Walk([&](size_t at, size_t offset, size_t size) {
    std::memcpy(block.data() + offset, excerpt.data() + at, size);
  });
}

void SerializeSpectrum(CArchive& ar, CSpectrSaves& saves) {
  ar.SetPlace("section D");
  for (int32_t& s : saves.shown)
    ar.Int32(s);
  ar.Int32(saves.windowIndex);
  for (GraphStateBlock& block : saves.graphStates) {
    GraphStateExcerpt excerpt{};
    if (ar.IsStoring())
      excerpt = ExtractGraphExcerpt(block);
    ar.Bytes(excerpt.data(), excerpt.size());
    // After a failed read the block stays as it was.
    if (ar.IsLoading() && ar.Ok())
      WriteBackGraphExcerpt(excerpt, block);
  }
}

} // namespace velmora
