// Control ids of the main window (dialog resource 102).
#ifndef PANEL_PANELIDS_H
#define PANEL_PANELIDS_H

namespace velmora {

// Numbers the controls of the main window and the About box as an unscoped int enum, so an id goes
// straight into calls and map keys that take int.
enum PanelId : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdDisplay = 1000,

  // Head buttons of the five columns.
  kIdChannel1 = 1034,
  kIdChannel2 = 1035,
  kIdMath = 1036,
  kIdHorizontal = 1037,
  kIdTrigger = 1038,

  // Knobs.
  kIdPosition1 = 1039,
  // Ids follow no arithmetic from channel to channel: the position knobs go 1039, 1045, while the
  // volts lists go 1102, 1103, so name each id and don't compute it.
  kIdLevel = 1040,
  kIdPosition2 = 1045,
  kIdPositionMath = 1051,
  kIdHorizontalPosition = 1054,

  // Lists.
  kIdProbe1 = 1044,
  kIdProbe2 = 1050,
  kIdSlope = 1074,
  kIdCoupling1 = 1093,
  kIdCoupling2 = 1094,
  kIdVolts1 = 1102,
  kIdVolts2 = 1103,
  kIdTimebase = 1104,
  kIdMathOperation = 1105,
  kIdTriggerSource = 1106,
  kIdTriggerMode = 1107,
  kIdAcquisition = 1153,
  kIdAverages = 1155,
  kIdPersistence = 1160,
  kIdInterpolation = 1167,

  // Other buttons.
  kIdInvert1 = 1042,
  kIdInvert2 = 1048,
  kIdRun = 1099,
  kIdMeasure = 1100,
  kIdExit = 1110,
  kIdExpand = 1127,
  kIdRecord = 1158,
  kIdSpectrum = 1182,
  kIdView = 1223,

  // Captions (text displays).
  kIdCapPosition1 = 1059,
  // A caption has no fixed distance from its control: 1059 is 20 above its knob 1039, but 1060 is
  // only 15 above 1045.
  kIdCapPosition2 = 1060,
  kIdCapPositionMath = 1061,
  kIdCapHorizontalPosition = 1062,
  kIdCapVolts1 = 1064,
  kIdCapVolts2 = 1065,
  kIdCapTimebase = 1066,
  kIdCapMathOperation = 1071,
  kIdCapProbe1 = 1072,
  kIdCapProbe2 = 1073,
  kIdCapTriggerSource = 1075,
  kIdCapSlope = 1076,
  kIdCapTriggerMode = 1077,
  kIdCapAverages = 1078,
  kIdCapCoupling1 = 1095,
  kIdCapCoupling2 = 1096,
  kIdCapLevel = 1108,
  kIdCapAcquisition = 1154,
  kIdCapPersistence = 1156,
  kIdCapInterpolation = 1168,

  // Hidden service controls.
  kIdPathService = 1267,
  // 1268, between the two service ids, belongs to the About box, so a range test over 1267 to 1269
  // would take it in.
  kIdDataUnitServer = 1269,

  // About box.
  kIdAboutVersion = 1268,
};

} // namespace velmora

#endif
