/*
 * Stores a single colour as four little-endian bytes and reads it back.
 */
#include "settings/CWndColor.h"

#include "ColourBytes.h"

namespace velmora {

void CWndColor::WriteBytes(uint8_t* out) const { colour_bytes::Put(out, colour); }

void CWndColor::ReadBytes(const uint8_t* in) { colour = colour_bytes::Get(in); }

} // namespace velmora
