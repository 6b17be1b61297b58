#pragma once
// Types shared by the display control and its hosts.
//
// OLE_COLOR: 32 bits, red in bits 0-7, green 8-15, blue 16-23; the high byte
// is ignored by the control.
// OleString: std::wstring, one element per character (UTF-32 on this
// platform), so Russian texts and the glyph codes of the display font need no
// decoding. Strings cross as const references and are copied by the callee.
#include <cstdint>
#include <string>

namespace plotra {

using OLE_COLOR = uint32_t;
using OleString = std::wstring;

// Builds an OLE_COLOR from its three bytes.
constexpr OLE_COLOR MakeOleColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<OLE_COLOR>(red) | (static_cast<OLE_COLOR>(green) << 8) |
         (static_cast<OLE_COLOR>(blue) << 16);
}

}  // namespace plotra
