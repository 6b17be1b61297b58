/*
 * Implements the control as its host sees it: interfaces and lifetime, event sinks, saved
 * properties, window creation, and the setters and methods for markers, channels and text fields.
 * A property setter typically checks its value, stores it, passes it to the object that draws it,
 * marks the control modified and asks the site for a repaint. Loaded properties take another path:
 * Load fills the members, and OnCreate hands them to the markers, traces and working borders.
 * Channels live in two parallel tables, chanMarkers_ for drawing and chanRecs_ for the recorded
 * settings, which must keep equal length.
 */
#include "CPlotraCtrl.h"

#include "MemoryBudget.h"
#include "PictureChange.h"
#include "PlotraModule.h"
#include "PlotraResources.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace plotra {

namespace {

// Border widths: negative means none, and no border may be so wide that the
// plot shrinks to nothing (at most 10 plot units: the plot keeps 1/21 of the
// window even with two such borders).
constexpr double kMaxBorder = 10.0;
// -0.5 becomes 0 and 25 becomes 10. A NaN would pass through clamp unchanged, because its
// comparisons are false, so callers test isfinite first.
double BorderWidth(double value) { return std::clamp(value, 0.0, kMaxBorder); }
// A stored border that is no number at all gets its default.
double LoadedBorder(double value, double fallback) { return std::isfinite(value) ? BorderWidth(value) : fallback; }

// MyBool visibility: negative hides, 0 and 1 as given, larger shows.
int32_t ClampVisible(int32_t value) {
  if (value < 0) return 0;
  if (value >= 2) return 1;
  return value;
}

// Low byte of the first UTF-16 code unit of the text (0 for an empty text).
char LabelCharacter(const OleString& text) {
  if (text.empty()) return '\0';
  uint32_t c = static_cast<uint32_t>(text[0]);
  // Where wchar_t has 32 bits, a character can lie beyond 0xFFFF and its first UTF-16 unit is the
  // high surrogate. U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D, so the label byte is 0x3D.
  if (c > 0xFFFF) c = 0xD800 + ((c - 0x10000) >> 10);
  return static_cast<char>(c & 0xFF);
}

// The one-character text of a label byte, read as Latin-1.
OleString LabelText(char label) {
  // Without this cast a signed char above 127 would widen to a negative number; 0xE9 has to become
  // U+00E9.
  const unsigned char byte = static_cast<unsigned char>(label);
  if (byte == 0) return OleString();
  return OleString(1, static_cast<wchar_t>(byte));
}

// Whether a channel table of that size, history and point count may be
// allocated at all.
bool TracesFit(size_t channels, int32_t history, int32_t points) {
  return TraceMemoryFits(channels, history, points, TraceMemoryBudget());
}

}  // namespace

// Loading from an empty bag gives the properties their defaults. That has to come before
// ResizeChannels, which sizes the first channel's trace from m_NumPoints and m_AfterGlowGraphs.
// The registry is built last, when the channel table exists.
CPlotraCtrl::CPlotraCtrl() {
  ModuleObjectCreated();
  com::PropertyBag empty;
  com::PropExchange px(empty, true);
  DoPropExchange(px);
  ResizeChannels(1);
  ResizeTextFields(kInitialTextFields);
  RebuildRegistry();
}

CPlotraCtrl::~CPlotraCtrl() {
  // Gives back the reference that Advise took for each sink still connected.
  for (auto& sink : sinks_) sink.second->Release();
  ModuleObjectDestroyed();
}

// --- IUnknown ---

com::HRESULT CPlotraCtrl::QueryInterface(const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  // The class has several interface bases, so IUnknown is always answered through the same one:
  // callers compare IUnknown pointers to tell whether two interfaces belong to one object.
  if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == IID__DPlotra) {
    *out = static_cast<_DPlotra*>(this);
  } else if (iid == com::IID_IEventSource) {
    *out = static_cast<com::IEventSource*>(this);
  } else if (iid == com::IID_IPersistPropertyBag) {
    *out = static_cast<com::IPersistPropertyBag*>(this);
  } else if (iid == com::IID_IControlWindow) {
    *out = static_cast<com::IControlWindow*>(this);
  } else if (iid == com::IID_ISpecifyPropertyPages) {
    *out = static_cast<com::ISpecifyPropertyPages*>(this);
  } else if (iid == IID_IPlotraView) {
    *out = static_cast<IPlotraView*>(this);
  } else {
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  // The caller receives a reference of its own and has to Release it.
  AddRef();
  return com::S_OK;
}

uint32_t CPlotraCtrl::AddRef() { return ++refs_; }

uint32_t CPlotraCtrl::Release() {
  // The count is copied because refs_ no longer exists after the delete.
  const uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

// --- Events ---

com::HRESULT CPlotraCtrl::Advise(com::IDispatch* sink, uint32_t* cookie) {
  if (!sink || !cookie) return com::E_POINTER;
  sink->AddRef();
  *cookie = nextCookie_++;
  sinks_.emplace_back(*cookie, sink);
  return com::S_OK;
}

com::HRESULT CPlotraCtrl::Unadvise(uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return com::E_INVALIDARG;
  com::IDispatch* sink = it->second;
  // The entry leaves the table before Release, which may destroy the sink, so the table never
  // holds a dead pointer.
  sinks_.erase(it);
  sink->Release();
  return com::S_OK;
}

void CPlotraCtrl::FireEvent(com::DISPID id, const com::Variant* args, size_t argCount) {
  // A sink may disconnect itself while handling the event.
  auto sinks = sinks_;
  // The extra references keep the copied sinks alive if Unadvise drops the table's reference
  // during the loop. A sink that an earlier one disconnects still receives this event.
  for (auto& s : sinks) s.second->AddRef();
  for (auto& s : sinks) s.second->Invoke(id, com::InvokeKind::Method, args, argCount, nullptr);
  for (auto& s : sinks) s.second->Release();
}

void CPlotraCtrl::FireOnParametersChanged() { FireEvent(eventid::OnParametersChanged, nullptr, 0); }

void CPlotraCtrl::FireOnRClickField(int32_t fieldIndex) {
  const com::Variant arg(fieldIndex);
  FireEvent(eventid::OnRClickField, &arg, 1);
}

// --- Persistence ---

void CPlotraCtrl::DoPropExchange(com::PropExchange& px) {
  MarkPictureChanged();  // loading may change any property
  // Loading writes straight into the members, so the old sizes are saved here for the fallback
  // below.
  const int32_t previousPoints = m_NumPoints;
  const int16_t previousGraphs = m_AfterGlowGraphs;
  uint32_t version = kVersion;
  px.Version(version, kVersion);
  px.Color(L"ClrBgr", m_ClrBgr, 0);
  px.Color(L"ClrText", m_ClrText, 0);
  px.Color(L"ClrGrid", m_ClrGrid, 6908265);
  px.Color(L"ClrMarkerX", m_ClrMarkerX, 255);
  px.Color(L"ClrMarkerY", m_ClrMarkerY, 0xff0000);
  px.Color(L"ClrSynchLevel", m_ClrSynchLevel, 9234160);
  px.Color(L"ClrDelay", m_ClrDelay, 9234160);
  px.Long(L"Flat", m_Flat, 0);
  px.Double(L"MarkerX1Pos", m_MarkerX1Pos, 0.25);
  px.Double(L"MarkerX2Pos", m_MarkerX2Pos, 0.75);
  px.Double(L"MarkerY1Pos", m_MarkerY1Pos, 0.25);
  px.Double(L"MarkerY2Pos", m_MarkerY2Pos, 0.75);
  px.Double(L"SynchLevelPos", m_SynchLevelPos, 0.8);
  px.Double(L"DelayPos", m_DelayPos, 0.5);
  px.Long(L"VisibleMarkerX", m_VisibleMarkerX, 1);
  px.Long(L"VisibleMarkerY", m_VisibleMarkerY, 1);
  px.Long(L"VisibleSynchLevel", m_VisibleSynchLevel, 1);
  px.Long(L"VisibleDelay", m_VisibleDelay, 1);
  px.String(L"FontName", m_FontName, L"Arial");
  px.Long(L"FontSize", m_FontSize, 14);
  px.Short(L"NumFields", m_NumFields, 30);
  px.Long(L"NumPoints", m_NumPoints, 10000);
  px.Short(L"ChannelCount", m_ChannelCount, 0);
  px.Short(L"AfterGlowStyle", m_AfterGlowStyle, 0);
  px.Short(L"AfterGlowCount", m_AfterGlowGraphs, 1);
  px.Double(L"LeftBorder", m_LeftBorder, 0.1);
  px.Double(L"RightBorder", m_RightBorder, 0.4);
  px.Double(L"TopBorder", m_TopBorder, 0.1);
  px.Double(L"BottomBorder", m_BottomBorder, 0.3);
  px.Long(L"IndFirstVisible", m_IndFirstVisible, 1);
  // Has to follow NumPoints, whose value is the default here: a bag with 5000 points and no
  // visible count yields 5000.
  px.Long(L"NumPointsVisible", m_NumPointsVisible, m_NumPoints);
  if (px.IsLoading()) {
    // These are applied at window creation: a damaged or edited bag must not
    // size the traces, or put the plot, outside what the setters allow.
    m_NumPoints = std::clamp(m_NumPoints, 2, 100000);
    m_AfterGlowGraphs = std::max<int16_t>(m_AfterGlowGraphs, 1);
    // Traces the machine cannot hold are refused: the sizes stay as they were.
    if (!TracesFit(chanMarkers_.size(), m_AfterGlowGraphs, m_NumPoints) &&
        TracesFit(chanMarkers_.size(), std::max<int16_t>(previousGraphs, 1), std::clamp(previousPoints, 2, 100000))) {
      // Reached only when the new sizes do not fit and the old ones do. If neither pair fits, the
      // clamped new sizes stay.
      m_NumPoints = std::clamp(previousPoints, 2, 100000);
      m_AfterGlowGraphs = std::max<int16_t>(previousGraphs, 1);
    }
    m_LeftBorder = LoadedBorder(m_LeftBorder, 0.1);
    m_RightBorder = LoadedBorder(m_RightBorder, 0.4);
    m_TopBorder = LoadedBorder(m_TopBorder, 0.1);
    m_BottomBorder = LoadedBorder(m_BottomBorder, 0.3);
  }
}

com::HRESULT CPlotraCtrl::InitNew() {
  com::PropertyBag empty;
  return Load(empty);
}

com::HRESULT CPlotraCtrl::Load(const com::PropertyBag& bag) {
  PictureChange change(*this);
  // The exchange takes a bag it can write to, so it gets a copy and the host's const bag stays
  // untouched.
  com::PropertyBag copy = bag;
  com::PropExchange px(copy, true);
  DoPropExchange(px);
  // The members now match the bag, so there is nothing to save yet.
  modified_ = false;
  return com::S_OK;
}

com::HRESULT CPlotraCtrl::Save(com::PropertyBag& bag, bool clearDirty) {
  com::PropExchange px(bag, false);
  // The same exchange serves saving. IsLoading is false then, so the limits are skipped and the
  // members are written as they stand.
  DoPropExchange(px);
  if (clearDirty) modified_ = false;
  return com::S_OK;
}

com::HRESULT CPlotraCtrl::IsDirty() { return modified_ ? com::S_OK : com::S_FALSE; }

com::HRESULT CPlotraCtrl::GetPages(std::vector<com::CLSID>* pages) {
  if (!pages) return com::E_POINTER;
  // Callers of a COM-style method expect a result code, so the exception must not leave it.
  try {
    pages->assign(1, CLSID_PlotraPropPage);
  } catch (const std::bad_alloc&) {
    return com::E_OUTOFMEMORY;
  }
  return com::S_OK;
}

// --- Window ---

com::HRESULT CPlotraCtrl::SetSite(com::IControlSite* site) {
  // Null is allowed and detaches the control: Redraw, SetModifiedFlag and AboutBox test site_
  // before using it.
  site_ = site;
  return com::S_OK;
}

// Carries the stored properties over to the objects that draw. It is needed after a Load, which
// fills only the members; a setter has usually updated both sides already. Channel settings come
// from chanRecs_, so a value written to a marker alone is replaced here if the record holds one
// for it.
com::HRESULT CPlotraCtrl::OnCreate() {
  PictureChange change(*this);
  windowCreated_ = true;
  left_ = m_LeftBorder;
  right_ = m_RightBorder;
  top_ = m_TopBorder;
  bottom_ = m_BottomBorder;
  font_.faceName = m_FontName;
  bgColour_ = ColorFromOle(m_ClrBgr);
  textColour_ = ColorFromOle(m_ClrText);
  gridColour_ = ColorFromOle(m_ClrGrid);
  for (size_t i = 0; i < chanMarkers_.size(); ++i) {
    CMarkerChan& marker = *chanMarkers_[i];
    const tagCHANREC& rec = chanRecs_[i];
    // The traces were sized when their channels were made, and a Load may have changed both counts
    // since.
    marker.Trace().SetHistoryCount(m_AfterGlowGraphs);
    marker.Trace().SetPointCount(m_NumPoints);
    marker.SetVisible(rec.visible);
    // The record keeps one byte of the label, so a longer text set before the window existed
    // shrinks to one character here.
    marker.SetLabel(LabelText(rec.label));
    marker.SetColor(rec.colour);
    marker.SetLabelColor(rec.labelColour);
  }
  delay_.SetVisible(ClampVisible(m_VisibleDelay));
  delay_.SetLabel(L"T");
  delay_.SetColor(ColorFromOle(m_ClrDelay));
  delay_.SetLabelColor(textColour_);
  delay_.SetPos(m_DelayPos);
  synch_.SetVisible(ClampVisible(m_VisibleSynchLevel));
  synch_.SetColor(ColorFromOle(m_ClrSynchLevel));
  synch_.SetPos(m_SynchLevelPos);
  const GlColor x = ColorFromOle(m_ClrMarkerX), y = ColorFromOle(m_ClrMarkerY);
  x1_.SetVisible(ClampVisible(m_VisibleMarkerX));
  x1_.SetColor(x);
  x1_.SetPos(m_MarkerX1Pos);
  x2_.SetVisible(ClampVisible(m_VisibleMarkerX));
  x2_.SetColor(x);
  x2_.SetPos(m_MarkerX2Pos);
  y1_.SetVisible(ClampVisible(m_VisibleMarkerY));
  y1_.SetColor(y);
  y1_.SetPos(m_MarkerY1Pos);
  y2_.SetVisible(ClampVisible(m_VisibleMarkerY));
  y2_.SetColor(y);
  y2_.SetPos(m_MarkerY2Pos);
  return com::S_OK;
}

com::HRESULT CPlotraCtrl::OnDestroy() {
  MarkPictureChanged();
  // From here on Redraw does nothing, so no repaint is requested for a window that is going away.
  windowCreated_ = false;
  ReleaseGl();
  return com::S_OK;
}

void CPlotraCtrl::SetPlotRectOfTraces(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  MarkPictureChanged();
  for (auto& m : chanMarkers_) m->Trace().SetPlotRect(x0, y0, x1, y1);
}

// --- Helpers ---

void CPlotraCtrl::Redraw() {
  // Silent until the window exists, which lets a host set properties on a control that has only
  // been loaded.
  if (site_ && windowCreated_) site_->InvalidateControl();
}

void CPlotraCtrl::SetModifiedFlag() {
  modified_ = true;
  if (site_) site_->ControlModified();
}

// Resizes both channel tables together. Shrinking passes the textures of the dropped traces to
// orphanTextures_, as their context need not be current here. Growing adds one channel at a time,
// so after a failure the channels added so far remain and the caller has to shrink back, as
// put_ChannelCount does.
bool CPlotraCtrl::ResizeChannels(size_t count) {
  if (count < chanMarkers_.size()) {
    // Their textures go at the next paint, in their context.
    for (size_t i = count; i < chanMarkers_.size(); ++i)
      for (const uint32_t texture : {chanMarkers_[i]->Trace().GlowTexture(), chanMarkers_[i]->Trace().HistoryTexture()})
        if (texture) orphanTextures_.push_back(texture);
    chanMarkers_.resize(count);
    chanRecs_.resize(count);
    return true;
  }
  try {
    // Room for both tables is reserved before any marker is built, so adding a marker and its
    // record below needs no reallocation halfway.
    chanMarkers_.reserve(count);
    chanRecs_.reserve(count);
    while (chanMarkers_.size() < count) {
      auto marker = std::make_unique<CMarkerChan>();
      // A new trace must match the others' point and history counts before it enters the table; if
      // it cannot, it is dropped and the tables still agree.
      if (!marker->Trace().SetPointCount(m_NumPoints) || !marker->Trace().SetHistoryCount(m_AfterGlowGraphs))
        return false;
      chanMarkers_.push_back(std::move(marker));
      chanRecs_.emplace_back();
    }
  } catch (const std::bad_alloc&) {
    // Brings the record table back to the marker table's length, wherever the allocation failed.
    chanRecs_.resize(chanMarkers_.size());
    return false;
  }
  return true;
}

bool CPlotraCtrl::ResizeTextFields(size_t count) {
  const size_t old = fields_.size();
  try {
    fields_.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // When the table shrinks, say from 30 to 10, i starts at 30 and the loop does not run.
  if (glInitialised_)
    for (size_t i = old; i < count; ++i) fields_[i].font = &font_;
  return true;
}

// --- Property setters ---

void CPlotraCtrl::put_ClrBgr(OLE_COLOR value) {
  // The object lives until the method returns, so it spans both the stored property, which Save
  // writes, and the working colour. The other setters open one for the same reason.
  PictureChange change(*this);
  m_ClrBgr = value;
  bgColour_ = ColorFromOle(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_ClrText(OLE_COLOR value) {
  PictureChange change(*this);
  m_ClrText = value;
  textColour_ = ColorFromOle(value);  // the delay label took its colour at window creation
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_ClrGrid(OLE_COLOR value) {
  PictureChange change(*this);
  m_ClrGrid = value;
  gridColour_ = ColorFromOle(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_ClrMarkerX(OLE_COLOR value) {
  PictureChange change(*this);
  m_ClrMarkerX = value;
  x1_.SetColor(ColorFromOle(value));
  x2_.SetColor(ColorFromOle(value));
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_ClrMarkerY(OLE_COLOR value) {
  PictureChange change(*this);
  m_ClrMarkerY = value;
  y1_.SetColor(ColorFromOle(value));
  y2_.SetColor(ColorFromOle(value));
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_Flat(int32_t value) {
  PictureChange change(*this);
  m_Flat = value;
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_MarkerX1Pos(double value) {
  PictureChange change(*this);
  // Stored without a limit: a position of 1.3 is saved as 1.3.
  m_MarkerX1Pos = value;
  x1_.SetPos(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_MarkerX2Pos(double value) {
  PictureChange change(*this);
  m_MarkerX2Pos = value;
  x2_.SetPos(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_MarkerY1Pos(double value) {
  PictureChange change(*this);
  m_MarkerY1Pos = value;
  y1_.SetPos(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_MarkerY2Pos(double value) {
  PictureChange change(*this);
  m_MarkerY2Pos = value;
  y2_.SetPos(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_FontName(const OleString& value) {
  PictureChange change(*this);
  m_FontName = value;
  font_.faceName = value;  // the glyphs are rebuilt at the next size change
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_FontSize(int32_t value) {
  PictureChange change(*this);
  m_FontSize = value;
  SetModifiedFlag();
  Redraw();
}

// The markers get 0 or 1 while the property keeps the number it was given: setting VisibleMarkerX
// to 5 stores 5 and shows both markers. OnCreate applies the same clamp. b is null for a marker
// without a partner.
void CPlotraCtrl::SetAllVisibilities(int32_t value, CMarker& a, CMarker* b) {
  a.SetVisible(ClampVisible(value));
  if (b) b->SetVisible(ClampVisible(value));
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_VisibleMarkerX(int32_t value) {
  PictureChange change(*this);
  m_VisibleMarkerX = value;
  SetAllVisibilities(value, x1_, &x2_);
}

void CPlotraCtrl::put_VisibleMarkerY(int32_t value) {
  PictureChange change(*this);
  m_VisibleMarkerY = value;
  SetAllVisibilities(value, y1_, &y2_);
}

void CPlotraCtrl::put_VisibleSynchLevel(int32_t value) {
  PictureChange change(*this);
  m_VisibleSynchLevel = value;
  SetAllVisibilities(value, synch_, nullptr);
}

void CPlotraCtrl::put_VisibleDelay(int32_t value) {
  PictureChange change(*this);
  m_VisibleDelay = value;
  SetAllVisibilities(value, delay_, nullptr);
}

void CPlotraCtrl::put_SynchLevelPos(double value) {
  PictureChange change(*this);
  m_SynchLevelPos = value;
  synch_.SetPos(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_ClrSynchLevel(OLE_COLOR value) {
  PictureChange change(*this);
  m_ClrSynchLevel = value;
  synch_.SetColor(ColorFromOle(value));
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_ClrDelay(OLE_COLOR value) {
  PictureChange change(*this);
  m_ClrDelay = value;
  delay_.SetColor(ColorFromOle(value));
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_DelayPos(double value) {
  PictureChange change(*this);
  // Not clamped, because the delay marker needs the raw value: from 1 up or from 0 down it draws
  // an arrow instead of the flag.
  m_DelayPos = value;
  delay_.SetPos(value);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_NumFields(int16_t value) {
  PictureChange change(*this);
  // A negative count means no fields; without this, the cast to size_t would turn -3 into a huge
  // number.
  const int16_t wanted = std::max<int16_t>(value, 0);
  if (!ResizeTextFields(static_cast<size_t>(wanted))) return;  // out of memory: as it was
  m_NumFields = wanted;
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_NumPoints(int32_t value) {
  PictureChange change(*this);
  const int32_t wanted = std::clamp(value, 2, 100000);
  // Tests the total for all channels before any trace is touched, so a refusal needs no way back.
  if (!TracesFit(chanMarkers_.size(), m_AfterGlowGraphs, wanted)) return;  // as an allocation failure
  for (size_t i = 0; i < chanMarkers_.size(); ++i) {
    if (!chanMarkers_[i]->Trace().SetPointCount(wanted)) {
      // Out of memory: the traces already resized go back (shrinking cannot fail).
      for (size_t k = 0; k < i; ++k) chanMarkers_[k]->Trace().SetPointCount(m_NumPoints);
      return;
    }
  }
  // Stored only after each trace has accepted the count, since the way back above still reads the
  // old one.
  m_NumPoints = wanted;
  SetModifiedFlag();
}

void CPlotraCtrl::put_ChannelCount(int16_t value) {
  PictureChange change(*this);
  const int16_t wanted = value <= 0 ? int16_t{1} : value;
  // A failed ResizeChannels can leave some of the new channels behind. Going from 2 to 8 and
  // failing at 5, the second call cuts the tables back to 2.
  const size_t before = chanMarkers_.size();
  if (!TracesFit(static_cast<size_t>(wanted), m_AfterGlowGraphs, m_NumPoints)) return;
  if (!ResizeChannels(static_cast<size_t>(wanted))) {
    // Out of memory: back to the old table; its records may have moved.
    ResizeChannels(before);
    RebuildRegistry();
    return;
  }
  m_ChannelCount = wanted;
  // Growing may have moved the records and shrinking removes some, so the registry is built again
  // after the tables settle.
  RebuildRegistry();
  SetModifiedFlag();
}

void CPlotraCtrl::put_AfterGlowStyle(int16_t value) {
  PictureChange change(*this);
  // Values outside the range go to its nearer end: 7 becomes 2 and -1 becomes 0.
  m_AfterGlowStyle = std::clamp<int16_t>(value, 0, 2);
  for (auto& m : chanMarkers_) m->Trace().SetGlowStyle(m_AfterGlowStyle);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_AfterGlowGraphs(int16_t value) {
  PictureChange change(*this);
  const int16_t wanted = value <= 0 ? int16_t{1} : value;
  if (!TracesFit(chanMarkers_.size(), wanted, m_NumPoints)) return;  // as an allocation failure
  for (size_t i = 0; i < chanMarkers_.size(); ++i) {
    if (!chanMarkers_[i]->Trace().SetHistoryCount(wanted)) {
      // Channels 0 to i - 1 had already taken the new count. m_AfterGlowGraphs still holds the old
      // one, because it is assigned only after the loop.
      for (size_t k = 0; k < i; ++k) chanMarkers_[k]->Trace().SetHistoryCount(m_AfterGlowGraphs);
      return;
    }
  }
  m_AfterGlowGraphs = wanted;
  SetModifiedFlag();
  Redraw();
}

// Shared by the four border setters. It writes the saved property and its working copy together,
// so they agree without waiting for OnCreate, and marks the projection for renewal. A width of 12
// is stored as 10, but infinity is refused, not cut to 10.
void CPlotraCtrl::SetBorder(double& property, double& working, double value) {
  PictureChange change(*this);
  if (!std::isfinite(value)) return;  // no width at all: the border stays as it is
  property = BorderWidth(value);
  working = property;
  projectionDirty_ = true;
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_LeftBorder(double value) { SetBorder(m_LeftBorder, left_, value); }
void CPlotraCtrl::put_RightBorder(double value) { SetBorder(m_RightBorder, right_, value); }
void CPlotraCtrl::put_TopBorder(double value) { SetBorder(m_TopBorder, top_, value); }
void CPlotraCtrl::put_BottomBorder(double value) { SetBorder(m_BottomBorder, bottom_, value); }

void CPlotraCtrl::put_IndFirstVisible(int32_t value) {
  PictureChange change(*this);
  // The index counts from 0, so 10000 points allow 0 to 9999. m_NumPoints is kept at 2 or more, so
  // the upper limit stays above the lower one, as clamp requires.
  m_IndFirstVisible = std::clamp(value, 0, m_NumPoints - 1);
  for (auto& m : chanMarkers_) m->Trace().SetFirstVisible(m_IndFirstVisible);
  SetModifiedFlag();
  Redraw();
}

void CPlotraCtrl::put_NumPointsVisible(int32_t value) {
  PictureChange change(*this);
  // The limit is the point count alone; the first visible index plays no part in it. Zero is
  // accepted.
  m_NumPointsVisible = std::clamp(value, 0, m_NumPoints);
  for (auto& m : chanMarkers_) m->Trace().SetVisibleCount(m_NumPointsVisible);
  SetModifiedFlag();
  Redraw();
}

// --- Methods ---

void CPlotraCtrl::AboutBox() {
  if (site_) site_->RunModalDialog(AboutBoxDialog());
}

void CPlotraCtrl::Refresh() {
  PictureChange change(*this);
  Redraw();
}

// Pattern of the channel methods: 0 and no change for an index ChannelOk refuses, otherwise 1.
// They call neither SetModifiedFlag nor Redraw, so a host can make several changes and then call
// Refresh. The colour goes into the record as well as the marker, or OnCreate would bring the old
// one back.
uint8_t CPlotraCtrl::SetChannelColor(int32_t Ind, OLE_COLOR ChannelColor) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  const GlColor c = ColorFromOle(ChannelColor);
  chanMarkers_[static_cast<size_t>(Ind)]->SetColor(c);
  chanRecs_[static_cast<size_t>(Ind)].colour = c;
  return 1;
}

uint8_t CPlotraCtrl::SetChannelPos(int32_t Ind, double Position) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  chanRecs_[static_cast<size_t>(Ind)].position = Position;
  // The channel marker passes the position on to its trace as the zero level. OnCreate sets no
  // channel positions, so the marker keeps this one.
  chanMarkers_[static_cast<size_t>(Ind)]->SetPos(Position);
  return 1;
}

uint8_t CPlotraCtrl::SetChannelVisible(int32_t Ind, int32_t Value) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  // Kept as given, not clamped. The channel marker hides only at 0, so -1 shows the channel,
  // whereas -1 hides the cursor, level and delay markers.
  chanRecs_[static_cast<size_t>(Ind)].visible = Value;
  chanMarkers_[static_cast<size_t>(Ind)]->SetVisible(Value);
  return 1;
}

uint8_t CPlotraCtrl::PutPointsChannel(int32_t Ind, const double* YPoints) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  chanMarkers_[static_cast<size_t>(Ind)]->Trace().StoreFrame(YPoints);
  return 1;
}

uint8_t CPlotraCtrl::PutPointsChannelCyc(int32_t Ind, const double* BufBegin, int32_t BufLength,
                                         int32_t StartInd) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  chanMarkers_[static_cast<size_t>(Ind)]->Trace().StoreFrameCyclic(BufBegin, BufLength, StartInd);
  return 1;
}

uint8_t CPlotraCtrl::SetChannelLabel(int32_t Ind, const OleString& Symbol) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  chanMarkers_[static_cast<size_t>(Ind)]->SetLabel(Symbol);
  // The marker takes the whole text but the record one byte: after a label of CH1 the marker holds
  // CH1 and GetChannelLabel returns C.
  chanRecs_[static_cast<size_t>(Ind)].label = LabelCharacter(Symbol);
  return 1;
}

uint8_t CPlotraCtrl::SetChannelTxtColor(int32_t Ind, OLE_COLOR TxtColor) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  const GlColor c = ColorFromOle(TxtColor);
  chanMarkers_[static_cast<size_t>(Ind)]->SetLabelColor(c);
  chanRecs_[static_cast<size_t>(Ind)].labelColour = c;
  return 1;
}

uint8_t CPlotraCtrl::SetChannelStyle(int32_t Ind, int32_t Style) {
  PictureChange change(*this);
  if (!ChannelOk(Ind)) return 0;
  chanMarkers_[static_cast<size_t>(Ind)]->Trace().SetGraphStyle(static_cast<uint32_t>(Style));
  return 1;
}

OLE_COLOR CPlotraCtrl::GetChannelColor(int32_t Ind) {
  // A refused index gives 0, which is also black, so the result alone does not reveal a wrong
  // index.
  return ChannelOk(Ind) ? ColorToOle(chanRecs_[static_cast<size_t>(Ind)].colour) : 0;
}

double CPlotraCtrl::GetChannelPos(int32_t Ind) {
  // Reads the marker, not the record, so a position set on the marker alone is reported too.
  return ChannelOk(Ind) ? chanMarkers_[static_cast<size_t>(Ind)]->Pos() : 0.0;
}

int32_t CPlotraCtrl::GetChannelVisible(int32_t Ind) {
  return ChannelOk(Ind) && chanRecs_[static_cast<size_t>(Ind)].visible != 0 ? 1 : 0;
}

OleString CPlotraCtrl::GetChannelLabel(int32_t Ind) {
  return ChannelOk(Ind) ? LabelText(chanRecs_[static_cast<size_t>(Ind)].label) : OleString();
}

int32_t CPlotraCtrl::GetChannelStyle(int32_t Ind) {
  return ChannelOk(Ind) ? chanMarkers_[static_cast<size_t>(Ind)]->Trace().GraphStyle() : 0;
}

// The text field methods follow the channel ones: an index FieldOk refuses gives 0 and changes
// nothing, and a repaint waits for Refresh or another setter. Coordinates are stored without a
// range check.
uint8_t CPlotraCtrl::SetTextFieldX(int32_t Ind, double coordX) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  fields_[static_cast<size_t>(Ind)].x = coordX;
  return 1;
}

uint8_t CPlotraCtrl::SetTextFieldY(int32_t Ind, double coordY) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  fields_[static_cast<size_t>(Ind)].y = coordY;
  return 1;
}

uint8_t CPlotraCtrl::SetTextFieldTxtColor(int32_t Ind, OLE_COLOR TxtColor) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  fields_[static_cast<size_t>(Ind)].textColour = ColorFromOle(TxtColor);
  return 1;
}

uint8_t CPlotraCtrl::SetTextFieldClrBgr(int32_t Ind, OLE_COLOR ClrBgr) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  fields_[static_cast<size_t>(Ind)].backgroundColour = ColorFromOle(ClrBgr);
  return 1;
}

uint8_t CPlotraCtrl::SetTextFieldVisible(int32_t Ind, uint8_t Visible) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  // Any non-zero byte means visible, so after setting 255 the getter returns 1.
  fields_[static_cast<size_t>(Ind)].visible = Visible != 0;
  return 1;
}

uint8_t CPlotraCtrl::SetTextFieldText(int32_t Ind, const OleString& Txt) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  fields_[static_cast<size_t>(Ind)].text = Txt;
  return 1;
}

uint8_t CPlotraCtrl::SetTextFieldAlign(int32_t Ind, int32_t Align) {
  PictureChange change(*this);
  if (!FieldOk(Ind)) return 0;
  // Stored without a check, so the getter returns exactly the number given here.
  fields_[static_cast<size_t>(Ind)].align = Align;
  return 1;
}

double CPlotraCtrl::GetTextFieldX(int32_t Ind) { return FieldOk(Ind) ? fields_[static_cast<size_t>(Ind)].x : 0.0; }
double CPlotraCtrl::GetTextFieldY(int32_t Ind) { return FieldOk(Ind) ? fields_[static_cast<size_t>(Ind)].y : 0.0; }

OLE_COLOR CPlotraCtrl::GetTextFieldTextColor(int32_t Ind) {
  return FieldOk(Ind) ? ColorToOle(fields_[static_cast<size_t>(Ind)].textColour) : 0;
}

OLE_COLOR CPlotraCtrl::GetTextFieldClrBgr(int32_t Ind) {
  return FieldOk(Ind) ? ColorToOle(fields_[static_cast<size_t>(Ind)].backgroundColour) : 0;
}

uint8_t CPlotraCtrl::GetTextFieldVisible(int32_t Ind) {
  return FieldOk(Ind) && fields_[static_cast<size_t>(Ind)].visible ? 1 : 0;
}

OleString CPlotraCtrl::GetTextFieldText(int32_t Ind) {
  // A refused index gives an empty text, just as a field with no text does.
  return FieldOk(Ind) ? fields_[static_cast<size_t>(Ind)].text : OleString();
}

int32_t CPlotraCtrl::GetTextFieldAlign(int32_t Ind) {
  return FieldOk(Ind) ? fields_[static_cast<size_t>(Ind)].align : 0;
}

void CPlotraCtrl::ResetAfterGlow() {
  PictureChange change(*this);
  // Resets the traces of hidden channels too, and does not itself ask for a repaint.
  for (auto& m : chanMarkers_) m->Trace().ResetGlow();
}

void CPlotraCtrl::PushToClipBoard() {
  PictureChange change(*this);
  // This call copies nothing: it leaves a request and asks for a paint. The flag is set before
  // Redraw, so a paint that runs at once already sees it. Without a site or window, Redraw does
  // nothing and the request stays set.
  clipboardPending_ = true;
  Redraw();
}

}  // namespace plotra
