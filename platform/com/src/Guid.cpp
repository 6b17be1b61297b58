/*
 * Converts identifiers to their 38-character braced text and back; writing gives upper case, while
 * parsing takes either case and leaves the target untouched on failure.
 */
#include <com/Registry.h>

#include <cstdio>

namespace com {

std::wstring GuidToString(const Guid& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.data1), static_cast<unsigned>(g.data2),
                static_cast<unsigned>(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3],
                g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  // Copies 38 characters, leaving out the terminating null.
  return std::wstring(buf, buf + 38);
}

namespace {
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}
}  // namespace

bool GuidFromString(const std::wstring& text, Guid* guid) {
  static const char kPattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  // The length check comes first so that every index below stays inside the text.
  if (text.size() != 38) return false;
  uint8_t bytes[16];
  int nibble = 0;
  for (size_t i = 0; i < 38; ++i) {
    if (kPattern[i] != 'X') {
      if (text[i] != static_cast<wchar_t>(kPattern[i])) return false;
      continue;
    }
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    // The high digit comes first and clears the byte: "C1" gives 0xC0, then 0xC1.
    if (nibble % 2 == 0) bytes[nibble / 2] = static_cast<uint8_t>(d << 4);
    else bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | d);
    ++nibble;
  }
  Guid g;
  // Bytes are in text order, so C1 F0 A7 B2 becomes 0xC1F0A7B2 whatever the machine's byte order.
  g.data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  g.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  *guid = g;
  return true;
}

}  // namespace com
