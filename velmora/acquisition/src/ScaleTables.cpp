/*
 * Builds the scale tables for time per division, volts per division, frequency and angle. The
 * first two get a range limit after Build; the others have a single step and no limit set here.
 */
#include "acquisition/ScaleTables.h"

#include <cmath>

#include "acquisition/ScopeConstants.h"

namespace velmora {

CScaleTable MakeSecondsPerDivTable() {
  CScaleTable t;
  t.Build({1.0f, 2.5f, 5.0f}, {1, 10, 100}, {"пс", "нс", "мкс", "мс", "с"},
          {1e-12f, 1e-9f, 1e-6f, 1e-3f, 1.0f}, false);
  t.SetRange(kSecondsPerDivMin, kSecondsPerDivMax);
  return t;
}

void SetVoltsPerDivProbe(CScaleTable& table, int probe) {
  // Probe setting 1 raises both limits tenfold; EncodeInputRange divides by ten for the same
  // setting. Only the range changes, so an existing table can be switched without a rebuild.
  const double f = probe == 1 ? 10.0 : 1.0;
  table.SetRange(double(kVoltsPerDivMin) * f, double(kVoltsPerDivMax) * f);
}

CScaleTable MakeVoltsPerDivTable(int probe) {
  CScaleTable t;
  t.Build({1.0f, 2.0f, 5.0f}, {1, 10, 100}, {"мкВ", "мВ", "В", "кВ"}, {1e-6f, 1e-3f, 1.0f, 1000.0f},
          true);
  SetVoltsPerDivProbe(t, probe);
  return t;
}

CScaleTable MakeFrequencyTable() {
  CScaleTable t;
  t.Build({1.0f}, {1}, {"Гц", "кГц", "МГц"}, {1.0f, 1000.0f, 1e6f}, false);
  return t;
}

CScaleTable MakeDegreesTable() {
  CScaleTable t;
  t.Build({1.0f}, {1}, {"°"}, {1.0f}, false);
  return t;
}

} // namespace velmora
