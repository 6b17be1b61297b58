#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace wgl {

// Texts turned into the 16-bit codes handed to glCallLists(GL_UNSIGNED_SHORT).
// Codes outside 0..glyphCount-1 have no list and are dropped, so a call never
// reaches a list that belongs to something else.
class TextCodes {
 public:
  static std::vector<std::uint16_t> fromUtf16(std::u16string_view text, std::uint32_t glyphCount);
  // Malformed UTF-8 sequences are dropped as well.
  static std::vector<std::uint16_t> fromUtf8(std::string_view text, std::uint32_t glyphCount);
};

} // namespace wgl
