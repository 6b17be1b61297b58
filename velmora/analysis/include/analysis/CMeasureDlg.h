// The measurement dialog: for each of the five fields a source and what to
// show, and the switch between automatic readings, time cursors and level
// cursors. The mode it edits is the program-wide measurement mode itself, so
// pressing a cursor button changes what the next tick reads; the sources and
// types reach the field table only when the dialog is applied.
//
// Beside the fields a read-only block shows each field's running statistics
// (current, mean, minimum, maximum, σ, count), refreshed while it is open.
//
// Toolkit-free: it runs modally on whatever ui back end is current. However
// it ends, it posts kMeasureDialogClosedMessage to its owner, which releases
// the button that opened it.
#ifndef ANALYSIS_CMEASUREDLG_H
#define ANALYSIS_CMEASUREDLG_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <plotra/DPlotra.h>

#include "analysis/CHMeasureField.h"
#include "analysis/CMeasureReader.h"
#include "analysis/MeasureMode.h"
#include "ui/CDialog.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"

namespace velmora {

constexpr uint32_t kMeasureDialogClosedMessage = 0x435;

// Control ids of the dialog.
enum MeasureDialogId : int {
  kIdMeasureCorner = 1130,
  kIdMeasureSourceHead = 1131,
  kIdMeasureTypeHead = 1132,
  kIdMeasureRowLabel = 1133,  // 1133..1137, fields 0..4
  kIdMeasureSource = 1138,    // 1138, 1140, ... 1146: source of field k is 1138 + 2k
  kIdMeasureType = 1139,      // 1139, 1141, ... 1147
  kIdVertCursors = 1189,
  kIdHorzCursors = 1190,
  kIdMeasureApply = 1191,
  kIdMeasureCancel = 1192,
  kIdStatisticsReset = 1193,
  kIdStatisticsHead = 1194,   // 1194..1199, one per column
  kIdStatisticsCell = 1200,   // 1200 + 6k + column
};
constexpr int kStatisticsColumns = 6;  // current, mean, min, max, σ, count

// The panel's colours for the dialog's widgets (0x00BBGGRR).
struct MeasureDialogColours {
  ui::OleColor buttonText = ui::MakeRgb(0, 0, 0);
  ui::OleColor buttonBackground = ui::MakeRgb(192, 192, 192);
  ui::OleColor buttonPressed = ui::MakeRgb(128, 128, 128);
  ui::OleColor listText = ui::MakeRgb(0, 255, 0);
  ui::OleColor listBackground = ui::MakeRgb(0, 0, 0);
  ui::OleColor labelText = ui::MakeRgb(255, 255, 255);
  ui::OleColor labelBackground = ui::MakeRgb(0, 0, 0);
};

// The dialog's background, given for every control colour request.
constexpr ui::OleColor kMeasureDialogBackground = ui::MakeRgb(0, 0, 0);

class CMeasureDlg : public ui::CDialog {
 public:
  static constexpr int kResourceId = 104;
  // The statistics block is refreshed at the acquisition tick's pace.
  static constexpr uintptr_t kStatisticsTimerId = 1;
  static constexpr uint32_t kStatisticsPeriodMs = 100;

  // mode is the program-wide measurement mode; the reader shows the fields
  // and keeps their statistics; owner receives the close message.
  CMeasureDlg(MeasureFieldTable& fields, int32_t& mode, CMeasureReader& reader,
              plotra::_DPlotra& display, ui::CWnd* owner);
  ~CMeasureDlg() override;

  void SetColours(const MeasureDialogColours& colours);

  // What the "ИЗМЕРЕНИЯ" button runs: load the field table, run modally and
  // apply on "Установить". False when the dialog cannot be created (no back
  // end, or it is open already); nothing has changed then.
  bool RunMeasureDialog();

  // Field table → the dialog's sources and types, for every mode.
  void LoadMeasureDialog();
  // The reverse, then the markers, the labels and the values for the mode.
  void ApplyMeasureDialog();
  // Time markers in mode 2, level markers in mode 3, neither otherwise.
  void ShowCursorMarkers();
  void LabelMeasureFields();
  // The lists of every field for mode m (1, 2 or 3), selecting its choices.
  void FillMeasureLists(int m);

  // ui::CDialog. Enter applies as "Установить" does; Escape and the close box
  // cancel as "Отмена" does.
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // While it is open (remote control drives it through these, as a user
  // would through the widgets). Source and type select item index in the
  // field's list; false when closed or out of range.
  bool IsOpen() const { return IsModalRunning() && !HasEnded(); }
  bool SelectSource(int field, int index);
  bool SelectType(int field, int index);
  // 1 releases both cursor buttons, 2 presses "Верт.курсоры", 3 presses
  // "Гор.курсоры", each followed by that button's handling.
  bool SelectMode(int mode);
  // Ends as "Установить" (accept) or "Отмена".
  void Close(bool accept);

  // The edited choices; mode is 1, 2 or 3.
  int32_t Mode() const { return mode_; }
  int32_t ModeAtOpening() const { return modeAtOpening_; }
  int32_t Source(int mode, int field) const;
  int32_t Type(int mode, int field) const;

  // The statistics block afresh from the reader's statistics.
  void RefreshStatistics();

  ui::CKxbuttonctrl1* Button(int id) const;
  ui::CKxregulatorctrl1* List(int id) const;
  ui::CTextdispctrl1* Label(int id) const;

 protected:
  void OnTimer(uintptr_t id) override;

 private:
  using PerMode = std::array<std::array<int32_t, kMeasureFieldCount>, 3>;

  void CreateControls();
  void LayOut();
  void OnVertCursors();
  void OnHorzCursors();
  void OnStatisticsReset();
  void End(int result);
  // Row of the per-mode tables for the current mode; -1 outside 1..3.
  int Row() const;

  MeasureFieldTable& fields_;
  int32_t& mode_;
  CMeasureReader& reader_;
  plotra::_DPlotra& display_;
  ui::CWnd* owner_;
  int32_t modeAtOpening_ = MeasureAuto;
  PerMode types_{};
  PerMode sources_{};
  std::vector<std::unique_ptr<ui::CWnd>> controls_;
};

}  // namespace velmora

#endif
