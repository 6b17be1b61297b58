/*
 * Stores the display colours as consecutive four-byte fields in array order, so entry 2 takes
 * bytes 8 to 11.
 */
#include "settings/CDispColor.h"

#include "ColourBytes.h"

namespace velmora {

void CDispColor::WriteBytes(uint8_t* out) const {
  for (size_t i = 0; i < kDisplayColourCount; ++i)
    colour_bytes::Put(out + 4 * i, colours[i]);
}

void CDispColor::ReadBytes(const uint8_t* in) {
  for (size_t i = 0; i < kDisplayColourCount; ++i)
    colours[i] = colour_bytes::Get(in + 4 * i);
}

} // namespace velmora
