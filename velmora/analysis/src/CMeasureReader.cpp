/*
 * Turns the selection of each measurement field into text and puts that text into the display
 * control. The mode decides the path: automatic measurement picks a stretch of channel samples,
 * computes a number from it and then formats it, while the two cursor modes get finished text from
 * the cursor object. MeasureField also feeds the statistics; RefreshMeasureFields only rewrites
 * texts. Labels and colours are written separately and follow the same mode.
 */
#include "analysis/CMeasureReader.h"

#include <algorithm>

#include "acquisition/OleText.h"
#include "acquisition/ScaleTables.h"
#include "analysis/CursorReadoutTexts.h"
#include "analysis/MeasureFormat.h"
#include "analysis/MeasureFunctions.h"
#include "analysis/MeasureMode.h"
#include "analysis/MeasureType.h"

namespace velmora {

namespace {

// A channel that reports this colour leaves the text colours of its field as they are, see
// LabelMeasureFields.
constexpr plotra::OLE_COLOR kNoColour = 0xFFFFFFFFu;

// An index outside the table gives a single space instead of a read past the array.
template <size_t N>
std::string NameAt(const std::array<const char*, N>& names, int i) {
  return i >= 0 && i < static_cast<int>(N) ? names[static_cast<size_t>(i)] : " ";
}

}  // namespace

CMeasureReader::CMeasureReader(MeasureFieldTable& fields, const int32_t& mode, CMeasureCalc& calc,
                               const ScopeSettings& settings, const SweepGeometry& geometry,
                               const SampleBuffers& buffers, const CScaleTable& secondsPerDiv,
                               const VoltsTables& volts, plotra::_DPlotra& display,
                               const IDisplayColours& colours)
    : fields_(fields),
      mode_(mode),
      calc_(calc),
      settings_(settings),
      geometry_(geometry),
      buffers_(buffers),
      seconds_(secondsPerDiv),
      volts_(volts),
      display_(display),
      colours_(colours),
      frequency_(MakeFrequencyTable()),
      degrees_(MakeDegreesTable()),
      cursors_(settings, geometry, buffers, secondsPerDiv, volts, display) {}

// Looked up at each call, so a changed volts setting takes effect with the next reading.
double CMeasureReader::VoltsPerDiv(int channel) const {
  return volts_[channel].ValueAtIndex(settings_.voltsPerDivIndex[channel]);
}

// Only the automatic branch can deliver a measured number. The cursor modes return text with a
// value of 0, so callers must look at the numeric flag before using the value.
MeasureReading CMeasureReader::ReadMeasureField(int i) {
  if (i < 0 || i >= kMeasureFieldCount) return {kNoSourceReading, 0.0f};
  switch (mode_) {
    case MeasureAuto: return ReadAuto(fields_[i].autoSource, fields_[i].autoType);
    case MeasureVertCursors: return {ReadCursorField(i), 0.0f};
    case MeasureHorzCursors: return {ReadLevelField(i), 0.0f};
    default: return {kNoSourceReading, 0.0f};
  }
}

// A field holds a separate source and type for each mode. This method reads the vertical pair,
// ReadLevelField the horizontal one and ReadMeasureField the automatic one.
std::string CMeasureReader::ReadCursorField(int i) const {
  if (i < 0 || i >= kMeasureFieldCount) return kNoSourceReading;
  return cursors_.ReadCursorField(fields_[i].vertSource, fields_[i].vertType);
}

std::string CMeasureReader::ReadLevelField(int i) const {
  if (i < 0 || i >= kMeasureFieldCount) return kNoSourceReading;
  return cursors_.ReadLevelField(fields_[i].horzSource, fields_[i].horzType);
}

// Three failures give three texts: a source that is no channel, a type outside the measurement
// range (empty text) and a signal that yields no result. On success the float is the rounded
// value, while the double goes along unrounded for the statistics.
MeasureReading CMeasureReader::ReadAuto(int source, int type) {
  const int channel = SourceChannel(source);
  if (channel < 0) return {kNoSourceReading, 0.0f};
  if (type < 0 || type >= MeasureNone) return {std::string(), 0.0f};
  const std::optional<double> v = Measure(channel, type);
  if (!v) return {kUnknownReading, 0.0f};
  return {Format(channel, type, *v), static_cast<float>(*v), true, *v};
}

// Outside roll mode the window lies in the display buffer itself. In roll mode the samples are
// copied into a scratch vector of the channel's own, so fetching the second channel for a phase
// does not overwrite the first.
CMeasureReader::Window CMeasureReader::WindowOf(int channel) {
  const std::vector<double>& display = buffers_.display[channel];
  if (!buffers_.rolling) return {ConstSamples(display), geometry_.windowStart, geometry_.screenPoints};
  // The screen shows the newest points of the ring, ending at its write
  // position: measure that stretch, in time order, and only as much of it as
  // holds samples since the last clear.
  const int length = static_cast<int>(display.size());
  // An empty buffer has length 0, so count becomes 0 and the modulo below, which would divide by
  // zero, is skipped.
  const int count = std::clamp(std::min(geometry_.screenPoints, buffers_.rollFilled), 0, length);
  std::vector<double>& stretch = rollStretch_[channel];
  stretch.resize(static_cast<size_t>(count));
  if (count > 0) {
    // Adding length before the second modulo keeps the start non-negative when the stretch wraps.
    // With length 1000, rollEnd 100 and count 300 the difference is -200, the start 800, and the
    // copy runs from 800 to 999 and then from 0 to 99.
    int at = ((buffers_.rollEnd - count) % length + length) % length;
    for (int i = 0; i < count; ++i) {
      stretch[static_cast<size_t>(i)] = display[static_cast<size_t>(at)];
      if (++at == length) at = 0;
    }
  }
  return {ConstSamples(stretch), 0, count};
}

// Gives the result in base units, or nothing if the signal does not allow the measurement. Time
// types work with dt, level types with k. The types that go through calc_ use its state, which is
// why this method is not const.
std::optional<double> CMeasureReader::Measure(int channel, int type) {
  // Cleared buffers are no signal: a restart in normal mode without a
  // trigger must not read as a 0 V input.
  if (!buffers_.holdsSamples) return std::nullopt;
  const Window window = WindowOf(channel);
  const ConstSamples buffer = window.buffer;
  const int start = window.start;
  const int count = window.count;
  // The time between adjacent display points: the raw sample period over the
  // interpolation factor. (The window over interpFrameLength is that only for
  // long frames; at the fastest time bases, 11 raw points, it is 10 % short.)
  const double rawPoints = static_cast<double>(geometry_.frameLength) * geometry_.interpFactor;
  // 1000 raw points with a factor of 10 over 0.01 s give 1 µs. Without a frame dt is 0, which the
  // time functions reject.
  const double dt = rawPoints > 0 ? static_cast<double>(geometry_.windowSeconds) / rawPoints : 0.0;
  // One division is 0.1 in sample units, so k turns samples into volts: at 0.5 V per division k is
  // 5, and a step of 0.1 reads 0.5 V.
  const double k = VoltsPerDiv(channel) * 10.0;
  switch (type) {
    case MeasureFrequency: return MeasureFrequencyOf(buffer, dt, start, count);
    case MeasurePeriod: return MeasurePeriodOf(buffer, dt, start, count);
    case MeasureMean: return MeasureMeanOf(buffer, k, start, count);
    case MeasurePeakToPeak: return MeasurePeakToPeakOf(buffer, k, start, count);
    case MeasureRms: return MeasureRmsOf(buffer, k, start, count);
    case MeasureMinimum: return MeasureMinimumOf(buffer, k, start, count);
    case MeasureMaximum: return MeasureMaximumOf(buffer, k, start, count);
    case MeasureRiseTime: return calc_.RiseTime(buffer, dt, start, count);
    case MeasureFallTime: return calc_.FallTime(buffer, dt, start, count);
    case MeasurePositiveWidth: return MeasurePositiveWidthOf(buffer, dt, start, count);
    case MeasureNegativeWidth: return MeasureNegativeWidthOf(buffer, dt, start, count);
    case MeasurePositiveOvershoot: return calc_.PositiveOvershoot(buffer, k, start, count);
    case MeasureNegativeOvershoot: return calc_.NegativeOvershoot(buffer, k, start, count);
    case MeasureTop: return calc_.Top(buffer, k, start, count);
    case MeasureBase: return calc_.Base(buffer, k, start, count);
    case MeasurePhaseType: {
      // The selected channel goes in first and the opposite one second, both over the same start
      // and count, so the order depends on the source chosen.
      const int other = channel == kChannel1 ? kChannel2 : kChannel1;
      return calc_.MeasurePhase(buffer, WindowOf(other).buffer, start, count);
    }
    default: return std::nullopt;
  }
}

// Whatever is not frequency, phase or a time falls through to volts, so a new type with another
// unit needs its own line here.
std::string CMeasureReader::Format(int channel, int type, double value) const {
  if (type == MeasureFrequency) return FormatFrequency(frequency_, value);
  if (type == MeasurePhaseType) return FormatPhase(degrees_, value);
  if (IsTimeMeasure(type))
    return FormatTime(seconds_, value, seconds_.ValueAtIndex(settings_.secondsPerDivIndex));
  return FormatVoltage(volts_[channel], value, VoltsPerDiv(channel));
}

// A spread of 0 is a real result, since equal readings have one, but FormatFrequency and
// FormatPhase show 0 as unknown. Spreads of these two types therefore go straight to the scale
// tables.
std::string CMeasureReader::FormatAutoValue(int source, int type, double value,
                                            bool spread) const {
  const int channel = SourceChannel(source);
  if (channel < 0) return kNoSourceReading;
  if (type < 0 || type >= MeasureNone) return std::string();
  if (spread && type == MeasureFrequency) return frequency_.FormatScaled(value);
  if (spread && type == MeasurePhaseType) return degrees_.FormatScaled(value);
  return Format(channel, type, value);
}

// An index out of range still returns a reading but touches no control.
MeasureReading CMeasureReader::WriteField(int i) {
  MeasureReading r = ReadMeasureField(i);
  if (i >= 0 && i < kMeasureFieldCount)
    display_.SetTextFieldText(fields_[i].valueField, ToOleString(r.text));
  return r;
}

float CMeasureReader::MeasureField(int i) {
  const MeasureReading r = WriteField(i);
  if (mode_ == MeasureAuto && i >= 0 && i < kMeasureFieldCount) {
    const CHMeasureField& f = fields_[static_cast<size_t>(i)];
    // The time base is part of the key, so a new seconds setting restarts the statistics just as a
    // new source or type does.
    const MeasureStatisticsKey key{f.autoSource, f.autoType, settings_.secondsPerDivIndex};
    // A reading without a number still passes its key on, so that values of an earlier selection
    // are dropped at once and not only with the next good reading.
    if (r.numeric)
      statistics_.Add(i, key, r.precise);
    else
      statistics_.Follow(i, key);
  }
  return r.value;
}

// Leaves the statistics alone, so redrawing the texts does not count the same record twice.
void CMeasureReader::RefreshMeasureFields() {
  for (int i = 0; i < kMeasureFieldCount; ++i) WriteField(i);
}

void CMeasureReader::LabelMeasureFields() {
  for (const CHMeasureField& f : fields_) {
    // These values stand for a mode outside the three below and blank the label and type texts.
    int source = -1;
    std::string type = " ";
    switch (mode_) {
      case MeasureAuto:
        source = f.autoSource;
        type = NameAt(kMeasureTypeTexts, f.autoType);
        break;
      case MeasureVertCursors:
        source = f.vertSource;
        type = NameAt(kCursorReadoutTexts, f.vertType);
        break;
      case MeasureHorzCursors:
        source = f.horzSource;
        type = NameAt(kLevelReadoutTexts, f.horzType);
        break;
      default:
        break;
    }
    // This range covers the three cases above only as long as the vertical cursor mode lies
    // between the other two in value.
    const bool labelled = mode_ >= MeasureAuto && mode_ <= MeasureHorzCursors;
    display_.SetTextFieldText(f.labelField,
                              ToOleString(labelled ? NameAt(kMeasureSourceTexts, source) : " "));
    display_.SetTextFieldText(f.typeField, ToOleString(type));
    const int channel = SourceChannel(source);
    // Without a channel or a colour the three text fields keep the colour they had.
    if (!labelled || channel < 0) continue;
    const plotra::OLE_COLOR c = colours_.ChannelColour(channel);
    if (c == kNoColour) continue;
    display_.SetTextFieldTxtColor(f.labelField, c);
    display_.SetTextFieldTxtColor(f.typeField, c);
    display_.SetTextFieldTxtColor(f.valueField, c);
  }
}

}  // namespace velmora
