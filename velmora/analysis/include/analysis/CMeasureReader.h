// The five measurement fields on the display: what each shows in the current
// measurement mode, written into its value text field on every tick with data.
// Nothing is cached; every call measures the current display buffers over the
// visible window.
#ifndef ANALYSIS_CMEASUREREADER_H
#define ANALYSIS_CMEASUREREADER_H

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <plotra/DPlotra.h>

#include "acquisition/CScaleTable.h"
#include "acquisition/DisplayColours.h"
#include "acquisition/IMeasureCaptions.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "analysis/CCursorReader.h"
#include "analysis/CHMeasureField.h"
#include "analysis/CMeasureCalc.h"
#include "analysis/CMeasureStatistics.h"

namespace velmora {

struct MeasureReading {
  std::string text;
  float value = 0.0f;  // base units (Hz, s, V, degrees); 0 without a reading
  // Set for a numeric automatic reading, with its value in full precision.
  bool numeric = false;
  double precise = 0.0;
};

class CMeasureReader final : public IMeasureCaptions {
 public:
  using VoltsTables = std::array<CScaleTable, kChannelCount>;  // element 0 unused

  // mode is the program-wide measurement mode (held by the measurement dialog).
  CMeasureReader(MeasureFieldTable& fields, const int32_t& mode, CMeasureCalc& calc,
                 const ScopeSettings& settings, const SweepGeometry& geometry,
                 const SampleBuffers& buffers, const CScaleTable& secondsPerDiv,
                 const VoltsTables& volts, plotra::_DPlotra& display,
                 const IDisplayColours& colours);
  CMeasureReader(const CMeasureReader&) = delete;
  CMeasureReader& operator=(const CMeasureReader&) = delete;

  // Field i (0..4) in the current mode: Off " ", Auto the automatic reading,
  // the cursor modes their readouts (text only, value 0).
  MeasureReading ReadMeasureField(int i);
  // The readouts of field i with the time cursors and with the level cursors.
  std::string ReadCursorField(int i) const;
  std::string ReadLevelField(int i) const;
  // The tick's call: reads field i, writes its text into the value text field,
  // adds a numeric automatic reading to the field's statistics and returns
  // the value.
  float MeasureField(int i);
  // Every field's value text afresh (the statistics are the tick's alone, so
  // a refresh does not count the same buffers twice).
  void RefreshMeasureFields() override;
  // Source and type names of every field for the current mode, in the source
  // channel's colour.
  void LabelMeasureFields() override;

  // The automatic reading of a type on a source code, as ReadMeasureField does.
  MeasureReading ReadAuto(int source, int type);

  // Running statistics of the automatic readings, per field.
  CMeasureStatistics& Statistics() { return statistics_; }
  const CMeasureStatistics& Statistics() const { return statistics_; }
  // A value of an automatic type on a source code in that type's unit, as
  // its reading shows it; a spread (a standard deviation) of a frequency or a
  // phase may be 0 and then shows as zero rather than "?". " " without a
  // source, "" for "Нет".
  std::string FormatAutoValue(int source, int type, double value, bool spread = false) const;

 private:
  // What a measurement of a channel reads: the display buffer over the
  // visible window, or in roll mode the visible stretch of the ring unwrapped.
  struct Window {
    ConstSamples buffer;
    int start = 0;
    int count = 0;
  };
  Window WindowOf(int channel);
  MeasureReading WriteField(int i);
  std::optional<double> Measure(int channel, int type);
  std::string Format(int channel, int type, double value) const;
  double VoltsPerDiv(int channel) const;

  MeasureFieldTable& fields_;
  const int32_t& mode_;
  CMeasureCalc& calc_;
  const ScopeSettings& settings_;
  const SweepGeometry& geometry_;
  const SampleBuffers& buffers_;
  const CScaleTable& seconds_;
  const VoltsTables& volts_;
  plotra::_DPlotra& display_;
  const IDisplayColours& colours_;
  CScaleTable frequency_;
  CScaleTable degrees_;
  std::array<std::vector<double>, kChannelCount> rollStretch_;
  CCursorReader cursors_;
  CMeasureStatistics statistics_;
};

}  // namespace velmora

#endif
