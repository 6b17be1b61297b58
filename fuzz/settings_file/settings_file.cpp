// "Velmora.cfg" as it comes from the disk: any bytes. A file is read whole or
// refused without reading past its end; what is read stores back into bytes
// that read the same again; what the check accepts lies in the panel's ranges.
#include <cstdint>
#include <memory>
#include <string>

#include "settings/CheckSaves.h"
#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The record holds three graph blocks of 54 KB: on the heap, not the stack.
  auto saves = std::make_unique<velmora::CGlobalSaves>();
  velmora::CArchive ar = velmora::CArchive::LoadingFrom(bytes);
  saves->Serialize(ar);
  if (ar.Position() > size)
    __builtin_trap();
  if (!ar.Ok())
    return 0;
  const std::string stored = velmora::StoreSettings(*saves);
  auto again = std::make_unique<velmora::CGlobalSaves>();
  if (!velmora::LoadSettingsBytes(stored, *again, nullptr) || velmora::StoreSettings(*again) != stored)
    __builtin_trap();

  const velmora::SettingsLimits limits = velmora::PanelSettingsLimits();
  if (!velmora::CheckSaves(*saves, limits).accepted)
    return 0;
  const velmora::ScopeSettings& s = saves->scope;
  for (size_t ch = 0; ch < 3; ++ch)
    if (!(s.position[ch] >= limits.position[ch].min && s.position[ch] <= limits.position[ch].max))
      __builtin_trap();
  for (float cursor : {s.cursorX1, s.cursorX2, s.cursorY1, s.cursorY2})
    if (!(cursor >= limits.cursor.min && cursor <= limits.cursor.max))
      __builtin_trap();
  if (static_cast<uint16_t>(s.averagesIndex) >= limits.averagesCount || s.coupling[1] < 0 ||
      s.coupling[1] >= limits.couplingCount[1] || s.probe[2] < 0 || s.probe[2] >= limits.probeCount[2] ||
      saves->measureMode < 0 || saves->measureMode > 3 || saves->spectrum.windowIndex < 0 ||
      saves->spectrum.windowIndex > 5)
    __builtin_trap();
  for (const velmora::CSaveMeasureField& f : saves->fields)
    if (f.autoType < 0 || f.autoType > 16 || f.vertType < 0 || f.vertType > 7 || f.horzType < 0 ||
        f.horzType > 3 || f.autoSource < 0 || f.autoSource > 1)
      __builtin_trap();
  return 0;
}
