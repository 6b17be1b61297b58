// The panel's grid graph: one curve of points over a labelled frequency axis,
// as the spectrum window shows it. Toolkit-free; the Qt view (QtGridView)
// draws it and forwards the pointer, the wheel, drags and the context menu.
//
// Point i of n lies at x = axisMin + i × (axisMax − axisMin) / n, so a curve of
// n bins spaced `step` apart fills an axis of n × step. Only the points whose
// x lies inside the visible range are drawn; the level axis follows the curve
// (0 up to a rounded maximum, never narrower than the smallest level span),
// or, in decibels, 20·log10 of the value above a fixed floor.
//
// The state block (kStateBlockSize bytes, methods 49 and 50) is little-endian:
//
//   0x0000 i32  layout version (1); a block of another version is refused
//   0x0004 i32  point count (7)          0x0008 i32  grid lines (8)
//   0x000C i32  curve filled (9)         0x0010 i32  fixed level range (10)
//   0x0014 i32  point marks (18)         0x0018 i32  automatic level (38)
//   0x001C i32  readout shown (44)       0x0020 i32  visible point count (25)
//   0x0024 i32  colours: background, grid, curve, text (4 × i32, 0x00BBGGRR)
//   0x0F78 f64  axis minimum (11)        0x0F80 f64  axis maximum (12)
//   0x0F88 f64  visible minimum (13)     0x0F90 f64  visible maximum (14)
//   0x0F98 f64  smallest level span (43) 0x0FA0 f64  fixed level minimum
//   0x0FA8 f64  fixed level maximum
//   0x0FC8      horizontal unit (46), 200 bytes of UTF-8, NUL-terminated
//   0xCC10      vertical unit (45)       0xCCD8  frequency readout format (30)
//   0xCDA0      level readout format (31)
//   0xCF30 i32  pointer x, 0xCF34 i32 pointer y, in pixels; 0xFFFF = no pointer
//   0xD2F0 i32  decibel scale, 0xD2F4 i32 averaged frames, 0xD2F8 i32 peak readout
//
// Every other byte is zero. These are the positions a settings file keeps of
// the block, so a restored block brings back the zoom, the scales, the colours
// and the options of the context menu.
#ifndef UI_CGRIDGL_H
#define UI_CGRIDGL_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/CPanelControl.h"

namespace ui {

class CGridgl : public CPanelControl {
 public:
  static constexpr int kPropPointCount = 7;
  static constexpr int kPropGridLines = 8;
  static constexpr int kPropCurveFilled = 9;
  static constexpr int kPropFixedLevel = 10;
  static constexpr int kPropPointMarks = 18;
  static constexpr int kPropAutoLevel = 38;
  static constexpr int kPropReadoutShown = 44;
  static constexpr int kPropAxisMin = 11;
  static constexpr int kPropAxisMax = 12;
  static constexpr int kPropVisibleMin = 13;
  static constexpr int kPropVisibleMax = 14;
  static constexpr int kPropVisiblePointCount = 25;
  static constexpr int kPropMinLevelSpan = 43;
  static constexpr int kPropLevelUnit = 45;
  static constexpr int kPropFrequencyUnit = 46;
  static constexpr int kMethodRedraw = 27;
  static constexpr int kMethodPutPoints = 28;      // (address of f32 × point count) -> i32
  static constexpr int kMethodFrequencyFormat = 30; // (text)
  static constexpr int kMethodLevelFormat = 31;     // (text)
  static constexpr int kMethodRestoreState = 49;    // (address of a state block) -> i32
  static constexpr int kMethodReadState = 50;       // (address of a state block) -> i32
  // The context menu's options, also reachable by number.
  static constexpr int kPropDecibelScale = 60;
  static constexpr int kPropAveragedFrames = 61;
  static constexpr int kPropPeakReadout = 62;
  static constexpr int kPropDecibelUnit = 63;

  static constexpr int kColourBackground = 1;
  static constexpr int kColourGrid = 2;
  static constexpr int kColourCurve = 3;
  static constexpr int kColourText = 4;

  static constexpr size_t kStateBlockSize = 54032;
  using StateBlock = std::array<uint8_t, kStateBlockSize>;
  static constexpr int32_t kStateVersion = 1;
  static constexpr int32_t kNoPointer = 0xFFFF;
  // More points than any record gives; a restored count above it is refused.
  static constexpr int32_t kMaxPoints = 1 << 22;
  // Decibels are shown down to this level (re 1 of the level unit).
  static constexpr double kDecibelFloor = -80.0;
  // Averaging choices of the context menu (0 = off).
  static constexpr std::array<int, 4> kAveragingChoices = {0, 4, 16, 64};

  explicit CGridgl(CWnd* parent = nullptr, int id = 0);

  // Points and axis.
  void SetPointCount(int n);
  int PointCount() const { return pointCount_; }
  void SetVisiblePointCount(int n);
  int VisiblePointCount() const { return visiblePointCount_; }
  void SetAxisRange(double min, double max);
  double AxisMin() const { return axisMin_; }
  double AxisMax() const { return axisMax_; }
  // Held inside the axis range; an empty or reversed range is refused.
  bool SetVisibleRange(double min, double max);
  double VisibleMin() const { return visibleMin_; }
  double VisibleMax() const { return visibleMax_; }
  // Copies PointCount() values; 1 = taken.
  int32_t PutPoints(const float* values);
  const std::vector<float>& Points() const { return points_; }
  // All points back to zero (a curve of another axis must not be read on this one).
  void ClearPoints();
  // x of point i on the axis.
  double PointX(int i) const;
  // First and last drawable point (index below the visible point count) whose
  // x lies inside the visible range; first > last when there is none.
  std::pair<int, int> VisibleIndexRange() const;
  void Redraw() { NotifyChanged(); }

  // The set-once switches and numbers by their dispatch ids.
  int32_t Switch(int dispid) const;
  double MinLevelSpan() const { return minLevelSpan_; }
  const std::string& LevelUnit() const { return levelUnit_; }
  const std::string& FrequencyUnit() const { return frequencyUnit_; }
  void SetLevelUnit(const std::string& unit);
  void SetFrequencyUnit(const std::string& unit);
  // Formats with one real conversion (%8.1f); anything else is kept as text
  // with the value appended, so no format can read beyond its argument.
  void SetFrequencyFormat(const std::string& format);
  void SetLevelFormat(const std::string& format);
  const std::string& FrequencyFormat() const { return frequencyFormat_; }
  const std::string& LevelFormat() const { return levelFormat_; }

  // The context menu's options. Changing one from the user raises the options
  // handler, so the owner can restart what depends on it.
  bool DecibelScale() const { return decibel_ != 0; }
  void SetDecibelScale(bool on);
  int AveragedFrames() const { return averagedFrames_; }
  // One of kAveragingChoices; others are refused.
  bool SetAveragedFrames(int frames);
  bool PeakReadout() const { return peak_ != 0; }
  void SetPeakReadout(bool on);
  const std::string& DecibelUnit() const { return decibelUnit_; }
  void SetDecibelUnit(const std::string& unit) { decibelUnit_ = unit; }
  void SetOnOptionsChanged(std::function<void()> handler) { onOptions_ = std::move(handler); }
  void UserSetDecibelScale(bool on);
  void UserSetAveragedFrames(int frames);
  void UserSetPeakReadout(bool on);

  // The pointer over the graph, in pixels of the graph; kNoPointer when it is
  // elsewhere.
  void SetPointer(int x, int y);
  void ClearPointer() { SetPointer(kNoPointer, kNoPointer); }
  bool HasPointer() const { return pointerX_ != kNoPointer && pointerY_ != kNoPointer; }
  int PointerX() const { return pointerX_; }
  int PointerY() const { return pointerY_; }

  // What the view shows. Level of a value in the shown scale (mV or dB).
  double ShownLevel(double value) const;
  // The level axis: [low, high] of the shown scale.
  std::pair<double, double> LevelRange() const;
  std::string ShownLevelUnit() const;
  // "Частота   1000.0 Гц  Канал1 уровень(СКЗ)   707.1 мВ" at x on the axis, the
  // level being that of the nearest point; empty without points.
  std::string ReadoutAt(double x) const;
  struct Peak {
    double x;     // on the axis, between bins
    double level; // in the level unit (not decibels)
  };
  // The largest component among the visible points (a point no lower than
  // either neighbour), its position and level interpolated on a parabola
  // through the log magnitudes of the bin and its neighbours; nothing when no
  // such point is above zero.
  std::optional<Peak> FindPeak() const;
  std::string PeakText(const Peak& p) const;

  // Zoom of the visible range, as the view's wheel and drags ask for it.
  // factor < 1 narrows around x; the range never gets narrower than four bins.
  void ZoomAround(double x, double factor);
  void RestoreFullRange();

  // The state block.
  int32_t ReadState(StateBlock& block) const;
  // 0 and nothing changed when the block is of another layout or its numbers
  // are unusable.
  int32_t RestoreState(const StateBlock& block);

  DispStatus GetProperty(int dispid, DispValue& out) const override;
  DispStatus SetProperty(int dispid, const DispValue& value) override;
  DispStatus Invoke(int dispid, const std::vector<DispValue>& args, DispValue* result) override;

 private:
  // The field of a set-once switch; null for any other dispatch id.
  const int32_t* SwitchField(int dispid) const;
  int32_t* SwitchField(int dispid);
  std::string Format(const std::string& format, double value) const;
  // A level in the level format and the shown scale's unit.
  std::string LevelText(double level) const;
  double MinimumSpan() const;

  int32_t pointCount_ = 0;
  int32_t visiblePointCount_ = 0;
  int32_t gridLines_ = 1, curveFilled_ = 0, fixedLevel_ = 0, pointMarks_ = 0, autoLevel_ = 1,
          readoutShown_ = 1;
  double axisMin_ = 0.0, axisMax_ = 1.0;
  double visibleMin_ = 0.0, visibleMax_ = 1.0;
  double minLevelSpan_ = 0.001;
  double fixedLevelMin_ = 0.0, fixedLevelMax_ = 1.0;
  std::string levelUnit_, frequencyUnit_, frequencyFormat_, levelFormat_;
  std::string decibelUnit_ = "dB";
  int32_t decibel_ = 0, averagedFrames_ = 0, peak_ = 0;
  int32_t pointerX_ = kNoPointer, pointerY_ = kNoPointer;
  std::vector<float> points_;
  std::function<void()> onOptions_;
};

} // namespace ui

#endif
