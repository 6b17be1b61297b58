/*
 * Builds the starting table of measurement fields, giving each its text fields and a default
 * readout for every mode.
 */
#include "analysis/CHMeasureField.h"

#include <algorithm>

namespace velmora {

void AssignMeasureTextFields(MeasureFieldTable& table) {
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    // Each field owns three consecutive text fields: k = 2 gets 6, 7 and 8.
    table[k].labelField = 3 * k;
    table[k].typeField = 3 * k + 1;
    table[k].valueField = 3 * k + 2;
  }
}

MeasureFieldTable MakeMeasureFieldTable() {
  MeasureFieldTable table;
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    table[k].autoSource = table[k].vertSource = table[k].horzSource = 0;
    table[k].autoType = k;
    table[k].vertType = std::min(k, 7);
    table[k].horzType = std::min(k, 3);
  }
  AssignMeasureTextFields(table);
  return table;
}

}  // namespace velmora
