// The root record of the settings file: section A (the base), the size marker
// and the measurement mode (B), the five measurement fields (C), the spectrum
// settings (D), the colour scheme (E) and the recording strings (F).
#ifndef SETTINGS_CGLOBALSAVES_H
#define SETTINGS_CGLOBALSAVES_H

#include <array>

#include "analysis/CHMeasureField.h"
#include "analysis/CSaveMeasureField.h"
#include "analysis/FrequencyWindowSaves.h"
#include "settings/COscColor.h"
#include "settings/COscSaveData.h"
#include "settings/CWriteSignalSaves.h"
#include "settings/GraphStateExcerpt.h"

namespace velmora {

class CGlobalSaves : public COscSaveData {
 public:
  void Serialize(CArchive& ar) override;

  int32_t sizeMarker = kSettingsSizeMarker;
  int32_t measureMode = 1;
  std::array<CSaveMeasureField, kMeasureFieldCount> fields;
  CSpectrSaves spectrum;
  COscColor colours;
  CWriteSignalSaves strings;
};

// Six int32 in stored order.
void SerializeMeasureField(CArchive& ar, CSaveMeasureField& field);
void SerializeColours(CArchive& ar, COscColor& colours);
void SerializeRecordStrings(CArchive& ar, CWriteSignalSaves& strings);

// Every default: the settings block's, measurement mode 1 with the fields'
// start choices, the spectrum's, the built-in colours and the first-run
// recording strings for resultFolder.
CGlobalSaves DefaultGlobalSaves(const std::string& resultFolder);

} // namespace velmora

#endif
