/*
 * Stores a button's three colours as twelve consecutive bytes, text, background, then pressed, and
 * reads them back from the same offsets.
 */
#include "settings/CButtonColor.h"

#include "ColourBytes.h"

namespace velmora {

void CButtonColor::WriteBytes(uint8_t* out) const {
  colour_bytes::Put(out, text);
  colour_bytes::Put(out + 4, background);
  colour_bytes::Put(out + 8, pressed);
}

void CButtonColor::ReadBytes(const uint8_t* in) {
  text = colour_bytes::Get(in);
  background = colour_bytes::Get(in + 4);
  pressed = colour_bytes::Get(in + 8);
}

} // namespace velmora
