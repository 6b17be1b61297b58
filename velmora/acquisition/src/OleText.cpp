/*
 * Converts between UTF-8 and wide strings, treating one wide element as one code point in both
 * directions. Malformed UTF-8 and values that are not valid code points become U+FFFD, so bad
 * input never stops a conversion.
 */
#include "acquisition/OleText.h"

namespace velmora {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

plotra::OleString ToOleString(const std::string& utf8) {
  plotra::OleString out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length; anything lower is an overlong form.
    // C0 80 decodes to 0, below 0x80, and is replaced.
    char32_t least = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, least = 0x10000;
    } else {
      // A stray continuation byte, or a byte from 0xF8 up, cannot start a sequence and costs one
      // replacement.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // j ends as the number of bytes used, lead byte included. E2 82 41 stops at j = 2: one
    // replacement, then 41 is read afresh as "A".
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra); ++j) {
      if (i + j >= n || !IsContinuation(static_cast<unsigned char>(utf8[i + j]))) break;
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
    }
    if (j <= static_cast<size_t>(extra) || cp < least || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      i += j;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += j;
  }
  return out;
}

std::string FromOleString(const plotra::OleString& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    char32_t cp = static_cast<char32_t>(w);
    // The unsigned cast turns a negative wchar_t into a huge value, which this test catches too.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace velmora
