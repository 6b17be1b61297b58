// The generic invoke of the control: every property and method of _DPlotra
// by its dispatch id, with the arguments converted as the component layer
// documents.
#include "CPlotraCtrl.h"
#include "DispatchMembers.h"

#include <limits>

namespace plotra {

namespace {

using com::HRESULT;
using com::Variant;

// Reads the arguments of one call in order; the first failure is kept.
class ArgReader {
public:
  // The count must match exactly, and a null args is accepted only with a count of zero. With two
  // arguments expected and one given, the status is DISP_E_BADPARAMCOUNT from the start and the
  // reads that follow return zero values without touching args.
  ArgReader(const Variant* args, size_t count, size_t expected)
      : args_(args), count_(count), status_(count == expected && (count == 0 || args) ? com::S_OK
                                                                                       : com::DISP_E_BADPARAMCOUNT) {}

  // Must be asked after the last read and before the values are used, since a failed read returns
  // an ordinary-looking zero, empty string or null pointer.
  HRESULT Status() const { return status_; }

  // Reads through int64_t and then checks the range, so a value is refused rather than cut off.
  // For int16_t, 40000 gives DISP_E_OVERFLOW; for the unsigned types, so does -1. T must have
  // limits that fit int64_t: the maximum of uint64_t would turn into -1 here and break the
  // comparison.
  template <typename T>
  T Integer() {
    const Variant* v = Next();
    if (!v) return T{};
    if (!v->IsInteger()) return Fail<T>(com::DISP_E_TYPEMISMATCH);
    const int64_t x = v->AsInt64();
    if (x < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        x > static_cast<int64_t>(std::numeric_limits<T>::max()))
      return Fail<T>(com::DISP_E_OVERFLOW);
    return static_cast<T>(x);
  }
  // Integers are widened, so a host may pass 1 where 1.0 is meant. Other types, strings among
  // them, give a type mismatch; text is not parsed.
  double Double() {
    const Variant* v = Next();
    if (!v) return 0.0;
    if (v->Type() == com::VarType::F64) return v->F64();
    if (v->IsInteger()) return static_cast<double>(v->AsInt64());
    return Fail<double>(com::DISP_E_TYPEMISMATCH);
  }
  OleString String() {
    const Variant* v = Next();
    if (!v) return OleString();
    if (v->Type() != com::VarType::Str) return Fail<OleString>(com::DISP_E_TYPEMISMATCH);
    return v->Str();
  }
  // An empty variant passes a null pointer.
  const double* Pointer() {
    const Variant* v = Next();
    // Null comes back in two cases that only the status tells apart: an earlier failure, which is
    // already recorded, and an empty variant, which leaves the status good and lets the null reach
    // the member.
    if (!v || v->IsEmpty()) return nullptr;
    if (v->Type() != com::VarType::F64Ptr) return Fail<const double*>(com::DISP_E_TYPEMISMATCH);
    return v->F64Ptr();
  }

private:
  // Stops handing out arguments after the first failure. Running past the end returns null without
  // setting an error, so a body must read no more arguments than the number it declared; an extra
  // read would quietly yield zero.
  const Variant* Next() {
    if (status_ != com::S_OK || next_ >= count_) return nullptr;
    return &args_[next_++];
  }
  template <typename T>
  T Fail(HRESULT hr) {
    // Keeps the earliest cause: a type mismatch in the first argument is not replaced by a later
    // error.
    if (status_ == com::S_OK) status_ = hr;
    return T{};
  }

  // Borrowed from the caller of Invoke, so a reader must not outlive the call.
  const Variant* args_;
  size_t count_;
  size_t next_ = 0;
  HRESULT status_;
};

using Getter = Variant (*)(CPlotraCtrl&);
using Putter = HRESULT (*)(CPlotraCtrl&, ArgReader&);
using Caller = HRESULT (*)(CPlotraCtrl&, const Variant*, size_t, Variant*);

// One row of the dispatch table. A property fills get and put and leaves call null; a method does
// the reverse. Invoke relies on these nulls to refuse a call of the wrong kind.
struct Member {
  const wchar_t* name;
  com::DISPID id;
  Getter get;     // properties
  Putter put;     // properties
  Caller call;    // methods
};

// Pasting with ## takes its operand unexpanded, so the outer macro lets the argument expand before
// L is joined to it. The stringised name "Flat" thus becomes L"Flat".
#define PLOTRA_WIDEN(text) L##text
#define PLOTRA_WIDE(text) PLOTRA_WIDEN(text)

// Builds a property row from one name: Flat yields L"Flat", dispid::Flat, get_Flat and put_Flat.
// The put checks the status before calling the setter, so a value that failed to convert never
// reaches the control. The lambdas capture nothing, which is what lets them convert to the plain
// function pointers of Member.
#define PLOTRA_PROPERTY(Name, Read)                                                          \
  Member {                                                                                   \
    PLOTRA_WIDE(#Name), dispid::Name, [](CPlotraCtrl& c) { return Variant(c.get_##Name()); },            \
        [](CPlotraCtrl& c, ArgReader& a) {                                                   \
          auto v = a.Read;                                                                   \
          if (a.Status() != com::S_OK) return a.Status();                                    \
          c.put_##Name(v);                                                                   \
          return com::S_OK;                                                                  \
        },                                                                                   \
        nullptr                                                                              \
  }

// A method with n arguments whose body uses the ArgReader a and sets r.
#define PLOTRA_METHOD(Name, n, ...)                                                          \
  Member {                                                                                   \
    PLOTRA_WIDE(#Name), dispid::Name, nullptr, nullptr,                                                  \
        [](CPlotraCtrl& c, const Variant* args, size_t count, Variant* r) -> HRESULT {       \
          ArgReader a(args, count, n);                                                       \
          (void)c;                                                                           \
          (void)r;                                                                           \
          __VA_ARGS__                                                                        \
        }                                                                                    \
  }

// Ends the body of a method, as its returns leave the enclosing lambda. The expression runs even
// if the caller wants no result. Its value goes into r and does not affect the HRESULT, which
// stays S_OK whatever the member returned.
#define PLOTRA_RESULT(expr)                                                                  \
  if (a.Status() != com::S_OK) return a.Status();                                            \
  {                                                                                          \
    auto value = expr;                                                                       \
    if (r) *r = Variant(value);                                                              \
  }                                                                                          \
  return com::S_OK;

// The counterpart for members without a value: a result variant, if given, is set to empty so that
// it does not keep old content.
#define PLOTRA_VOID(expr)                                                                    \
  if (a.Status() != com::S_OK) return a.Status();                                            \
  expr;                                                                                      \
  if (r) *r = Variant();                                                                     \
  return com::S_OK;

// The single source for Invoke, GetIDOfName and DispatchMembers. Method rows read each argument
// into its own local first, because C++ leaves the order in which call arguments are evaluated
// open, and reads placed inside the call could swap them. The number in a row must equal its
// reads. For SetTextFieldX with 3 and 0.25, i becomes 3, then v becomes 0.25.
const Member kMembers[] = {
    PLOTRA_PROPERTY(ClrBgr, Integer<uint32_t>()),
    PLOTRA_PROPERTY(ClrText, Integer<uint32_t>()),
    PLOTRA_PROPERTY(ClrGrid, Integer<uint32_t>()),
    PLOTRA_PROPERTY(ClrMarkerX, Integer<uint32_t>()),
    PLOTRA_PROPERTY(ClrMarkerY, Integer<uint32_t>()),
    PLOTRA_PROPERTY(Flat, Integer<int32_t>()),
    PLOTRA_PROPERTY(MarkerX1Pos, Double()),
    PLOTRA_PROPERTY(MarkerX2Pos, Double()),
    PLOTRA_PROPERTY(MarkerY1Pos, Double()),
    PLOTRA_PROPERTY(MarkerY2Pos, Double()),
    PLOTRA_PROPERTY(FontName, String()),
    PLOTRA_PROPERTY(FontSize, Integer<int32_t>()),
    PLOTRA_PROPERTY(VisibleMarkerX, Integer<int32_t>()),
    PLOTRA_PROPERTY(VisibleMarkerY, Integer<int32_t>()),
    PLOTRA_PROPERTY(VisibleSynchLevel, Integer<int32_t>()),
    PLOTRA_PROPERTY(SynchLevelPos, Double()),
    PLOTRA_PROPERTY(ClrSynchLevel, Integer<uint32_t>()),
    PLOTRA_PROPERTY(VisibleDelay, Integer<int32_t>()),
    PLOTRA_PROPERTY(ClrDelay, Integer<uint32_t>()),
    PLOTRA_PROPERTY(DelayPos, Double()),
    PLOTRA_PROPERTY(NumFields, Integer<int16_t>()),
    PLOTRA_PROPERTY(NumPoints, Integer<int32_t>()),
    PLOTRA_PROPERTY(ChannelCount, Integer<int16_t>()),
    PLOTRA_PROPERTY(AfterGlowStyle, Integer<int16_t>()),
    PLOTRA_PROPERTY(AfterGlowGraphs, Integer<int16_t>()),
    PLOTRA_PROPERTY(LeftBorder, Double()),
    PLOTRA_PROPERTY(RightBorder, Double()),
    PLOTRA_PROPERTY(TopBorder, Double()),
    PLOTRA_PROPERTY(BottomBorder, Double()),
    PLOTRA_PROPERTY(IndFirstVisible, Integer<int32_t>()),
    PLOTRA_PROPERTY(NumPointsVisible, Integer<int32_t>()),

    PLOTRA_METHOD(AboutBox, 0, PLOTRA_VOID(c.AboutBox())),
    PLOTRA_METHOD(Refresh, 0, PLOTRA_VOID(c.Refresh())),
    PLOTRA_METHOD(SetChannelColor, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<uint32_t>();
                  PLOTRA_RESULT(c.SetChannelColor(i, v))),
    PLOTRA_METHOD(SetChannelPos, 2, auto i = a.Integer<int32_t>(); auto v = a.Double();
                  PLOTRA_RESULT(c.SetChannelPos(i, v))),
    PLOTRA_METHOD(SetChannelVisible, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<int32_t>();
                  PLOTRA_RESULT(c.SetChannelVisible(i, v))),
    PLOTRA_METHOD(PutPointsChannel, 2, auto i = a.Integer<int32_t>(); auto p = a.Pointer();
                  PLOTRA_RESULT(c.PutPointsChannel(i, p))),
    PLOTRA_METHOD(SetChannelLabel, 2, auto i = a.Integer<int32_t>(); auto s = a.String();
                  PLOTRA_RESULT(c.SetChannelLabel(i, s))),
    PLOTRA_METHOD(SetChannelTxtColor, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<uint32_t>();
                  PLOTRA_RESULT(c.SetChannelTxtColor(i, v))),
    PLOTRA_METHOD(SetTextFieldX, 2, auto i = a.Integer<int32_t>(); auto v = a.Double();
                  PLOTRA_RESULT(c.SetTextFieldX(i, v))),
    PLOTRA_METHOD(SetTextFieldY, 2, auto i = a.Integer<int32_t>(); auto v = a.Double();
                  PLOTRA_RESULT(c.SetTextFieldY(i, v))),
    PLOTRA_METHOD(SetTextFieldTxtColor, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<uint32_t>();
                  PLOTRA_RESULT(c.SetTextFieldTxtColor(i, v))),
    PLOTRA_METHOD(SetTextFieldClrBgr, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<uint32_t>();
                  PLOTRA_RESULT(c.SetTextFieldClrBgr(i, v))),
    PLOTRA_METHOD(SetTextFieldVisible, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<uint8_t>();
                  PLOTRA_RESULT(c.SetTextFieldVisible(i, v))),
    PLOTRA_METHOD(SetTextFieldText, 2, auto i = a.Integer<int32_t>(); auto s = a.String();
                  PLOTRA_RESULT(c.SetTextFieldText(i, s))),
    PLOTRA_METHOD(GetChannelColor, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetChannelColor(i))),
    PLOTRA_METHOD(GetChannelPos, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetChannelPos(i))),
    PLOTRA_METHOD(GetChannelVisible, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetChannelVisible(i))),
    PLOTRA_METHOD(GetChannelLabel, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetChannelLabel(i))),
    PLOTRA_METHOD(GetTextFieldX, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetTextFieldX(i))),
    PLOTRA_METHOD(GetTextFieldY, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetTextFieldY(i))),
    PLOTRA_METHOD(GetTextFieldTextColor, 1, auto i = a.Integer<int32_t>();
                  PLOTRA_RESULT(c.GetTextFieldTextColor(i))),
    PLOTRA_METHOD(GetTextFieldClrBgr, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetTextFieldClrBgr(i))),
    PLOTRA_METHOD(GetTextFieldVisible, 1, auto i = a.Integer<int32_t>();
                  PLOTRA_RESULT(c.GetTextFieldVisible(i))),
    PLOTRA_METHOD(GetTextFieldText, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetTextFieldText(i))),
    PLOTRA_METHOD(PutPointsChannelCyc, 4, auto i = a.Integer<int32_t>(); auto p = a.Pointer();
                  auto len = a.Integer<int32_t>(); auto start = a.Integer<int32_t>();
                  PLOTRA_RESULT(c.PutPointsChannelCyc(i, p, len, start))),
    PLOTRA_METHOD(SetTextFieldAlign, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<int32_t>();
                  PLOTRA_RESULT(c.SetTextFieldAlign(i, v))),
    PLOTRA_METHOD(GetTextFieldAlign, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetTextFieldAlign(i))),
    PLOTRA_METHOD(SetChannelStyle, 2, auto i = a.Integer<int32_t>(); auto v = a.Integer<int32_t>();
                  PLOTRA_RESULT(c.SetChannelStyle(i, v))),
    PLOTRA_METHOD(GetChannelStyle, 1, auto i = a.Integer<int32_t>(); PLOTRA_RESULT(c.GetChannelStyle(i))),
    PLOTRA_METHOD(ResetAfterGlow, 0, PLOTRA_VOID(c.ResetAfterGlow())),
    PLOTRA_METHOD(PushToClipBoard, 0, PLOTRA_VOID(c.PushToClipBoard())),
};

// A linear search that returns the first match, so a second row with the same id would never be
// reached. The pointer refers to the static table and stays valid.
const Member* FindMember(com::DISPID id) {
  for (const Member& m : kMembers)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace

// Finds the row by id and then lets the kind choose which of its function pointers runs. An
// unknown id returns before the picture is marked; a known id used with the wrong kind of put or
// call is refused after it, at the cost of one full paint.
com::HRESULT CPlotraCtrl::Invoke(com::DISPID id, com::InvokeKind kind, const com::Variant* args, size_t argCount,
                                 com::Variant* result) {
  const Member* m = FindMember(id);
  if (!m) return com::DISP_E_MEMBERNOTFOUND;
  // Whatever a put or a method does, the next paint draws afresh: no member
  // can change the picture behind the kept copy's back.
  if (kind != com::InvokeKind::PropertyGet) MarkPictureChanged();
  switch (kind) {
    case com::InvokeKind::Method:
      // A property row has no call, so invoking a property as a method gets the same answer as an
      // unknown id.
      if (!m->call) return com::DISP_E_MEMBERNOTFOUND;
      return m->call(*this, args, argCount, result);
    case com::InvokeKind::PropertyGet:
      if (!m->get) return com::DISP_E_MEMBERNOTFOUND;
      // No property takes an index, so a get with arguments is refused.
      if (argCount != 0) return com::DISP_E_BADPARAMCOUNT;
      // Without a place for the result the getter is not run at all, yet the call succeeds.
      if (result) *result = m->get(*this);
      return com::S_OK;
    case com::InvokeKind::PropertyPut: {
      if (!m->put) return com::DISP_E_MEMBERNOTFOUND;
      // Checks only the number of arguments at this point; a wrong type or range shows up in the
      // status that m->put returns after its read.
      ArgReader a(args, argCount, 1);
      if (a.Status() != com::S_OK) return a.Status();
      const com::HRESULT hr = m->put(*this, a);
      // On failure the caller's variant is left as it was.
      if (result && hr == com::S_OK) *result = com::Variant();
      return hr;
    }
  }
  // Reached for a kind that none of the cases handles.
  return com::DISP_E_MEMBERNOTFOUND;
}

// Builds a fresh list on each call. The last field is true for properties and false for methods,
// since method rows have a null put.
std::vector<DispatchMemberInfo> DispatchMembers() {
  std::vector<DispatchMemberInfo> out;
  for (const Member& m : kMembers) out.push_back(DispatchMemberInfo{m.name, m.id, m.put != nullptr});
  return out;
}

// Compares whole names exactly, including case: "Flat" is found, "flat" is not. On failure *id is
// not written, so the caller must look at the result before using it.
com::HRESULT CPlotraCtrl::GetIDOfName(const std::wstring& name, com::DISPID* id) {
  if (!id) return com::E_POINTER;
  for (const Member& m : kMembers) {
    if (name == m.name) {
      *id = m.id;
      return com::S_OK;
    }
  }
  return com::DISP_E_UNKNOWNNAME;
}

}  // namespace plotra
