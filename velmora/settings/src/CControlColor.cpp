/*
 * Stores a text and a background colour as eight consecutive bytes and reads them back in that
 * order.
 */
#include "settings/CControlColor.h"

#include "ColourBytes.h"

namespace velmora {

void CControlColor::WriteBytes(uint8_t* out) const {
  colour_bytes::Put(out, text);
  colour_bytes::Put(out + 4, background);
}

void CControlColor::ReadBytes(const uint8_t* in) {
  text = colour_bytes::Get(in);
  background = colour_bytes::Get(in + 4);
}

} // namespace velmora
