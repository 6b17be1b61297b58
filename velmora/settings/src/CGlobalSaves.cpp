/*
 * Moves the whole settings record through an archive in one fixed order, with the same calls for
 * storing and loading. The base record comes first, then the measure fields, spectrum, colours and
 * recording strings, so moving a call changes the file layout. A separate function fills a record
 * with the defaults.
 */
#include "settings/CGlobalSaves.h"

namespace velmora {

void SerializeMeasureField(CArchive& ar, CSaveMeasureField& f) {
  ar.Int32(f.autoSource);
  ar.Int32(f.vertSource);
  ar.Int32(f.horzSource);
  ar.Int32(f.autoType);
  ar.Int32(f.vertType);
  ar.Int32(f.horzType);
}

void SerializeColours(CArchive& ar, COscColor& colours) {
  // When loading, the buffer starts as zeros and reaches the colours only if the archive is still
  // Ok, so a failed read leaves the old scheme in place.
  COscColor::Bytes bytes{};
  if (ar.IsStoring())
    bytes = colours.ToBytes();
  ar.Bytes(bytes.data(), bytes.size());
  if (ar.IsLoading() && ar.Ok())
    colours.ReadBytes(bytes.data(), bytes.size());
}

void SerializeRecordStrings(CArchive& ar, CWriteSignalSaves& strings) {
  ar.SetPlace("section F, the file name prefix");
  ar.String(strings.prefix);
  ar.SetPlace("section F, the last recording");
  ar.String(strings.lastFilePath);
  ar.SetPlace("section F, the recording folder");
  ar.String(strings.folder);
}

void CGlobalSaves::Serialize(CArchive& ar) {
  COscSaveData::Serialize(ar);
  ar.SetPlace("section B");
  ar.Int32(sizeMarker);
  ar.Int32(measureMode);
  ar.SetPlace("section C");
  for (CSaveMeasureField& f : fields)
    SerializeMeasureField(ar, f);
  SerializeSpectrum(ar, spectrum);
  ar.SetPlace("section E");
  SerializeColours(ar, colours);
  SerializeRecordStrings(ar, strings);
}

CGlobalSaves DefaultGlobalSaves(const std::string& resultFolder) {
  CGlobalSaves s;
  s.scope = ScopeSettings();
  s.runState = 0;
  s.measureMode = 1;
  const MeasureFieldTable table = MakeMeasureFieldTable();
  for (size_t k = 0; k < s.fields.size(); ++k)
    s.fields[k] = table[k];
  s.colours.SetDefaultColours();
  s.strings = DefaultWriteSignalSaves(resultFolder);
  return s;
}

} // namespace velmora
