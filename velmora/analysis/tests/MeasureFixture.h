// A measurement reader over display buffers the test writes itself: 1000
// points in the window, dt = 1 µs, 0.2 V/div on both channels (k = 2 V per
// screen height), 250 µs/div.
#ifndef VELMORA_ANALYSIS_TESTS_MEASUREFIXTURE_H
#define VELMORA_ANALYSIS_TESTS_MEASUREFIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "acquisition/OleText.h"
#include "acquisition/ScaleTables.h"
#include "analysis/CMeasureReader.h"
#include "analysis/MeasureMode.h"
#include "support/RecordingPlotra.h"

namespace velmora {

constexpr double kPi = 3.14159265358979323846;

// The reader is built over the fixture's own members, so a test changes the mode, field table,
// settings or buffers between readings and the next reading follows them.
class MeasureFixture : public ::testing::Test {
 protected:
  static constexpr int kPoints = 1000;

  MeasureFixture()
      : seconds_(MakeSecondsPerDivTable()),
        volts_{MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0), MakeVoltsPerDivTable(0)},
        fields_(MakeMeasureFieldTable()),
        reader_(fields_, mode_, calc_, settings_, geometry_, buffers_, seconds_, volts_, display_,
                colours_) {
    display_.put_NumFields(22);
    geometry_.windowStart = 0;
    geometry_.screenPoints = kPoints;
    geometry_.interpFrameLength = kPoints;
    geometry_.frameLength = kPoints;
    // A factor of 1 goes with equal raw and interpolated frame lengths, both kPoints.
    geometry_.interpFactor = 1;
    geometry_.windowSeconds = 1e-3f;
    // Sized here because Fill writes by index and never resizes.
    for (auto& d : buffers_.display) d.assign(kPoints, 0.0);
    buffers_.holdsSamples = true;  // as after a block
  }

  // Widened before dividing, so the float rounding of 1e-3f stays in the step; 100 points span
  // about 100 µs.
  double Dt() const { return static_cast<double>(geometry_.windowSeconds) / kPoints; }

  // f gets the point index and returns screen heights: 0.1 reads as 0.2 V at k = 2.
  void Fill(int ch, const std::function<double(int)>& f) {
    for (int i = 0; i < kPoints; ++i) buffers_.display[ch][i] = f(i);
  }

  std::string ValueText(int field) {
    return FromOleString(display_.GetTextFieldText(fields_[field].valueField));
  }

  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  CScaleTable seconds_;
  CMeasureReader::VoltsTables volts_;
  DisplayColours colours_;
  testing::RecordingPlotra display_;
  CMeasureCalc calc_;
  int32_t mode_ = MeasureAuto;
  MeasureFieldTable fields_;
  // Declared last, so the members passed to it are constructed before it and destroyed after it.
  CMeasureReader reader_;
};

}  // namespace velmora

#endif
