// A display control for tests: it keeps every property and the channel and
// text-field tables like the real control's surface, and records the frames it
// is handed, so a test can see exactly what the oscilloscope shows.
#ifndef VELMORA_TESTS_RECORDINGPLOTRA_H
#define VELMORA_TESTS_RECORDINGPLOTRA_H

#include <plotra/DPlotra.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::testing {

// Implements the plotting control's interface without drawing anything, keeping what it is told in
// public members that a test can read directly. Numeric properties go by name into one map, while
// channel and text-field setters change two vectors through bounds-checked helpers that answer 1
// when the index exists and 0 when it does not. Both frame calls look up NumPoints at the moment
// of the call to decide how many samples to copy, so that property has to be set before a frame is
// handed over. The count setters resize the vectors and so decide which indexes are accepted
// afterwards.
class RecordingPlotra final : public plotra::_DPlotra {
 public:
  using OLE_COLOR = plotra::OLE_COLOR;
  using OleString = plotra::OleString;

  struct Channel {
    OLE_COLOR color = 0, textColor = 0;
    double pos = 0;
    int32_t visible = 1, style = 1;
    OleString label = L" ";
    std::vector<double> lastFrame;  // the last frame handed over, in display order
    int frames = 0;                 // frames handed over
    int cyclicStart = -1;           // StartInd of the last cyclic store, -1 for a plain one
    int cyclicLength = 0;           // BufLength of the last cyclic store
  };
  struct Field {
    double x = 0, y = 0;
    OLE_COLOR color = 0, background = 0;
    uint8_t visible = 0;
    int32_t align = 3;
    OleString text;
  };

  // Recorded state.
  std::vector<Channel> channels = std::vector<Channel>(1);
  // Indexes 0 to 29 are accepted until put_NumFields changes the size.
  std::vector<Field> fields = std::vector<Field>(30);
  int refreshes = 0;
  int afterGlowResets = 0;
  // Holds only properties that were put, so a test can tell an untouched property from one set to
  // its default. A double represents every 32-bit integer exactly, so colours and counts survive
  // the round trip.
  std::map<std::string, double> numbers;  // every numeric property by name
  OleString fontName = L"Arial";

  // IUnknown / IDispatch: not used through dispatch in these tests.
  com::HRESULT QueryInterface(const com::IID&, void** out) override {
    // COM expects the out pointer to be null when the interface is refused.
    if (out) *out = nullptr;
    return com::E_NOINTERFACE;
  }
  // The count is a constant and Release deletes nothing: whoever declares the object, such as a
  // rig holding it as a member, decides its lifetime.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  com::HRESULT Invoke(com::DISPID, com::InvokeKind, const com::Variant*, size_t,
                      com::Variant*) override {
    return com::DISP_E_MEMBERNOTFOUND;
  }
  com::HRESULT GetIDOfName(const std::wstring&, com::DISPID*) override {
    return com::DISP_E_UNKNOWNNAME;
  }

// The stringised name is the map key for both accessors, so getter and setter cannot drift apart.
// The getter passes its default to Get and casts the stored double back to the declared type.
#define VELMORA_RECORDED_PROPERTY(Type, Name, Default)                     \
  Type get_##Name() override { return static_cast<Type>(Get(#Name, Default)); } \
  void put_##Name(Type v) override { numbers[#Name] = static_cast<double>(v); }
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrBgr, 0)
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrText, 0)
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrGrid, 0x696969)
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrMarkerX, 255)
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrMarkerY, 0xff0000)
  VELMORA_RECORDED_PROPERTY(int32_t, Flat, 0)
  VELMORA_RECORDED_PROPERTY(double, MarkerX1Pos, 0.25)
  VELMORA_RECORDED_PROPERTY(double, MarkerX2Pos, 0.75)
  VELMORA_RECORDED_PROPERTY(double, MarkerY1Pos, 0.25)
  VELMORA_RECORDED_PROPERTY(double, MarkerY2Pos, 0.75)
  VELMORA_RECORDED_PROPERTY(int32_t, FontSize, 14)
  VELMORA_RECORDED_PROPERTY(int32_t, VisibleMarkerX, 1)
  VELMORA_RECORDED_PROPERTY(int32_t, VisibleMarkerY, 1)
  VELMORA_RECORDED_PROPERTY(int32_t, VisibleSynchLevel, 1)
  VELMORA_RECORDED_PROPERTY(double, SynchLevelPos, 0.8)
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrSynchLevel, 0x8ce6f0)
  VELMORA_RECORDED_PROPERTY(int32_t, VisibleDelay, 1)
  VELMORA_RECORDED_PROPERTY(OLE_COLOR, ClrDelay, 0x8ce6f0)
  VELMORA_RECORDED_PROPERTY(double, DelayPos, 0.5)
  VELMORA_RECORDED_PROPERTY(int32_t, NumPoints, 10000)
  VELMORA_RECORDED_PROPERTY(int16_t, AfterGlowStyle, 0)
  VELMORA_RECORDED_PROPERTY(int16_t, AfterGlowGraphs, 1)
  VELMORA_RECORDED_PROPERTY(double, LeftBorder, 0.1)
  VELMORA_RECORDED_PROPERTY(double, RightBorder, 0.4)
  VELMORA_RECORDED_PROPERTY(double, TopBorder, 0.1)
  VELMORA_RECORDED_PROPERTY(double, BottomBorder, 0.3)
  VELMORA_RECORDED_PROPERTY(int32_t, IndFirstVisible, 1)
  VELMORA_RECORDED_PROPERTY(int32_t, NumPointsVisible, 10000)
#undef VELMORA_RECORDED_PROPERTY

  OleString get_FontName() override { return fontName; }
  void put_FontName(const OleString& v) override { fontName = v; }
  int16_t get_NumFields() override { return static_cast<int16_t>(fields.size()); }
  // A negative count becomes 0. Shrinking drops the fields at the end, growing keeps the existing
  // ones and appends default fields.
  void put_NumFields(int16_t v) override { fields.resize(v < 0 ? 0 : v); }
  int16_t get_ChannelCount() override { return static_cast<int16_t>(channels.size()); }
  // At least one channel always remains: 0 or a negative count gives 1. A count of 3 makes indexes
  // 0 to 2 valid, and shrinking discards the frames recorded for the removed channels.
  void put_ChannelCount(int16_t v) override { channels.resize(v <= 0 ? 1 : v); }

  void AboutBox() override {}
  void Refresh() override { ++refreshes; }
  void ResetAfterGlow() override { ++afterGlowResets; }
  void PushToClipBoard() override {}

  uint8_t SetChannelColor(int32_t i, OLE_COLOR c) override { return Ch(i, [&](Channel& ch) { ch.color = c; }); }
  uint8_t SetChannelPos(int32_t i, double p) override { return Ch(i, [&](Channel& ch) { ch.pos = p; }); }
  uint8_t SetChannelVisible(int32_t i, int32_t v) override { return Ch(i, [&](Channel& ch) { ch.visible = v; }); }
  uint8_t SetChannelLabel(int32_t i, const OleString& s) override { return Ch(i, [&](Channel& ch) { ch.label = s; }); }
  uint8_t SetChannelTxtColor(int32_t i, OLE_COLOR c) override { return Ch(i, [&](Channel& ch) { ch.textColor = c; }); }
  uint8_t SetChannelStyle(int32_t i, int32_t s) override { return Ch(i, [&](Channel& ch) { ch.style = s; }); }
  uint8_t PutPointsChannel(int32_t i, const double* y) override {
    return Ch(i, [&](Channel& ch) {
      // No length is passed in, so y must hold at least NumPoints values, which is 10000 while the
      // property has never been put.
      const int n = get_NumPoints();
      ch.lastFrame.assign(y, y + n);
      // Only the start is reset here; cyclicLength keeps its older value, so it describes the last
      // frame only when cyclicStart is not -1.
      ch.cyclicStart = -1;
      ++ch.frames;
    });
  }
  uint8_t PutPointsChannelCyc(int32_t i, const double* buf, int32_t len, int32_t start) override {
    return Ch(i, [&](Channel& ch) {
      const int n = get_NumPoints();
      ch.lastFrame.resize(n);
      // Unrolls the ring into display order: with len 5, start 3 and n 4 it reads indexes 3, 4, 0,
      // 1. len must be positive and start not negative, because % keeps the sign of its left
      // operand. When n exceeds len, the samples repeat.
      for (int k = 0; k < n; ++k) ch.lastFrame[k] = buf[(start + k) % len];
      // Stored as passed, not reduced modulo len.
      ch.cyclicStart = start;
      ch.cyclicLength = len;
      ++ch.frames;
    });
  }
  OLE_COLOR GetChannelColor(int32_t i) override { return Valid(i) ? channels[i].color : 0; }
  double GetChannelPos(int32_t i) override { return Valid(i) ? channels[i].pos : 0.0; }
  // Reduces any nonzero stored value to 1; a hidden channel and an invalid index both read as 0.
  int32_t GetChannelVisible(int32_t i) override { return Valid(i) && channels[i].visible ? 1 : 0; }
  OleString GetChannelLabel(int32_t i) override { return Valid(i) ? channels[i].label : OleString(); }
  int32_t GetChannelStyle(int32_t i) override { return Valid(i) ? channels[i].style : 0; }

  uint8_t SetTextFieldX(int32_t i, double v) override { return Fd(i, [&](Field& f) { f.x = v; }); }
  uint8_t SetTextFieldY(int32_t i, double v) override { return Fd(i, [&](Field& f) { f.y = v; }); }
  uint8_t SetTextFieldTxtColor(int32_t i, OLE_COLOR c) override { return Fd(i, [&](Field& f) { f.color = c; }); }
  uint8_t SetTextFieldClrBgr(int32_t i, OLE_COLOR c) override { return Fd(i, [&](Field& f) { f.background = c; }); }
  // Normalised to 0 or 1 on the way in, whereas SetChannelVisible stores the raw value and its
  // getter does the reduction.
  uint8_t SetTextFieldVisible(int32_t i, uint8_t v) override { return Fd(i, [&](Field& f) { f.visible = v != 0; }); }
  uint8_t SetTextFieldText(int32_t i, const OleString& s) override { return Fd(i, [&](Field& f) { f.text = s; }); }
  uint8_t SetTextFieldAlign(int32_t i, int32_t a) override { return Fd(i, [&](Field& f) { f.align = a; }); }
  double GetTextFieldX(int32_t i) override { return FieldAt(i).x; }
  double GetTextFieldY(int32_t i) override { return FieldAt(i).y; }
  OLE_COLOR GetTextFieldTextColor(int32_t i) override { return FieldAt(i).color; }
  OLE_COLOR GetTextFieldClrBgr(int32_t i) override { return FieldAt(i).background; }
  uint8_t GetTextFieldVisible(int32_t i) override { return FieldAt(i).visible; }
  OleString GetTextFieldText(int32_t i) override { return FieldAt(i).text; }
  int32_t GetTextFieldAlign(int32_t i) override { return FieldAt(i).align; }

 private:
  // Uses find rather than operator[], so reading a property never adds an entry to the record of
  // puts.
  double Get(const char* name, double fallback) const {
    auto it = numbers.find(name);
    return it == numbers.end() ? fallback : it->second;
  }
  bool Valid(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(channels.size()); }
  // Runs f on the channel only when the index is valid. A rejected frame call therefore neither
  // reads the caller's samples nor raises the frame count.
  template <typename F> uint8_t Ch(int32_t i, F f) {
    if (!Valid(i)) return 0;
    f(channels[i]);
    return 1;
  }
  template <typename F> uint8_t Fd(int32_t i, F f) {
    if (i < 0 || i >= static_cast<int32_t>(fields.size())) return 0;
    f(fields[i]);
    return 1;
  }
  // Returns by value because a bad index yields a temporary default Field; its getters then report
  // 0, an empty text and alignment 3.
  Field FieldAt(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(fields.size()) ? fields[i] : Field();
  }
};

}  // namespace velmora::testing

#endif
