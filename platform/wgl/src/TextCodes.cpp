#include "wgl/TextCodes.h"

namespace wgl {

std::vector<std::uint16_t> TextCodes::fromUtf16(std::u16string_view text,
                                                std::uint32_t glyphCount) {
  std::vector<std::uint16_t> codes;
  codes.reserve(text.size());
  for (char16_t unit : text) {
    // Surrogate halves are >= 0xD800 and never below a glyph count of ours.
    if (unit < glyphCount)
      codes.push_back(unit);
  }
  return codes;
}

std::vector<std::uint16_t> TextCodes::fromUtf8(std::string_view text, std::uint32_t glyphCount) {
  std::vector<std::uint16_t> codes;
  codes.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      ++i; // stray continuation byte or invalid lead
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    if (!ok) {
      ++i; // resynchronise on the next byte
      continue;
    }
    i = j;
    // Overlong forms, surrogates and values beyond Unicode are malformed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      continue;
    if (cp < glyphCount && cp <= 0xFFFF)
      codes.push_back(static_cast<std::uint16_t>(cp));
  }
  return codes;
}

} // namespace wgl
