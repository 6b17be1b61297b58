// A measurement field on the display: the persisted choice plus the three text
// fields it owns (3k label, 3k+1 type name, 3k+2 reading). The program keeps
// exactly five.
#ifndef ANALYSIS_CHMEASUREFIELD_H
#define ANALYSIS_CHMEASUREFIELD_H

#include <array>

#include "analysis/CSaveMeasureField.h"

namespace velmora {

class CHMeasureField : public CSaveMeasureField {
 public:
  // Runtime only, never saved.
  int32_t labelField = -1;
  int32_t typeField = -1;
  int32_t valueField = -1;
};

constexpr int kMeasureFieldCount = 5;
using MeasureFieldTable = std::array<CHMeasureField, kMeasureFieldCount>;

// The table with its text-field indexes set and the choices the program
// starts with when no settings are loaded: every source channel 1, field k
// showing type k automatically, min(k, 7) and min(k, 3) with the cursors.
MeasureFieldTable MakeMeasureFieldTable();
// Sets the text-field indexes 3k, 3k+1, 3k+2 (after the choices were loaded).
void AssignMeasureTextFields(MeasureFieldTable& table);

}  // namespace velmora

#endif
