/*
 * Holds the state of a level-over-frequency graph and works out what a view needs to draw and
 * label it. The points are evenly spaced over the axis range, and VisibleIndexRange picks those in
 * the visible range for the level scale and the peak search. Changes end in NotifyChanged, which
 * tells the views. The same state can be reached through methods, through numbered properties and
 * calls, and as a block of bytes with fixed positions.
 */
#include "ui/CGridgl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

namespace ui {

namespace {

// Byte positions of the state block (see the header).
constexpr size_t kOffVersion = 0x0000;
constexpr size_t kOffPointCount = 0x0004;
constexpr size_t kOffGridLines = 0x0008;
constexpr size_t kOffCurveFilled = 0x000C;
constexpr size_t kOffFixedLevel = 0x0010;
constexpr size_t kOffPointMarks = 0x0014;
constexpr size_t kOffAutoLevel = 0x0018;
constexpr size_t kOffReadoutShown = 0x001C;
constexpr size_t kOffVisiblePoints = 0x0020;
// Four colours of four bytes each, from 0x24 up to 0x33.
constexpr size_t kOffColours = 0x0024;
constexpr size_t kOffAxisMin = 0x0F78;
constexpr size_t kOffAxisMax = 0x0F80;
constexpr size_t kOffVisibleMin = 0x0F88;
constexpr size_t kOffVisibleMax = 0x0F90;
constexpr size_t kOffMinLevelSpan = 0x0F98;
constexpr size_t kOffFixedLevelMin = 0x0FA0;
constexpr size_t kOffFixedLevelMax = 0x0FA8;
constexpr size_t kOffFrequencyUnit = 0x0FC8;
constexpr size_t kOffLevelUnit = 0xCC10;
constexpr size_t kOffFrequencyFormat = 0xCCD8;
constexpr size_t kOffLevelFormat = 0xCDA0;
// Size of each text field with its NUL. Three of them lie end to end: 0xCC10 plus 200 is 0xCCD8,
// and 200 more is 0xCDA0. A longer text would run into its neighbour.
constexpr size_t kTextBytes = 200;
constexpr size_t kOffPointerX = 0xCF30;
constexpr size_t kOffPointerY = 0xCF34;
constexpr size_t kOffDecibel = 0xD2F0;
constexpr size_t kOffAveraged = 0xD2F4;
constexpr size_t kOffPeak = 0xD2F8;

// A value's bytes at off, little-endian whatever the machine.
template <typename T>
void PutLittleEndian(CGridgl::StateBlock& b, size_t off, T v) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "32- or 64-bit fields");
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  U u = 0;
  // Copies the bit pattern, so a double keeps its exact value and the shifts below work on an
  // unsigned integer.
  std::memcpy(&u, &v, sizeof u);
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (size_t i = 0; i < sizeof u; ++i)
    b[off + i] = static_cast<uint8_t>(u >> (8 * i));
}
template <typename T>
T GetLittleEndian(const CGridgl::StateBlock& b, size_t off) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "32- or 64-bit fields");
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  U u = 0;
  // Each byte is widened to U before the shift. As a plain int it could not be shifted into the
  // upper half of a 64-bit value.
  for (size_t i = 0; i < sizeof u; ++i)
    u |= static_cast<U>(b[off + i]) << (8 * i);
  T v{};
  std::memcpy(&v, &u, sizeof v);
  return v;
}
void PutI32(CGridgl::StateBlock& b, size_t off, int32_t v) { PutLittleEndian(b, off, v); }
int32_t GetI32(const CGridgl::StateBlock& b, size_t off) { return GetLittleEndian<int32_t>(b, off); }
void PutF64(CGridgl::StateBlock& b, size_t off, double v) { PutLittleEndian(b, off, v); }
double GetF64(const CGridgl::StateBlock& b, size_t off) { return GetLittleEndian<double>(b, off); }
// A text is cut at a character boundary so that it and its NUL fit.
void PutText(CGridgl::StateBlock& b, size_t off, const std::string& text) {
  size_t n = std::min(text.size(), kTextBytes - 1);
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character takes bytes 198
  // and 199 of a long text, byte 199 is such a byte and the cut moves back to 198. A text that
  // fits is not touched.
  while (n > 0 && n < text.size() && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
    --n;
  std::memcpy(b.data() + off, text.data(), n);
  b[off + n] = 0;
}
std::string GetText(const CGridgl::StateBlock& b, size_t off) {
  const uint8_t* p = b.data() + off;
  // A field without a NUL gives all of its 200 bytes; the search does not go beyond the field.
  const size_t n = static_cast<size_t>(std::find(p, p + kTextBytes, 0) - p);
  return std::string(reinterpret_cast<const char*>(p), n);
}

// One real conversion (%[flags][width][.precision]f/e/g) and literal %% only:
// the only format that is safe to hand one double.
bool IsRealFormat(const std::string& f) {
  int conversions = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%')
      continue;
    // A percent sign at the very end has no conversion and is refused.
    if (++i >= f.size())
      return false;
    if (f[i] == '%')
      continue;
    while (i < f.size() && std::strchr("-+ #0", f[i]))
      ++i;
    size_t digits = 0;
    // At most three digits are taken for the width. In %1000f the fourth digit then stands where
    // the letter should be, and the format is refused. The precision is limited in the same way.
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && digits < 3)
      ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
      ++i;
      digits = 0;
      while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])) && digits < 3)
        ++i, ++digits;
    }
    // Only real conversions pass. Others, such as %d, %s or %*f, would make snprintf read an
    // argument of another type or one that is not there.
    if (i >= f.size() || !std::strchr("feEgG", f[i]))
      return false;
    ++conversions;
  }
  // "%.1f kHz" has one and passes; "100%%" has none and "%f %f" has two, so both are refused.
  return conversions == 1;
}

// 1, 2 or 5 times a power of ten, at least x.
double NiceCeil(double x) {
  // Written with a negation so that NaN is caught along with zero and negative values.
  if (!(x > 0.0) || !std::isfinite(x))
    return 1.0;
  const double decade = std::pow(10.0, std::floor(std::log10(x)));
  // For 0.3 the decade is 0.1; 0.1 and 0.2 are too small, so the answer is 0.5. For 7 it is 10.
  // The small tolerance keeps a value such as 2 from jumping to 5 through a rounding error.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * decade >= x * (1.0 - 1e-12))
      return m * decade;
  return 10.0 * decade;
}

bool Finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

} // namespace

CGridgl::CGridgl(CWnd* parent, int id)
    : CPanelControl(parent, id, {kColourBackground, kColourGrid, kColourCurve, kColourText}) {
  SetColour(kColourBackground, MakeRgb(0, 0, 0));
  SetColour(kColourGrid, MakeRgb(70, 70, 70));
  SetColour(kColourCurve, MakeRgb(255, 255, 0));
  SetColour(kColourText, MakeRgb(220, 220, 220));
}

// A new count discards the old points and starts with zeros; the same count leaves them as they
// are. points_ always holds pointCount_ values, which the indexing elsewhere relies on.
void CGridgl::SetPointCount(int n) {
  n = std::clamp(n, 0, kMaxPoints);
  if (n == pointCount_)
    return;
  pointCount_ = n;
  points_.assign(static_cast<size_t>(n), 0.0f);
  NotifyChanged();
}

// May be larger than the number of points; the methods that use it take the smaller of the two.
void CGridgl::SetVisiblePointCount(int n) {
  visiblePointCount_ = std::clamp(n, 0, kMaxPoints);
  NotifyChanged();
}

// An empty or reversed axis is accepted here, so the methods that divide by the axis or its step
// test it themselves. SetVisibleRange is stricter and refuses such a range.
void CGridgl::SetAxisRange(double min, double max) {
  if (!Finite(min, max))
    return;
  axisMin_ = min;
  axisMax_ = max;
  NotifyChanged();
}

bool CGridgl::SetVisibleRange(double min, double max) {
  if (!Finite(min, max) || !(max > min))
    return false;
  visibleMin_ = min;
  visibleMax_ = max;
  NotifyChanged();
  return true;
}

// Takes exactly pointCount_ values from the caller, so the count has to be set first and the array
// must be at least that long. Null returns 0 and changes nothing.
int32_t CGridgl::PutPoints(const float* values) {
  if (!values)
    return 0;
  std::copy(values, values + pointCount_, points_.begin());
  NotifyChanged();
  return 1;
}

void CGridgl::ClearPoints() {
  std::fill(points_.begin(), points_.end(), 0.0f);
  NotifyChanged();
}

// The axis is divided by the number of points, so the last one lies a step before its end: four
// points over 0 to 100 stand at 0, 25, 50 and 75.
double CGridgl::PointX(int i) const {
  if (pointCount_ <= 0)
    return axisMin_;
  return axisMin_ + i * (axisMax_ - axisMin_) / pointCount_;
}

// Gives the first and last index whose position lies in the visible range, both included. With ten
// points over 0 to 100 and 15 to 42 visible, the guesses are 1 and 4. Point 1 stands at 10 and is
// left out, so the answer is 2 to 4.
std::pair<int, int> CGridgl::VisibleIndexRange() const {
  const int n = std::min(pointCount_, visiblePointCount_);
  const double step = pointCount_ > 0 ? (axisMax_ - axisMin_) / pointCount_ : 0.0;
  // Last before first makes the callers' loops run zero times.
  if (n <= 0 || !(step > 0.0))
    return {0, -1};
  // From the arithmetic, then settled against PointX itself so that rounding
  // never moves a point in or out.
  auto guess = [&](double x) {
    // Limited while still a double, because converting a value beyond the range of int is
    // undefined.
    return static_cast<int>(std::clamp((x - axisMin_) / step, -1.0, static_cast<double>(n)));
  };
  int first = std::clamp(guess(visibleMin_), 0, n - 1);
  while (first > 0 && PointX(first - 1) >= visibleMin_)
    --first;
  while (first < n && PointX(first) < visibleMin_)
    ++first;
  int last = std::clamp(guess(visibleMax_), 0, n - 1);
  while (last + 1 < n && PointX(last + 1) <= visibleMax_)
    ++last;
  while (last >= 0 && PointX(last) > visibleMax_)
    --last;
  // First may be greater than last when no point falls into the range: 12 to 18 in the example
  // above gives 2 and 1, again an empty loop.
  return {first, last};
}

// The one table from property number to on/off field. Switch, GetProperty and SetProperty all go
// through it, so a new switch needs its line here.
const int32_t* CGridgl::SwitchField(int dispid) const {
  switch (dispid) {
  case kPropGridLines: return &gridLines_;
  case kPropCurveFilled: return &curveFilled_;
  case kPropFixedLevel: return &fixedLevel_;
  case kPropPointMarks: return &pointMarks_;
  case kPropAutoLevel: return &autoLevel_;
  case kPropReadoutShown: return &readoutShown_;
  default: return nullptr;
  }
}

int32_t* CGridgl::SwitchField(int dispid) {
  // Casting const away is allowed since this object is not const in this overload.
  return const_cast<int32_t*>(std::as_const(*this).SwitchField(dispid));
}

int32_t CGridgl::Switch(int dispid) const {
  const int32_t* field = SwitchField(dispid);
  return field ? *field : 0;
}

void CGridgl::SetLevelUnit(const std::string& unit) {
  levelUnit_ = unit;
  NotifyChanged();
}
void CGridgl::SetFrequencyUnit(const std::string& unit) {
  frequencyUnit_ = unit;
  NotifyChanged();
}
// Any text is accepted; Format decides at each use whether it can serve as a format.
void CGridgl::SetFrequencyFormat(const std::string& format) {
  frequencyFormat_ = format;
  NotifyChanged();
}
void CGridgl::SetLevelFormat(const std::string& format) {
  levelFormat_ = format;
  NotifyChanged();
}

void CGridgl::SetDecibelScale(bool on) {
  decibel_ = on ? 1 : 0;
  NotifyChanged();
}
bool CGridgl::SetAveragedFrames(int frames) {
  // A number outside the list of choices is refused and leaves the old one in force.
  if (std::find(kAveragingChoices.begin(), kAveragingChoices.end(), frames) ==
      kAveragingChoices.end())
    return false;
  averagedFrames_ = frames;
  NotifyChanged();
  return true;
}
void CGridgl::SetPeakReadout(bool on) {
  peak_ = on ? 1 : 0;
  NotifyChanged();
}
// The User calls stand for an action at the control and report it through onOptions_ after the
// change. The plain setters do not, so a handler may call those without being called again.
void CGridgl::UserSetDecibelScale(bool on) {
  SetDecibelScale(on);
  if (onOptions_)
    onOptions_();
}
void CGridgl::UserSetAveragedFrames(int frames) {
  // A refused number is not reported.
  if (SetAveragedFrames(frames) && onOptions_)
    onOptions_();
}
void CGridgl::UserSetPeakReadout(bool on) {
  SetPeakReadout(on);
  if (onOptions_)
    onOptions_();
}

void CGridgl::SetPointer(int x, int y) {
  // Mouse moves come often; an unchanged position causes no redraw.
  if (x == pointerX_ && y == pointerY_)
    return;
  pointerX_ = x;
  pointerY_ = y;
  NotifyChanged();
}

// In decibels relative to 1: a value of 10 gives 20 and 0.1 gives -20. Zero, negative values and
// NaN have no usable logarithm and give the floor, as does a level below it.
double CGridgl::ShownLevel(double value) const {
  if (!DecibelScale())
    return value;
  if (!(value > 0.0))
    return kDecibelFloor;
  return std::max(kDecibelFloor, 20.0 * std::log10(value));
}

// Chooses the bottom and top of the level axis. The fixed range wins if automatic scaling and
// decibels are both off and it is not empty; otherwise the visible points decide. The top stays
// above the bottom even without points, so a view may divide by the difference.
std::pair<double, double> CGridgl::LevelRange() const {
  if (!autoLevel_ && !DecibelScale() && fixedLevelMax_ > fixedLevelMin_)
    return {fixedLevelMin_, fixedLevelMax_};
  double lo = 0.0, hi = 0.0;
  bool any = false;
  const auto [first, last] = VisibleIndexRange();
  for (int i = first; i <= last; ++i) {
    const double v = points_[static_cast<size_t>(i)];
    // One infinite or NaN point would spoil the scale for all the others.
    if (!std::isfinite(v))
      continue;
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  if (DecibelScale()) {
    // Rounded up to a full ten: a highest value of 5 is about 14 dB and gives 20. Without a finite
    // point the level is the floor.
    const double top = std::ceil(ShownLevel(any ? hi : 0.0) / 10.0) * 10.0;
    // At least ten decibels are left between bottom and top.
    return {kDecibelFloor, std::max(top, kDecibelFloor + 10.0)};
  }
  // Keeps the span above zero even if the minimum is set to 0, since NiceCeil answers 1 for zero.
  const double span = std::max(minLevelSpan_, 1e-12);
  if (fixedLevel_ && any) {
    // The axis starts at the curve's minimum, on a step of its own span.
    const double step = NiceCeil(std::max(hi - lo, span) / 5.0);
    // With values from 3.2 to 9.1 and a smaller minimum span, a fifth of 5.9 is 1.18 and the step
    // becomes 2. The axis then runs from 2 to 10.
    const double low = std::floor(lo / step) * step;
    return {low, std::max(low + step, std::ceil(hi / step) * step)};
  }
  // Otherwise the axis starts at 0, or at the lowest value if that is negative, and ends at a
  // round number: a highest value of 7.3 gives 10.
  return {std::min(0.0, any ? lo : 0.0), NiceCeil(std::max(any ? hi : 0.0, span))};
}

std::string CGridgl::ShownLevelUnit() const {
  return DecibelScale() ? decibelUnit_ : levelUnit_;
}

// Only a text that passes IsRealFormat is handed to snprintf as a format. Any other is put before
// the value, which then has one decimal: "f=" and 2.5 give "f=2.5". Output longer than the buffer
// is cut.
std::string CGridgl::Format(const std::string& format, double value) const {
  char buf[256];
  if (IsRealFormat(format)) {
    std::snprintf(buf, sizeof buf, format.c_str(), value);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return format + buf;
}

// With the format "%.1f V", the level unit "V" and the decibel unit "dB", a level of 10 first
// becomes "20.0 V" and then "20.0 dB". The unit is exchanged only if it stands at the very end of
// the text.
std::string CGridgl::LevelText(double level) const {
  std::string text = Format(levelFormat_, ShownLevel(level));
  // In decibels the level format's own unit no longer applies.
  if (DecibelScale() && !levelUnit_.empty() && text.size() >= levelUnit_.size() &&
      text.compare(text.size() - levelUnit_.size(), levelUnit_.size(), levelUnit_) == 0)
    text.replace(text.size() - levelUnit_.size(), levelUnit_.size(), decibelUnit_);
  return text;
}

// Shows x itself, not the position of the point, with the level of the nearest point. With ten
// points over 0 to 100, x = 34 takes the level at 30 and x = 36 the one at 40. Without points or
// with an empty axis the text is empty.
std::string CGridgl::ReadoutAt(double x) const {
  if (pointCount_ <= 0 || !(axisMax_ > axisMin_))
    return {};
  const double step = (axisMax_ - axisMin_) / pointCount_;
  // At least 1, so that the limits of the clamp below stay in order when no points are to be
  // shown.
  const int n = std::max(1, std::min(pointCount_, visiblePointCount_));
  const int i = std::clamp(static_cast<int>(std::lround((x - axisMin_) / step)), 0, n - 1);
  return Format(frequencyFormat_, x) + "   " + LevelText(points_[static_cast<size_t>(i)]);
}

// Finds the highest visible local maximum, then refines its place and level between the points.
// Nothing is found if no visible point qualifies, for example on a cleared curve.
std::optional<CGridgl::Peak> CGridgl::FindPeak() const {
  const int n = std::min(pointCount_, visiblePointCount_);
  const auto [first, last] = VisibleIndexRange();
  int best = -1;
  // Starts at 1 because every candidate is compared with its left neighbour.
  for (int i = std::max(first, 1); i <= last; ++i) {
    const float v = points_[static_cast<size_t>(i)];
    // A component stands out from its neighbours, also those beyond the
    // visible range: the highest point of a zoomed slope is none.
    const bool top = v >= points_[static_cast<size_t>(i - 1)] &&
                     (i + 1 >= n || v >= points_[static_cast<size_t>(i + 1)]);
    // Only positive values count, as the refinement takes their logarithm. Of equal peaks the
    // first one stays, since a later one has to be higher.
    if (std::isfinite(v) && v > 0.0f && top && (best < 0 || v > points_[static_cast<size_t>(best)]))
      best = i;
  }
  if (best < 0)
    return std::nullopt;
  const double b = points_[static_cast<size_t>(best)];
  // The answer if refinement is not possible: the point's own place and level.
  Peak p{PointX(best), b};
  // Refinement needs a right neighbour, and both neighbours above zero for the logarithm. The left
  // neighbour exists because best is at least 1.
  if (best + 1 < n && points_[static_cast<size_t>(best - 1)] > 0.0f &&
      points_[static_cast<size_t>(best + 1)] > 0.0f) {
    const double la = std::log(points_[static_cast<size_t>(best - 1)]);
    const double lb = std::log(b);
    const double lc = std::log(points_[static_cast<size_t>(best + 1)]);
    const double denom = la - 2.0 * lb + lc;
    // Negative when the three logarithms bend downwards, so that the parabola through them has a
    // top. Three equal values give 0, which must not be a divisor.
    if (denom < 0.0) {
      // Distance from the middle point to the parabola's top, in steps. For the levels 1, 4, 2 it
      // is about 0.17, towards the higher neighbour, and the level below becomes about 4.12. The
      // top cannot be more than half a step away from the highest of three points.
      const double delta = std::clamp(0.5 * (la - lc) / denom, -0.5, 0.5);
      p.x = PointX(best) + delta * (PointX(best + 1) - PointX(best));
      p.level = std::exp(lb - 0.25 * (la - lc) * delta);
    }
  }
  return p;
}

std::string CGridgl::PeakText(const Peak& p) const {
  return Format(frequencyFormat_, p.x) + "   " + LevelText(p.level);
}

// The closest zoom shows four steps between points, but never asks for more than the whole axis:
// 500 points over 1000 give 8. Without points it is a thousandth of the axis.
double CGridgl::MinimumSpan() const {
  const double axis = axisMax_ - axisMin_;
  return pointCount_ > 0 ? std::min(axis, 4.0 * axis / pointCount_) : axis / 1000.0;
}

// Changes the visible span by factor and keeps x at the same relative place. With 0 to 100
// visible, x = 25 and factor 0.5 the new range is 12.5 to 62.5, and x is still a quarter of the
// way in. A factor below 1 zooms in.
void CGridgl::ZoomAround(double x, double factor) {
  const double axis = axisMax_ - axisMin_;
  const double span = visibleMax_ - visibleMin_;
  if (!(axis > 0.0) || !(span > 0.0) || !(factor > 0.0) || !std::isfinite(x))
    return;
  // MinimumSpan is never larger than a positive axis, so the limits are in order; the check above
  // has ruled out other axes.
  const double newSpan = std::clamp(span * factor, MinimumSpan(), axis);
  x = std::clamp(x, visibleMin_, visibleMax_);
  double lo = x - (x - visibleMin_) * (newSpan / span);
  // Near an end the range is pushed back inside the axis with its span kept, and x then loses its
  // relative place.
  lo = std::clamp(lo, axisMin_, axisMax_ - newSpan);
  SetVisibleRange(lo, lo + newSpan);
}

void CGridgl::RestoreFullRange() {
  // An empty or reversed axis is refused by SetVisibleRange, and the visible range then stays as
  // it was.
  SetVisibleRange(axisMin_, axisMax_);
}

// Writes the settings into the block. Of the points only their number goes in, not their values,
// and the decibel unit is not written either.
int32_t CGridgl::ReadState(StateBlock& block) const {
  // Clears the gaps between the fields too, so equal states give equal blocks.
  block.fill(0);
  PutI32(block, kOffVersion, kStateVersion);
  PutI32(block, kOffPointCount, pointCount_);
  PutI32(block, kOffGridLines, gridLines_);
  PutI32(block, kOffCurveFilled, curveFilled_);
  PutI32(block, kOffFixedLevel, fixedLevel_);
  PutI32(block, kOffPointMarks, pointMarks_);
  PutI32(block, kOffAutoLevel, autoLevel_);
  PutI32(block, kOffReadoutShown, readoutShown_);
  PutI32(block, kOffVisiblePoints, visiblePointCount_);
  // Relies on the four colour numbers following each other from kColourBackground in the order of
  // the block; RestoreState does the same.
  for (int k = 0; k < 4; ++k)
    PutI32(block, kOffColours + 4 * static_cast<size_t>(k),
           static_cast<int32_t>(GetColour(kColourBackground + k)));
  PutF64(block, kOffAxisMin, axisMin_);
  PutF64(block, kOffAxisMax, axisMax_);
  PutF64(block, kOffVisibleMin, visibleMin_);
  PutF64(block, kOffVisibleMax, visibleMax_);
  PutF64(block, kOffMinLevelSpan, minLevelSpan_);
  PutF64(block, kOffFixedLevelMin, fixedLevelMin_);
  PutF64(block, kOffFixedLevelMax, fixedLevelMax_);
  PutText(block, kOffFrequencyUnit, frequencyUnit_);
  PutText(block, kOffLevelUnit, levelUnit_);
  PutText(block, kOffFrequencyFormat, frequencyFormat_);
  PutText(block, kOffLevelFormat, levelFormat_);
  PutI32(block, kOffPointerX, pointerX_);
  PutI32(block, kOffPointerY, pointerY_);
  PutI32(block, kOffDecibel, decibel_);
  PutI32(block, kOffAveraged, averagedFrames_);
  PutI32(block, kOffPeak, peak_);
  return 1;
}

// Takes over a block made by ReadState. Everything that can be refused is read and checked before
// the first field is changed, so a return of 0 leaves the graph as it was.
int32_t CGridgl::RestoreState(const StateBlock& block) {
  if (GetI32(block, kOffVersion) != kStateVersion)
    return 0;
  const int32_t points = GetI32(block, kOffPointCount);
  const int32_t visiblePoints = GetI32(block, kOffVisiblePoints);
  const double axisMin = GetF64(block, kOffAxisMin), axisMax = GetF64(block, kOffAxisMax);
  const double visMin = GetF64(block, kOffVisibleMin), visMax = GetF64(block, kOffVisibleMax);
  const double span = GetF64(block, kOffMinLevelSpan);
  const double fixedMin = GetF64(block, kOffFixedLevelMin);
  const double fixedMax = GetF64(block, kOffFixedLevelMax);
  const int32_t frames = GetI32(block, kOffAveraged);
  // The visible range must not be empty, as in SetVisibleRange, while the axis only has to be
  // finite. The negated comparison for the count of frames has no part in this: it must be one of
  // the choices.
  if (points < 0 || points > kMaxPoints || visiblePoints < 0 || visiblePoints > kMaxPoints ||
      !Finite(axisMin, axisMax) || !Finite(visMin, visMax) || !(visMax > visMin) ||
      !std::isfinite(span) || !(span >= 0.0) || !Finite(fixedMin, fixedMax) ||
      std::find(kAveragingChoices.begin(), kAveragingChoices.end(), frames) ==
          kAveragingChoices.end())
    return 0;
  // Points already held survive if the count is the same. Otherwise they become zeros until
  // PutPoints is called again.
  if (points != pointCount_) {
    pointCount_ = points;
    points_.assign(static_cast<size_t>(points), 0.0f);
  }
  visiblePointCount_ = visiblePoints;
  // Any number other than zero becomes 1, so a switch holds only 0 or 1.
  gridLines_ = GetI32(block, kOffGridLines) != 0;
  curveFilled_ = GetI32(block, kOffCurveFilled) != 0;
  fixedLevel_ = GetI32(block, kOffFixedLevel) != 0;
  pointMarks_ = GetI32(block, kOffPointMarks) != 0;
  autoLevel_ = GetI32(block, kOffAutoLevel) != 0;
  readoutShown_ = GetI32(block, kOffReadoutShown) != 0;
  for (int k = 0; k < 4; ++k)
    SetColour(kColourBackground + k,
              static_cast<OleColor>(GetI32(block, kOffColours + 4 * static_cast<size_t>(k))) &
                  0x00FFFFFFu);
  axisMin_ = axisMin;
  axisMax_ = axisMax;
  visibleMin_ = visMin;
  visibleMax_ = visMax;
  minLevelSpan_ = span;
  fixedLevelMin_ = fixedMin;
  fixedLevelMax_ = fixedMax;
  frequencyUnit_ = GetText(block, kOffFrequencyUnit);
  levelUnit_ = GetText(block, kOffLevelUnit);
  frequencyFormat_ = GetText(block, kOffFrequencyFormat);
  levelFormat_ = GetText(block, kOffLevelFormat);
  pointerX_ = GetI32(block, kOffPointerX);
  pointerY_ = GetI32(block, kOffPointerY);
  decibel_ = GetI32(block, kOffDecibel) != 0;
  averagedFrames_ = frames;
  peak_ = GetI32(block, kOffPeak) != 0;
  NotifyChanged();
  return 1;
}

DispStatus CGridgl::GetProperty(int dispid, DispValue& out) const {
  if (const int32_t* field = SwitchField(dispid)) {
    out = static_cast<int64_t>(*field);
    return DispStatus::Ok;
  }
  switch (dispid) {
  case kPropPointCount: out = static_cast<int64_t>(pointCount_); return DispStatus::Ok;
  case kPropVisiblePointCount: out = static_cast<int64_t>(visiblePointCount_); return DispStatus::Ok;
  case kPropAxisMin: out = axisMin_; return DispStatus::Ok;
  case kPropAxisMax: out = axisMax_; return DispStatus::Ok;
  case kPropVisibleMin: out = visibleMin_; return DispStatus::Ok;
  case kPropVisibleMax: out = visibleMax_; return DispStatus::Ok;
  case kPropMinLevelSpan: out = minLevelSpan_; return DispStatus::Ok;
  case kPropLevelUnit: out = levelUnit_; return DispStatus::Ok;
  case kPropFrequencyUnit: out = frequencyUnit_; return DispStatus::Ok;
  case kPropDecibelScale: out = static_cast<int64_t>(decibel_); return DispStatus::Ok;
  case kPropAveragedFrames: out = static_cast<int64_t>(averagedFrames_); return DispStatus::Ok;
  case kPropPeakReadout: out = static_cast<int64_t>(peak_); return DispStatus::Ok;
  case kPropDecibelUnit: out = decibelUnit_; return DispStatus::Ok;
  default: return CPanelControl::GetProperty(dispid, out);
  }
}

// Sets a property from a loosely typed value. The value is converted first, so BadArgument leaves
// the property unchanged; a number unknown here goes to the base class.
DispStatus CGridgl::SetProperty(int dispid, const DispValue& value) {
  if (int32_t* field = SwitchField(dispid)) {
    auto v = AsInteger(value);
    if (!v)
      return DispStatus::BadArgument;
    *field = *v != 0;
    NotifyChanged();
    return DispStatus::Ok;
  }
  switch (dispid) {
  case kPropPointCount:
  case kPropVisiblePointCount:
  case kPropDecibelScale:
  case kPropAveragedFrames:
  case kPropPeakReadout: {
    auto v = AsInteger(value);
    if (!v)
      return DispStatus::BadArgument;
    // Limited as a 64-bit number before it is narrowed: a huge count becomes kMaxPoints and a
    // negative one 0, which for the two on/off properties means off.
    const int n = static_cast<int>(std::clamp<int64_t>(*v, 0, kMaxPoints));
    if (dispid == kPropPointCount)
      SetPointCount(n);
    else if (dispid == kPropVisiblePointCount)
      SetVisiblePointCount(n);
    else if (dispid == kPropDecibelScale)
      SetDecibelScale(n != 0);
    else if (dispid == kPropPeakReadout)
      SetPeakReadout(n != 0);
    else if (!SetAveragedFrames(static_cast<int>(*v)))
      return DispStatus::BadArgument;
    return DispStatus::Ok;
  }
  case kPropAxisMin:
  case kPropAxisMax:
  case kPropVisibleMin:
  case kPropVisibleMax:
  case kPropMinLevelSpan: {
    auto v = AsReal(value);
    if (!v || !std::isfinite(*v))
      return DispStatus::BadArgument;
    // One end at a time, as a caller sets them: the other end stays, and the
    // range may be empty for a moment in between.
    switch (dispid) {
    case kPropAxisMin: axisMin_ = *v; break;
    case kPropAxisMax: axisMax_ = *v; break;
    case kPropVisibleMin: visibleMin_ = *v; break;
    case kPropVisibleMax: visibleMax_ = *v; break;
    // A negative minimum span becomes 0.
    default: minLevelSpan_ = std::max(0.0, *v); break;
    }
    NotifyChanged();
    return DispStatus::Ok;
  }
  case kPropLevelUnit:
  case kPropFrequencyUnit:
  case kPropDecibelUnit: {
    auto t = AsText(value);
    if (!t)
      return DispStatus::BadArgument;
    if (dispid == kPropLevelUnit)
      SetLevelUnit(*t);
    else if (dispid == kPropFrequencyUnit)
      SetFrequencyUnit(*t);
    else
      SetDecibelUnit(*t);
    return DispStatus::Ok;
  }
  default: return CPanelControl::SetProperty(dispid, value);
  }
}

DispStatus CGridgl::Invoke(int dispid, const std::vector<DispValue>& args, DispValue* result) {
  // Takes the single argument as a memory address sent as an integer; zero or a second argument is
  // refused. The caller vouches for what lies there: pointCount_ floats for PutPoints, a whole
  // StateBlock for the other two.
  auto address = [&](void** out) {
    if (args.size() != 1)
      return false;
    auto a = AsInteger(args[0]);
    if (!a || *a == 0)
      return false;
    *out = reinterpret_cast<void*>(static_cast<intptr_t>(*a));
    return true;
  };
  switch (dispid) {
  case kMethodRedraw:
    if (!args.empty())
      return DispStatus::BadArgument;
    Redraw();
    return DispStatus::Ok;
  case kMethodFrequencyFormat:
  case kMethodLevelFormat: {
    // The size is tested first, so args[0] is not touched in an empty list.
    if (args.size() != 1 || !AsText(args[0]))
      return DispStatus::BadArgument;
    if (dispid == kMethodFrequencyFormat)
      SetFrequencyFormat(*AsText(args[0]));
    else
      SetLevelFormat(*AsText(args[0]));
    return DispStatus::Ok;
  }
  case kMethodPutPoints:
  case kMethodRestoreState:
  case kMethodReadState: {
    void* p = nullptr;
    if (!address(&p))
      return DispStatus::BadArgument;
    // Holds the method's own 1 or 0. A block refused by RestoreState still gives the status Ok,
    // and the 0 arrives through result, which may be null if the caller does not want it.
    int32_t r = 0;
    if (dispid == kMethodPutPoints)
      r = PutPoints(static_cast<const float*>(p));
    else if (dispid == kMethodRestoreState)
      r = RestoreState(*static_cast<const StateBlock*>(p));
    else
      r = ReadState(*static_cast<StateBlock*>(p));
    if (result)
      *result = static_cast<int64_t>(r);
    return DispStatus::Ok;
  }
  default: return CPanelControl::Invoke(dispid, args, result);
  }
}

} // namespace ui
