// The four scale tables of the oscilloscope.
#ifndef ACQUISITION_SCALETABLES_H
#define ACQUISITION_SCALETABLES_H

#include "acquisition/CScaleTable.h"

namespace velmora {

// 1, 2.5, 5 steps from 10 нс to 50 с, ascending (30 entries).
CScaleTable MakeSecondsPerDivTable();
// 1, 2, 5 steps from 5 В down to 2 мВ for a 1x probe (probe 0), ten times that
// for 10x (probe 1), descending.
CScaleTable MakeVoltsPerDivTable(int probe);
// Re-ranges a volts table for a probe change: 0.002·10^p to 5·10^p.
void SetVoltsPerDivProbe(CScaleTable& table, int probe);
// Гц, кГц, МГц, whole range, ascending.
CScaleTable MakeFrequencyTable();
// One unit "°", whole range.
CScaleTable MakeDegreesTable();

} // namespace velmora

#endif
