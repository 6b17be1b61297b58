/*
 * Holds one plot display as a single reference-counted object that faces its host through
 * component interfaces and its window through IPlotraView. Values set by the host stay in the m_
 * members, which the getters hand back unchanged, while drawing and input have working copies,
 * such as left_ beside m_LeftBorder or x1_ beside m_MarkerX1Pos, so the two sets must be kept in
 * step. A change to what is shown also has to raise pictureGeneration_, because a paint may
 * otherwise show the kept picture again. The inline conversions from pixels divide by sx_ and sy_,
 * so a paint must have set these scales first.
 */
#pragma once
// The display control: the surface _DPlotra with its properties, methods and
// events, persistence through a property bag, and the working state that
// drawing and mouse handling use (channels with their traces, text fields,
// markers, borders, colours, font and flags).
#include "CDispRegistry.h"
#include "ChanRec.h"
#include "CHMarker.h"
#include "CMarkerChan.h"
#include "CMarkerDelay.h"
#include "CMarkerSynch.h"
#include "CPictureCache.h"
#include "CVMarker.h"
#include "GlColor.h"
#include "GlFont.h"
#include "TextField.h"

#include <com/Control.h>
#include <com/PropExchange.h>
#include <com/PropertyPage.h>
#include <plotra/DPlotra.h>
#include <plotra/PlotraView.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace plotra {

// Each interface base is a subobject with its own function table, so a pointer that leaves as
// void, as in QueryInterface, has to be cast to the requested interface first. AddRef and Release
// are overridden once and serve the bases that declare them with one shared count.
class CPlotraCtrl final : public _DPlotra,
                          public com::IEventSource,
                          public com::IPersistPropertyBag,
                          public com::IControlWindow,
                          public com::ISpecifyPropertyPages,
                          public IPlotraView {
public:
  static constexpr uint32_t kVersion = 0x00010000;  // 1.0
  static constexpr int kInitialTextFields = 20;

  // Starts with one reference, default properties, one channel and twenty
  // text fields; no window yet.
  CPlotraCtrl();
  // A copy would duplicate the reference count and the raw interface pointers without taking
  // references of its own, so copying is ruled out; the unique_ptr table could not be copied
  // anyway.
  CPlotraCtrl(const CPlotraCtrl&) = delete;
  CPlotraCtrl& operator=(const CPlotraCtrl&) = delete;

  // IUnknown
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IDispatch
  com::HRESULT Invoke(com::DISPID id, com::InvokeKind kind, const com::Variant* args, size_t argCount,
                      com::Variant* result) override;
  com::HRESULT GetIDOfName(const std::wstring& name, com::DISPID* id) override;

  // IEventSource
  com::HRESULT Advise(com::IDispatch* sink, uint32_t* cookie) override;
  com::HRESULT Unadvise(uint32_t cookie) override;

  // IPersistPropertyBag
  com::HRESULT InitNew() override;
  com::HRESULT Load(const com::PropertyBag& bag) override;
  com::HRESULT Save(com::PropertyBag& bag, bool clearDirty) override;
  com::HRESULT IsDirty() override;

  // ISpecifyPropertyPages: the control's one page.
  com::HRESULT GetPages(std::vector<com::CLSID>* pages) override;

  // IControlWindow
  com::HRESULT SetSite(com::IControlSite* site) override;
  com::HRESULT OnCreate() override;
  com::HRESULT OnDestroy() override;

  // IPlotraView (CPlotraCtrlPaint.cpp, CPlotraCtrlMouse.cpp)
  com::HRESULT SetHostServices(IPlotraHostServices* services) override;
  com::HRESULT OnPaint(wgl::GlHostContext* context, int32_t width, int32_t height) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnMouseWheel(int32_t screenX, int32_t screenY, int32_t delta) override;
  void OnKeyDown(int32_t key, bool ctrlDown) override;
  void OnTimer(uint32_t id) override;

  // _DPlotra properties
  OLE_COLOR get_ClrBgr() override { return m_ClrBgr; }
  void put_ClrBgr(OLE_COLOR value) override;
  OLE_COLOR get_ClrText() override { return m_ClrText; }
  void put_ClrText(OLE_COLOR value) override;
  OLE_COLOR get_ClrGrid() override { return m_ClrGrid; }
  void put_ClrGrid(OLE_COLOR value) override;
  OLE_COLOR get_ClrMarkerX() override { return m_ClrMarkerX; }
  void put_ClrMarkerX(OLE_COLOR value) override;
  OLE_COLOR get_ClrMarkerY() override { return m_ClrMarkerY; }
  void put_ClrMarkerY(OLE_COLOR value) override;
  int32_t get_Flat() override { return m_Flat; }
  void put_Flat(int32_t value) override;
  // Reads the property member and not the marker x1_. A move that changed the marker alone would
  // leave the host reading the old position, so both have to be written. The same holds for the
  // other marker, delay and synch positions.
  double get_MarkerX1Pos() override { return m_MarkerX1Pos; }
  void put_MarkerX1Pos(double value) override;
  double get_MarkerX2Pos() override { return m_MarkerX2Pos; }
  void put_MarkerX2Pos(double value) override;
  double get_MarkerY1Pos() override { return m_MarkerY1Pos; }
  void put_MarkerY1Pos(double value) override;
  double get_MarkerY2Pos() override { return m_MarkerY2Pos; }
  void put_MarkerY2Pos(double value) override;
  OleString get_FontName() override { return m_FontName; }
  void put_FontName(const OleString& value) override;
  int32_t get_FontSize() override { return m_FontSize; }
  void put_FontSize(int32_t value) override;
  int32_t get_VisibleMarkerX() override { return m_VisibleMarkerX; }
  void put_VisibleMarkerX(int32_t value) override;
  int32_t get_VisibleMarkerY() override { return m_VisibleMarkerY; }
  void put_VisibleMarkerY(int32_t value) override;
  int32_t get_VisibleSynchLevel() override { return m_VisibleSynchLevel; }
  void put_VisibleSynchLevel(int32_t value) override;
  double get_SynchLevelPos() override { return m_SynchLevelPos; }
  void put_SynchLevelPos(double value) override;
  OLE_COLOR get_ClrSynchLevel() override { return m_ClrSynchLevel; }
  void put_ClrSynchLevel(OLE_COLOR value) override;
  int32_t get_VisibleDelay() override { return m_VisibleDelay; }
  void put_VisibleDelay(int32_t value) override;
  OLE_COLOR get_ClrDelay() override { return m_ClrDelay; }
  void put_ClrDelay(OLE_COLOR value) override;
  double get_DelayPos() override { return m_DelayPos; }
  void put_DelayPos(double value) override;
  int16_t get_NumFields() override { return m_NumFields; }
  void put_NumFields(int16_t value) override;
  int32_t get_NumPoints() override { return m_NumPoints; }
  void put_NumPoints(int32_t value) override;
  // Reports the property, while ChannelOk checks indexes against the size of chanMarkers_. The two
  // can differ if growing the table runs out of memory, so loops over channels should take their
  // limit from ChannelTableSize.
  int16_t get_ChannelCount() override { return m_ChannelCount; }
  void put_ChannelCount(int16_t value) override;
  int16_t get_AfterGlowStyle() override { return m_AfterGlowStyle; }
  void put_AfterGlowStyle(int16_t value) override;
  int16_t get_AfterGlowGraphs() override { return m_AfterGlowGraphs; }
  void put_AfterGlowGraphs(int16_t value) override;
  double get_LeftBorder() override { return m_LeftBorder; }
  void put_LeftBorder(double value) override;
  double get_RightBorder() override { return m_RightBorder; }
  void put_RightBorder(double value) override;
  double get_TopBorder() override { return m_TopBorder; }
  void put_TopBorder(double value) override;
  double get_BottomBorder() override { return m_BottomBorder; }
  void put_BottomBorder(double value) override;
  int32_t get_IndFirstVisible() override { return m_IndFirstVisible; }
  void put_IndFirstVisible(int32_t value) override;
  int32_t get_NumPointsVisible() override { return m_NumPointsVisible; }
  void put_NumPointsVisible(int32_t value) override;

  // _DPlotra methods
  void AboutBox() override;
  void Refresh() override;
  uint8_t SetChannelColor(int32_t Ind, OLE_COLOR ChannelColor) override;
  uint8_t SetChannelPos(int32_t Ind, double Position) override;
  uint8_t SetChannelVisible(int32_t Ind, int32_t Value) override;
  // No length travels with YPoints, so the callee cannot check it: the caller must supply an array
  // long enough for the current settings.
  uint8_t PutPointsChannel(int32_t Ind, const double* YPoints) override;
  uint8_t SetChannelLabel(int32_t Ind, const OleString& Symbol) override;
  uint8_t SetChannelTxtColor(int32_t Ind, OLE_COLOR TxtColor) override;
  uint8_t SetTextFieldX(int32_t Ind, double coordX) override;
  uint8_t SetTextFieldY(int32_t Ind, double coordY) override;
  uint8_t SetTextFieldTxtColor(int32_t Ind, OLE_COLOR TxtColor) override;
  uint8_t SetTextFieldClrBgr(int32_t Ind, OLE_COLOR ClrBgr) override;
  uint8_t SetTextFieldVisible(int32_t Ind, uint8_t Visible) override;
  uint8_t SetTextFieldText(int32_t Ind, const OleString& Txt) override;
  OLE_COLOR GetChannelColor(int32_t Ind) override;
  double GetChannelPos(int32_t Ind) override;
  int32_t GetChannelVisible(int32_t Ind) override;
  OleString GetChannelLabel(int32_t Ind) override;
  double GetTextFieldX(int32_t Ind) override;
  double GetTextFieldY(int32_t Ind) override;
  OLE_COLOR GetTextFieldTextColor(int32_t Ind) override;
  OLE_COLOR GetTextFieldClrBgr(int32_t Ind) override;
  uint8_t GetTextFieldVisible(int32_t Ind) override;
  OleString GetTextFieldText(int32_t Ind) override;
  uint8_t PutPointsChannelCyc(int32_t Ind, const double* BufBegin, int32_t BufLength, int32_t StartInd) override;
  uint8_t SetTextFieldAlign(int32_t Ind, int32_t Align) override;
  int32_t GetTextFieldAlign(int32_t Ind) override;
  uint8_t SetChannelStyle(int32_t Ind, int32_t Style) override;
  int32_t GetChannelStyle(int32_t Ind) override;
  void ResetAfterGlow() override;
  void PushToClipBoard() override;

  // Persistence in the fixed order of the persisted names.
  void DoPropExchange(com::PropExchange& px);

  // Events, raised by the mouse handling.
  void FireOnParametersChanged();
  void FireOnRClickField(int32_t fieldIndex);

  // Working state, for drawing, input and tests.
  size_t ChannelTableSize() const { return chanMarkers_.size(); }
  // The index is not checked: i must be below ChannelTableSize, which counts chanMarkers_, so
  // chanRecs_ has to be kept at least as long. The reference ends when the record table is
  // resized.
  const tagCHANREC& ChannelRecord(size_t i) const { return chanRecs_[i]; }
  // Dereferences the stored pointer, so besides a valid index the slot must already hold a marker;
  // a table grown with empty slots must be filled before this is called.
  const CMarkerChan& ChannelMarker(size_t i) const { return *chanMarkers_[i]; }
  const std::vector<tagTEXTFIELD>& TextFields() const { return fields_; }
  const CVMarker& MarkerX1() const { return x1_; }
  const CVMarker& MarkerX2() const { return x2_; }
  const CHMarker& MarkerY1() const { return y1_; }
  const CHMarker& MarkerY2() const { return y2_; }
  const CMarkerDelay& DelayMarker() const { return delay_; }
  const CMarkerSynch& SynchMarker() const { return synch_; }
  const GlColor& BackgroundColour() const { return bgColour_; }
  const GlColor& TextColour() const { return textColour_; }
  const GlColor& GridColour() const { return gridColour_; }
  double WorkingLeftBorder() const { return left_; }
  double WorkingRightBorder() const { return right_; }
  double WorkingTopBorder() const { return top_; }
  double WorkingBottomBorder() const { return bottom_; }
  const tagGLFONT& Font() const { return font_; }
  bool ProjectionDirty() const { return projectionDirty_; }
  bool ClipboardPending() const { return clipboardPending_; }
  bool NotifyPending() const { return notifyPending_; }
  bool GlInitialised() const { return glInitialised_; }
  bool WindowCreated() const { return windowCreated_; }
  const CDispRegistry& Registry() const { return registry_; }
  // Pixel scales of the last size change (0 before the first paint).
  double PixelScaleX() const { return sx_; }
  double PixelScaleY() const { return sy_; }
  // Conversions between world coordinates and window pixels (top-left origin).
  int32_t WorldToColumn(double x) const;
  int32_t WorldToRow(double y) const;
  // Takes a column to world x by undoing the scale and then the left border. With sx_ = 200 and
  // left_ = 0.1, column 20 gives 0.1 - 0.1 = 0.0 and column 220 gives 1.1 - 0.1 = 1.0. Needs a
  // non-zero sx_.
  double ColumnToWorld(double column) const { return column / sx_ - left_; }
  // Rows count downwards and world y upwards, hence the subtraction. With sy_ = 100 and top_ =
  // 0.1, row 0 gives 1.1, row 10 gives 1.0 and row 110 gives 0.0. Needs a non-zero sy_.
  double RowToWorld(double row) const { return top_ + 1.0 - row / sy_; }
  // The entry under a window pixel (Algorithms of the registry), -1 for none.
  // Marks the picture changed when the hover it shows changed.
  int32_t HitTestAt(int32_t px, int32_t py);
  // Draw dense frames as per-column envelopes (on by default); off draws
  // every stored vertex, which the benchmarks compare against.
  void SetEnvelopeDrawing(bool on) {
    // Switching the drawing mode changes no data, so without this mark a kept picture drawn in the
    // former mode could be shown again.
    MarkPictureChanged();
    envelopeDrawing_ = on;
  }
  // The picture may have changed: the next paint draws everything. Every
  // operation that can change what is shown calls it (most through
  // PictureChange, with the shared lock).
  void MarkPictureChanged() { pictureGeneration_.fetch_add(1, std::memory_order_relaxed); }
  // Off, every paint draws everything (tests and benchmarks of the drawing).
  void SetPictureCaching(bool on) {
    MarkPictureChanged();
    pictureCaching_ = on;
  }
  // Paints that drew everything and paints that showed the kept picture.
  uint64_t FullPaints() const { return fullPaints_; }
  uint64_t CachedPaints() const { return cachedPaints_; }
  // Hands the plot rectangle (window pixels, origin bottom-left) to every trace.
  void SetPlotRectOfTraces(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

private:
  // Private, so outside code can neither delete the control nor place it on the stack; holders
  // give up their reference through Release instead.
  ~CPlotraCtrl();

  // The limit is the real table size, not m_ChannelCount. With the single channel of a new
  // control, index 0 passes and both 1 and -1 fail. The sign is tested before the cast, because a
  // negative int32_t would turn into a huge size_t.
  bool ChannelOk(int32_t ind) const { return ind >= 0 && static_cast<size_t>(ind) < chanMarkers_.size(); }
  // With the twenty fields of a new control, 0 to 19 pass and 20 fails.
  bool FieldOk(int32_t ind) const { return ind >= 0 && static_cast<size_t>(ind) < fields_.size(); }
  void Redraw();
  void SetModifiedFlag();
  // Both return false when memory runs out (a grown table may stay partly grown).
  bool ResizeChannels(size_t count);
  // The result has to be checked. After false, fields_.size() tells how many fields exist, not the
  // count that was asked for.
  bool ResizeTextFields(size_t count);
  void FireEvent(com::DISPID id, const com::Variant* args, size_t argCount);
  // Takes the property and its working copy by reference, so one routine can serve the four sides.
  // The caller must pass a matching pair, such as m_TopBorder with top_; a mixed pair would make
  // the getter and the drawing disagree.
  void SetBorder(double& property, double& working, double value);
  void SetAllVisibilities(int32_t value, CMarker& a, CMarker* b);

  // Rendering (CPlotraCtrlPaint.cpp).
  void InitOpenGL(wgl::GlHostContext* context, int32_t width, int32_t height);
  void LoadWorldProjection();
  void HandPlotRectToTraces();
  void BuildFont();
  void DrawSunkenFrame(int32_t width, int32_t height);
  void DrawGraticule();
  void DrawSeparators();
  void DrawTextFields();
  void DrawChannels();
  void DrawSingleMarkers();
  void ReleaseGl();
  // The GL objects of the traces and the kept picture are gone with their
  // context (or were just deleted): drops them without GL calls.
  void ForgetGlObjects();
  void ShowMessage(const wchar_t* text, uint32_t style);
  void CopyToClipboardIfAsked(int32_t width, int32_t height);
  // Mouse (CPlotraCtrlMouse.cpp).
  void RebuildRegistry();
  bool TestEntry(const tagDISPREC& entry, double x, double y);
  int32_t FindHit(int32_t px, int32_t py);
  std::vector<int32_t> HoverState() const;
  void Drag(int32_t px, int32_t py);
  void StartNotifyTimer();
  void SetCursor(int32_t cursorId);

  // Starts at 1 for the creator, who owes one Release for it without having called AddRef. Atomic,
  // so that counts changed from different threads are not lost.
  std::atomic<uint32_t> refs_{1};
  // A raw pointer: destroying or overwriting it releases nothing, so a reference held through it
  // must be given back by hand.
  com::IControlSite* site_ = nullptr;
  // Pairs of cookie and subscriber. Erasing a pair does not call Release on the sink, so removal
  // has to do that itself for a reference that was taken.
  std::vector<std::pair<uint32_t, com::IDispatch*>> sinks_;
  // Starts at 1 so that the first cookie is not 0, the value COM clients commonly keep for "not
  // connected".
  uint32_t nextCookie_ = 1;
  bool modified_ = false;

  // Properties.
  OLE_COLOR m_ClrBgr = 0;
  OLE_COLOR m_ClrText = 0;
  OLE_COLOR m_ClrGrid = 0;
  OLE_COLOR m_ClrMarkerX = 0;
  OLE_COLOR m_ClrMarkerY = 0;
  OLE_COLOR m_ClrSynchLevel = 0;
  OLE_COLOR m_ClrDelay = 0;
  int32_t m_Flat = 0;
  double m_MarkerX1Pos = 0;
  double m_MarkerX2Pos = 0;
  double m_MarkerY1Pos = 0;
  double m_MarkerY2Pos = 0;
  double m_SynchLevelPos = 0;
  double m_DelayPos = 0;
  int32_t m_VisibleMarkerX = 0;
  int32_t m_VisibleMarkerY = 0;
  int32_t m_VisibleSynchLevel = 0;
  int32_t m_VisibleDelay = 0;
  OleString m_FontName;
  int32_t m_FontSize = 0;
  int16_t m_NumFields = 0;
  int32_t m_NumPoints = 0;
  int16_t m_ChannelCount = 0;
  int16_t m_AfterGlowStyle = 0;
  int16_t m_AfterGlowGraphs = 0;
  double m_LeftBorder = 0;
  double m_RightBorder = 0;
  double m_TopBorder = 0;
  double m_BottomBorder = 0;
  int32_t m_IndFirstVisible = 0;
  int32_t m_NumPointsVisible = 0;

  // Working state.
  std::vector<tagCHANREC> chanRecs_;
  // Held by pointer, so a marker keeps its address when the table grows and the vector moves its
  // elements. The records in chanRecs_ and the fields in fields_ are stored by value and have no
  // such stability.
  std::vector<std::unique_ptr<CMarkerChan>> chanMarkers_;
  std::vector<tagTEXTFIELD> fields_;
  CVMarker x1_, x2_;
  CHMarker y1_, y2_;
  CMarkerDelay delay_;
  CMarkerSynch synch_;
  tagGLFONT font_;
  GlColor bgColour_, textColour_, gridColour_;
  // Borders in world units around the plot. With these values the inline conversions put the left
  // window edge at x = -0.1 and the top edge at y = 0.1 + 1.0 = 1.1.
  double left_ = 0.1, right_ = 0.4, top_ = 0.1, bottom_ = 0.3;
  bool notifyPending_ = false;
  bool clipboardPending_ = false;
  // Starts true because no projection has been loaded yet.
  bool projectionDirty_ = true;
  bool glInitialised_ = false;
  bool windowCreated_ = false;

  IPlotraHostServices* services_ = nullptr;
  CDispRegistry registry_;
  wgl::GlHostContext* lastContext_ = nullptr;  // where the font lists live
  // Zero stands for "no size known yet"; the conversions from pixels divide by these.
  double sx_ = 0.0, sy_ = 0.0;
  int32_t paintWidth_ = 0, paintHeight_ = 0;
  bool contextOk_ = false;
  bool fontLists_ = false;
  // GL names have a meaning only in the context, or share group, that made them. The names wait
  // here until that context can be used; deleting them in another one could hit unrelated textures
  // with the same numbers.
  std::vector<uint32_t> orphanTextures_;  // of removed channels, in lastContext_
  bool envelopeDrawing_ = true;
  // Increments from several threads are not lost, but their relaxed order does not make other
  // writes visible. Data changed along with the counter needs its own lock.
  std::atomic<uint64_t> pictureGeneration_{1};
  bool pictureCaching_ = true;
  CPictureCache pictureCache_;
  uint64_t fullPaints_ = 0, cachedPaints_ = 0;
};

}  // namespace plotra
