// A value with the best unit of a scale table, like CScaleTable::FormatScaled,
// except that a value that prints as zero takes the unit that suits the
// resolution (the current scale step), so "0.00 мкс" at 1 ms/div rather than
// "0.00 пс".
#ifndef ACQUISITION_FORMATSCALEDRES_H
#define ACQUISITION_FORMATSCALEDRES_H

#include <string>

#include "acquisition/CScaleTable.h"

namespace velmora {

std::string FormatScaledRes(const CScaleTable& table, double x, double resolution);

}  // namespace velmora

#endif
