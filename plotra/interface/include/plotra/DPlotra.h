#pragma once
// The programmable surface of the display control: the dual interface
// _DPlotra (typed C++ calls beside the generic Invoke by dispatch id), the
// event interface _DPlotraEvents, the dispatch ids and the identifiers by
// which hosts create the control.
//
// Typical host code:
//   com::CoCreateInstance(plotra::kPlotraProgId, plotra::IID__DPlotra, (void**)&ctrl);
//   ctrl->put_ChannelCount(3);
//   ctrl->PutPointsChannel(1, samples);   // NumPoints doubles, copied by the call
//   ctrl->Refresh();
//   ctrl->Release();
//
// Property getters are get_<Name>, setters put_<Name>. Methods that take an
// index return 1 on success and 0 (or 0.0 / an empty string) for an index
// outside the channel or text-field table. Out-of-range property values are
// clamped and the clamped value reads back.
#include <com/Dispatch.h>
#include <com/EventSource.h>
#include <plotra/PlotraEnums.h>
#include <plotra/PlotraTypes.h>

#include <atomic>
#include <cstdint>

namespace plotra {

// ProgIDs of the two registered classes.
constexpr const wchar_t* kPlotraProgId = L"PLOTRA.PlotraCtrl.1";
constexpr const wchar_t* kPlotraPropPageProgId = L"PLOTRA.PlotraPropPage.1";

// {0e3cf221-5c2d-47dc-addf-6e1aba3a1e5d} type library PlotraLib 1.0
constexpr com::Guid LIBID_PlotraLib = {0x0e3cf221, 0x5c2d, 0x47dc, {0xad, 0xdf, 0x6e, 0x1a, 0xba, 0x3a, 0x1e, 0x5d}};
// {4fc832d7-8af0-4bc1-af02-96263ef361b7}
constexpr com::IID IID__DPlotra = {0x4fc832d7, 0x8af0, 0x4bc1, {0xaf, 0x02, 0x96, 0x26, 0x3e, 0xf3, 0x61, 0xb7}};
// {278eb549-aa1d-4fcd-8c66-d65593410cf9}
constexpr com::IID DIID__DPlotraEvents = {0x278eb549, 0xaa1d, 0x4fcd, {0x8c, 0x66, 0xd6, 0x55, 0x93, 0x41, 0x0c, 0xf9}};
// {63f571cc-3e1b-4ace-9bed-7610cf75663a} creatable class Plotra
constexpr com::CLSID CLSID_Plotra = {0x63f571cc, 0x3e1b, 0x4ace, {0x9b, 0xed, 0x76, 0x10, 0xcf, 0x75, 0x66, 0x3a}};
// {a9a3c451-e1f5-439f-99ba-89ff0212c046}
constexpr com::CLSID CLSID_PlotraPropPage = {0xa9a3c451, 0xe1f5, 0x439f, {0x99, 0xba, 0x89, 0xff, 0x02, 0x12, 0xc0, 0x46}};

// Dispatch ids of _DPlotra.
namespace dispid {
// Properties.
constexpr com::DISPID ClrBgr = 1;
constexpr com::DISPID ClrText = 2;
constexpr com::DISPID ClrGrid = 4;
constexpr com::DISPID ClrMarkerX = 5;
constexpr com::DISPID ClrMarkerY = 6;
constexpr com::DISPID Flat = 7;
constexpr com::DISPID MarkerX1Pos = 8;
constexpr com::DISPID MarkerX2Pos = 9;
constexpr com::DISPID MarkerY1Pos = 10;
constexpr com::DISPID MarkerY2Pos = 11;
constexpr com::DISPID FontName = 12;
constexpr com::DISPID FontSize = 13;
constexpr com::DISPID VisibleMarkerX = 14;
constexpr com::DISPID VisibleMarkerY = 15;
constexpr com::DISPID VisibleSynchLevel = 22;
constexpr com::DISPID SynchLevelPos = 23;
constexpr com::DISPID ClrSynchLevel = 24;
constexpr com::DISPID VisibleDelay = 28;
constexpr com::DISPID ClrDelay = 29;
constexpr com::DISPID DelayPos = 30;
constexpr com::DISPID NumFields = 33;
constexpr com::DISPID NumPoints = 46;
constexpr com::DISPID ChannelCount = 47;
constexpr com::DISPID AfterGlowStyle = 48;
constexpr com::DISPID AfterGlowGraphs = 52;
constexpr com::DISPID LeftBorder = 56;
constexpr com::DISPID RightBorder = 57;
constexpr com::DISPID TopBorder = 58;
constexpr com::DISPID BottomBorder = 59;
constexpr com::DISPID IndFirstVisible = 77;
constexpr com::DISPID NumPointsVisible = 78;
// Methods.
constexpr com::DISPID AboutBox = com::DISPID_ABOUTBOX;  // -552
constexpr com::DISPID Refresh = 45;
constexpr com::DISPID SetChannelColor = 49;
constexpr com::DISPID SetChannelPos = 50;
constexpr com::DISPID SetChannelVisible = 51;
constexpr com::DISPID PutPointsChannel = 53;
constexpr com::DISPID SetChannelLabel = 54;
constexpr com::DISPID SetChannelTxtColor = 55;
constexpr com::DISPID SetTextFieldX = 60;
constexpr com::DISPID SetTextFieldY = 61;
constexpr com::DISPID SetTextFieldTxtColor = 62;
constexpr com::DISPID SetTextFieldClrBgr = 63;
constexpr com::DISPID SetTextFieldVisible = 64;
constexpr com::DISPID SetTextFieldText = 65;
constexpr com::DISPID GetChannelColor = 66;
constexpr com::DISPID GetChannelPos = 67;
constexpr com::DISPID GetChannelVisible = 68;
constexpr com::DISPID GetChannelLabel = 69;
constexpr com::DISPID GetTextFieldX = 70;
constexpr com::DISPID GetTextFieldY = 71;
constexpr com::DISPID GetTextFieldTextColor = 72;
constexpr com::DISPID GetTextFieldClrBgr = 73;
constexpr com::DISPID GetTextFieldVisible = 74;
constexpr com::DISPID GetTextFieldText = 75;
constexpr com::DISPID PutPointsChannelCyc = 76;
constexpr com::DISPID SetTextFieldAlign = 79;
constexpr com::DISPID GetTextFieldAlign = 80;
constexpr com::DISPID SetChannelStyle = 81;
constexpr com::DISPID GetChannelStyle = 82;
constexpr com::DISPID ResetAfterGlow = 83;
constexpr com::DISPID PushToClipBoard = 84;
}  // namespace dispid

// Dispatch ids of _DPlotraEvents.
namespace eventid {
constexpr com::DISPID OnParametersChanged = 1;
constexpr com::DISPID OnRClickField = 2;
}  // namespace eventid

// Generic invoke mapping: property types travel as I32 (i32 and MyBool),
// I16 (NumFields, ChannelCount, AfterGlowStyle, AfterGlowGraphs), U32
// (OLE_COLOR), F64 (double), Str (strings); method arguments and results as
// in the signatures below (u8 results as U8, pointers as F64Ptr). A property
// put takes one argument, a property get none.
class _DPlotra : public com::IDispatch {
public:
  // --- Properties ---
  virtual OLE_COLOR get_ClrBgr() = 0;
  virtual void put_ClrBgr(OLE_COLOR value) = 0;
  virtual OLE_COLOR get_ClrText() = 0;
  virtual void put_ClrText(OLE_COLOR value) = 0;
  virtual OLE_COLOR get_ClrGrid() = 0;
  virtual void put_ClrGrid(OLE_COLOR value) = 0;
  virtual OLE_COLOR get_ClrMarkerX() = 0;
  virtual void put_ClrMarkerX(OLE_COLOR value) = 0;
  virtual OLE_COLOR get_ClrMarkerY() = 0;
  virtual void put_ClrMarkerY(OLE_COLOR value) = 0;
  virtual int32_t get_Flat() = 0;  // MyBool
  virtual void put_Flat(int32_t value) = 0;
  virtual double get_MarkerX1Pos() = 0;
  virtual void put_MarkerX1Pos(double value) = 0;
  virtual double get_MarkerX2Pos() = 0;
  virtual void put_MarkerX2Pos(double value) = 0;
  virtual double get_MarkerY1Pos() = 0;
  virtual void put_MarkerY1Pos(double value) = 0;
  virtual double get_MarkerY2Pos() = 0;
  virtual void put_MarkerY2Pos(double value) = 0;
  virtual OleString get_FontName() = 0;
  virtual void put_FontName(const OleString& value) = 0;
  virtual int32_t get_FontSize() = 0;
  virtual void put_FontSize(int32_t value) = 0;
  virtual int32_t get_VisibleMarkerX() = 0;  // MyBool
  virtual void put_VisibleMarkerX(int32_t value) = 0;
  virtual int32_t get_VisibleMarkerY() = 0;  // MyBool
  virtual void put_VisibleMarkerY(int32_t value) = 0;
  virtual int32_t get_VisibleSynchLevel() = 0;  // MyBool
  virtual void put_VisibleSynchLevel(int32_t value) = 0;
  virtual double get_SynchLevelPos() = 0;
  virtual void put_SynchLevelPos(double value) = 0;
  virtual OLE_COLOR get_ClrSynchLevel() = 0;
  virtual void put_ClrSynchLevel(OLE_COLOR value) = 0;
  virtual int32_t get_VisibleDelay() = 0;  // MyBool
  virtual void put_VisibleDelay(int32_t value) = 0;
  virtual OLE_COLOR get_ClrDelay() = 0;
  virtual void put_ClrDelay(OLE_COLOR value) = 0;
  virtual double get_DelayPos() = 0;
  virtual void put_DelayPos(double value) = 0;
  virtual int16_t get_NumFields() = 0;
  virtual void put_NumFields(int16_t value) = 0;
  virtual int32_t get_NumPoints() = 0;
  virtual void put_NumPoints(int32_t value) = 0;
  virtual int16_t get_ChannelCount() = 0;
  virtual void put_ChannelCount(int16_t value) = 0;
  virtual int16_t get_AfterGlowStyle() = 0;  // AFTERGLOWSTYLE
  virtual void put_AfterGlowStyle(int16_t value) = 0;
  virtual int16_t get_AfterGlowGraphs() = 0;
  virtual void put_AfterGlowGraphs(int16_t value) = 0;
  virtual double get_LeftBorder() = 0;
  virtual void put_LeftBorder(double value) = 0;
  virtual double get_RightBorder() = 0;
  virtual void put_RightBorder(double value) = 0;
  virtual double get_TopBorder() = 0;
  virtual void put_TopBorder(double value) = 0;
  virtual double get_BottomBorder() = 0;
  virtual void put_BottomBorder(double value) = 0;
  virtual int32_t get_IndFirstVisible() = 0;
  virtual void put_IndFirstVisible(int32_t value) = 0;
  virtual int32_t get_NumPointsVisible() = 0;
  virtual void put_NumPointsVisible(int32_t value) = 0;

  // --- Methods ---
  virtual void AboutBox() = 0;
  virtual void Refresh() = 0;
  virtual uint8_t SetChannelColor(int32_t Ind, OLE_COLOR ChannelColor) = 0;
  virtual uint8_t SetChannelPos(int32_t Ind, double Position) = 0;
  virtual uint8_t SetChannelVisible(int32_t Ind, int32_t Value) = 0;
  // Reads NumPoints doubles from YPoints (may be null: the ring advances only).
  virtual uint8_t PutPointsChannel(int32_t Ind, const double* YPoints) = 0;
  virtual uint8_t SetChannelLabel(int32_t Ind, const OleString& Symbol) = 0;
  virtual uint8_t SetChannelTxtColor(int32_t Ind, OLE_COLOR TxtColor) = 0;
  virtual uint8_t SetTextFieldX(int32_t Ind, double coordX) = 0;
  virtual uint8_t SetTextFieldY(int32_t Ind, double coordY) = 0;
  virtual uint8_t SetTextFieldTxtColor(int32_t Ind, OLE_COLOR TxtColor) = 0;
  virtual uint8_t SetTextFieldClrBgr(int32_t Ind, OLE_COLOR ClrBgr) = 0;
  virtual uint8_t SetTextFieldVisible(int32_t Ind, uint8_t Visible) = 0;
  virtual uint8_t SetTextFieldText(int32_t Ind, const OleString& Txt) = 0;
  virtual OLE_COLOR GetChannelColor(int32_t Ind) = 0;
  virtual double GetChannelPos(int32_t Ind) = 0;
  virtual int32_t GetChannelVisible(int32_t Ind) = 0;
  virtual OleString GetChannelLabel(int32_t Ind) = 0;
  virtual double GetTextFieldX(int32_t Ind) = 0;
  virtual double GetTextFieldY(int32_t Ind) = 0;
  virtual OLE_COLOR GetTextFieldTextColor(int32_t Ind) = 0;
  virtual OLE_COLOR GetTextFieldClrBgr(int32_t Ind) = 0;
  virtual uint8_t GetTextFieldVisible(int32_t Ind) = 0;
  virtual OleString GetTextFieldText(int32_t Ind) = 0;
  // Reads BufBegin[0..BufLength-1]; point k gets BufBegin[(StartInd + k) mod BufLength].
  virtual uint8_t PutPointsChannelCyc(int32_t Ind, const double* BufBegin, int32_t BufLength,
                                      int32_t StartInd) = 0;
  virtual uint8_t SetTextFieldAlign(int32_t Ind, int32_t Align) = 0;  // TEXTALIGN
  virtual int32_t GetTextFieldAlign(int32_t Ind) = 0;
  virtual uint8_t SetChannelStyle(int32_t Ind, int32_t Style) = 0;  // GRAPHSTYLE
  virtual int32_t GetChannelStyle(int32_t Ind) = 0;
  virtual void ResetAfterGlow() = 0;
  virtual void PushToClipBoard() = 0;

protected:
  ~_DPlotra() = default;
};

// The control's events, as a host implements them.
class _DPlotraEvents {
public:
  // Markers, channel zero levels, trigger level or delay were moved by the
  // user; at most one event per 100 ms.
  virtual void OnParametersChanged() = 0;
  // The right mouse button was pressed over visible text field FieldInd.
  virtual void OnRClickField(int32_t FieldInd) = 0;

protected:
  ~_DPlotraEvents() = default;
};

// Connects a typed _DPlotraEvents handler as an event sink: pass it to
// com::IEventSource::Advise. The adapter does not own the handler and is not
// deleted by its reference count: keep it alive until Unadvise.
class DPlotraEventsSink final : public com::IDispatch {
public:
  explicit DPlotraEventsSink(_DPlotraEvents& handler) : handler_(handler) {}

  com::HRESULT QueryInterface(const com::IID& iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == DIID__DPlotraEvents) {
      *out = static_cast<com::IDispatch*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override { return --refs_; }
  // References held by event sources; 0 once every source let go.
  uint32_t References() const { return refs_; }

  com::HRESULT Invoke(com::DISPID id, com::InvokeKind kind, const com::Variant* args,
                      size_t argCount, com::Variant* result) override {
    if (result) *result = com::Variant();
    if (kind != com::InvokeKind::Method) return com::DISP_E_MEMBERNOTFOUND;
    switch (id) {
      case eventid::OnParametersChanged:
        if (argCount != 0) return com::DISP_E_BADPARAMCOUNT;
        handler_.OnParametersChanged();
        return com::S_OK;
      case eventid::OnRClickField:
        if (argCount != 1 || !args) return com::DISP_E_BADPARAMCOUNT;
        if (!args[0].IsInteger()) return com::DISP_E_TYPEMISMATCH;
        handler_.OnRClickField(static_cast<int32_t>(args[0].AsInt64()));
        return com::S_OK;
      default:
        return com::DISP_E_MEMBERNOTFOUND;
    }
  }
  com::HRESULT GetIDOfName(const std::wstring& name, com::DISPID* id) override {
    if (!id) return com::E_POINTER;
    if (name == L"OnParametersChanged") { *id = eventid::OnParametersChanged; return com::S_OK; }
    if (name == L"OnRClickField") { *id = eventid::OnRClickField; return com::S_OK; }
    return com::DISP_E_UNKNOWNNAME;
  }

private:
  _DPlotraEvents& handler_;
  std::atomic<uint32_t> refs_{0};
};

}  // namespace plotra
