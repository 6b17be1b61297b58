/*
 * Holds the table of the main window's widgets with their id, kind, place and size. BuildLayout
 * puts the display and four buttons on the left, five columns of ten widgets to their right, and
 * four hidden entries at the end. MainWindowLayout builds the table on its first call and hands
 * out the same one afterwards.
 */
#include "panel/PanelLayout.h"

#include "panel/PanelIds.h"

namespace velmora {

namespace {

using K = PanelControlKind;

// The columns start 60 apart, which leaves a gap of 6: the first spans 258 to 312 and the next
// begins at 318.
constexpr int kColumnWidth = 54;

// One column of the panel: head button, three caption/list pairs after a
// caption/knob pair, and a bottom button.
void AddColumn(std::vector<PanelControlPlace>& out, int x, int head, int capKnob, int knob,
               int cap1, int list1, int cap2, int list2, int cap3, int list3, int bottom) {
  out.push_back({head, K::HeadButton, x, 0, kColumnWidth, 18});
  // A caption of 12 sits directly on its control of 18, and a gap of 6 follows, so the pairs
  // repeat every 36: 24, 60, 96, 132.
  out.push_back({capKnob, K::Caption, x, 24, kColumnWidth, 12});
  out.push_back({knob, K::Knob, x, 36, kColumnWidth, 18});
  out.push_back({cap1, K::Caption, x, 60, kColumnWidth, 12});
  out.push_back({list1, K::List, x, 72, kColumnWidth, 18});
  out.push_back({cap2, K::Caption, x, 96, kColumnWidth, 12});
  out.push_back({list2, K::List, x, 108, kColumnWidth, 18});
  out.push_back({cap3, K::Caption, x, 132, kColumnWidth, 12});
  out.push_back({list3, K::List, x, 144, kColumnWidth, 18});
  out.push_back({bottom, K::Button, x, 168, kColumnWidth, 18});
}

std::vector<PanelControlPlace> BuildLayout() {
  std::vector<PanelControlPlace> out;
  out.push_back({kIdDisplay, K::Display, 6, 1, 246, 162});
  // All the ids are plain ints, so two swapped arguments still compile and merely put the wrong
  // widget in a place.
  AddColumn(out, 258, kIdChannel1, kIdCapPosition1, kIdPosition1, kIdCapVolts1, kIdVolts1,
            kIdCapCoupling1, kIdCoupling1, kIdCapProbe1, kIdProbe1, kIdInvert1);
  AddColumn(out, 318, kIdChannel2, kIdCapPosition2, kIdPosition2, kIdCapVolts2, kIdVolts2,
            kIdCapCoupling2, kIdCoupling2, kIdCapProbe2, kIdProbe2, kIdInvert2);
  AddColumn(out, 378, kIdMath, kIdCapPositionMath, kIdPositionMath, kIdCapMathOperation,
            kIdMathOperation, kIdCapInterpolation, kIdInterpolation, kIdCapPersistence,
            kIdPersistence, kIdView);
  AddColumn(out, 438, kIdHorizontal, kIdCapHorizontalPosition, kIdHorizontalPosition,
            kIdCapTimebase, kIdTimebase, kIdCapAcquisition, kIdAcquisition, kIdCapAverages,
            kIdAverages, kIdSpectrum);
  AddColumn(out, 498, kIdTrigger, kIdCapLevel, kIdLevel, kIdCapTriggerSource, kIdTriggerSource,
            kIdCapSlope, kIdSlope, kIdCapTriggerMode, kIdTriggerMode, kIdExit);
  // These share top 168 and height 18 with the columns' bottom buttons, so SwitchToEnlarged can
  // spread buttons from both over one row.
  out.push_back({kIdExpand, K::Button, 6, 168, 55, 18});
  out.push_back({kIdMeasure, K::Button, 66, 168, 60, 18});
  out.push_back({kIdRun, K::Button, 132, 168, 60, 18});
  out.push_back({kIdRecord, K::Button, 198, 168, 54, 18});
  // Entries without a size; the colouring code passes over the Hidden kind.
  out.push_back({kIdOk, K::Hidden, 0, 0, 0, 0});
  out.push_back({kIdCancel, K::Hidden, 0, 0, 0, 0});
  out.push_back({kIdDataUnitServer, K::Hidden, 0, 0, 0, 0});
  out.push_back({kIdPathService, K::Hidden, 0, 0, 0, 0});
  return out;
}

} // namespace

const std::vector<PanelControlPlace>& MainWindowLayout() {
  static const std::vector<PanelControlPlace> layout = BuildLayout();
  return layout;
}

} // namespace velmora
