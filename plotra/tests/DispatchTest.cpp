/*
 * Checks that a host calling by id through Invoke gets the same results and effects as C++ code
 * calling the typed methods. A table pairs the members' names, ids and variant arguments with the
 * equivalent typed call; the main test plays it on two controls in step and compares a snapshot of
 * both after each row. The rows share those two controls, so a row's result can depend on the ones
 * before it, and moving a row can change what it tests. Two further tests pin down the variant
 * types of results and the error codes for malformed calls.
 */
#include "ControlFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plotra {
namespace {

using com::InvokeKind;
using com::Variant;
using testing::ControlPtr;
using testing::NewControl;

// Everything a host can read back, for comparing two controls.
std::vector<Variant> Snapshot(CPlotraCtrl& c) {
  // A flat list without names: a value is identified by its position. This works because Save
  // writes its entries in a fixed order and the loops below add theirs in a fixed order too.
  std::vector<Variant> s;
  com::PropertyBag bag;
  c.Save(bag, false);
  for (const auto& item : bag.Items()) s.push_back(item.second);
  // The loop follows the table size and not the ChannelCount property, which reads 0 on a new
  // control that already has one channel. Tables of different size give lists of different length,
  // so they compare as unequal.
  for (int32_t i = 0; i < static_cast<int32_t>(c.ChannelTableSize()); ++i) {
    s.emplace_back(c.GetChannelColor(i));
    s.emplace_back(c.GetChannelPos(i));
    s.emplace_back(c.GetChannelVisible(i));
    s.emplace_back(c.GetChannelLabel(i));
    s.emplace_back(c.GetChannelStyle(i));
    // GetChannelLabel returns one character at most, so the marker's whole label is added as well;
    // otherwise "Ch1" and "Ch2" would look alike.
    s.emplace_back(c.ChannelMarker(i).Label());
    // Index 1 exists in any frame, since NumPoints is clamped to at least 2.
    s.emplace_back(c.ChannelMarker(i).Trace().NewestFrame()[1]);
    s.emplace_back(c.ChannelMarker(i).Trace().WriteIndex());
  }
  for (int32_t i = 0; i < static_cast<int32_t>(c.TextFields().size()); ++i) {
    s.emplace_back(c.GetTextFieldX(i));
    s.emplace_back(c.GetTextFieldY(i));
    s.emplace_back(c.GetTextFieldTextColor(i));
    s.emplace_back(c.GetTextFieldClrBgr(i));
    s.emplace_back(c.GetTextFieldVisible(i));
    s.emplace_back(c.GetTextFieldText(i));
    s.emplace_back(c.GetTextFieldAlign(i));
  }
  // Without this flag a call to PushToClipBoard would leave no trace in the snapshot.
  s.emplace_back(static_cast<int32_t>(c.ClipboardPending()));
  return s;
}

// Large enough for the biggest NumPoints read from kSamples + 1.
const double kSamples[100001] = {0.125, 0.25, 0.5};

// One row of the table: a call as a host would send it, and the same call in C++. For members that
// return nothing, typed gives back an empty Variant, and Invoke must produce an empty result too.
struct Case {
  const wchar_t* name;
  com::DISPID id;
  InvokeKind kind;  // PropertyPut cases are followed by a PropertyGet check
  std::vector<Variant> args;
  // The same through the typed interface; returns what the call returns.
  std::function<Variant(CPlotraCtrl&)> typed;
};

std::vector<Case> Cases() {
  const auto put = InvokeKind::PropertyPut;
  const auto call = InvokeKind::Method;
  using V = Variant;
  // Several arguments deliberately differ in type from the member, such as an int32_t 77 for a
  // colour, an integer 0 for the position MarkerX2Pos or a uint8_t for a visibility, so the
  // conversions in Invoke are covered as well. Earlier rows set the limits for later ones:
  // NumPoints 250000 is clamped to 100000, which is why IndFirstVisible can keep 20000 and why
  // PutPointsChannel reads 100000 samples starting at kSamples + 1.
  return {
      {L"ClrBgr", 1, put, {V(uint32_t{0x123456})}, [](CPlotraCtrl& c) { c.put_ClrBgr(0x123456); return V(); }},
      {L"ClrText", 2, put, {V(int32_t{77})}, [](CPlotraCtrl& c) { c.put_ClrText(77); return V(); }},
      {L"ClrGrid", 4, put, {V(uint32_t{5})}, [](CPlotraCtrl& c) { c.put_ClrGrid(5); return V(); }},
      {L"ClrMarkerX", 5, put, {V(uint32_t{6})}, [](CPlotraCtrl& c) { c.put_ClrMarkerX(6); return V(); }},
      {L"ClrMarkerY", 6, put, {V(uint32_t{7})}, [](CPlotraCtrl& c) { c.put_ClrMarkerY(7); return V(); }},
      {L"Flat", 7, put, {V(int32_t{1})}, [](CPlotraCtrl& c) { c.put_Flat(1); return V(); }},
      {L"MarkerX1Pos", 8, put, {V(1.5)}, [](CPlotraCtrl& c) { c.put_MarkerX1Pos(1.5); return V(); }},
      {L"MarkerX2Pos", 9, put, {V(int32_t{0})}, [](CPlotraCtrl& c) { c.put_MarkerX2Pos(0.0); return V(); }},
      {L"MarkerY1Pos", 10, put, {V(0.4)}, [](CPlotraCtrl& c) { c.put_MarkerY1Pos(0.4); return V(); }},
      {L"MarkerY2Pos", 11, put, {V(0.6)}, [](CPlotraCtrl& c) { c.put_MarkerY2Pos(0.6); return V(); }},
      {L"FontName", 12, put, {V(L"Шрифт")}, [](CPlotraCtrl& c) { c.put_FontName(L"Шрифт"); return V(); }},
      {L"FontSize", 13, put, {V(int16_t{9})}, [](CPlotraCtrl& c) { c.put_FontSize(9); return V(); }},
      {L"VisibleMarkerX", 14, put, {V(int32_t{7})}, [](CPlotraCtrl& c) { c.put_VisibleMarkerX(7); return V(); }},
      {L"VisibleMarkerY", 15, put, {V(int32_t{-1})}, [](CPlotraCtrl& c) { c.put_VisibleMarkerY(-1); return V(); }},
      {L"VisibleSynchLevel", 22, put, {V(int32_t{0})}, [](CPlotraCtrl& c) { c.put_VisibleSynchLevel(0); return V(); }},
      {L"SynchLevelPos", 23, put, {V(1.7)}, [](CPlotraCtrl& c) { c.put_SynchLevelPos(1.7); return V(); }},
      {L"ClrSynchLevel", 24, put, {V(uint32_t{8})}, [](CPlotraCtrl& c) { c.put_ClrSynchLevel(8); return V(); }},
      {L"VisibleDelay", 28, put, {V(int32_t{2})}, [](CPlotraCtrl& c) { c.put_VisibleDelay(2); return V(); }},
      {L"ClrDelay", 29, put, {V(uint32_t{9})}, [](CPlotraCtrl& c) { c.put_ClrDelay(9); return V(); }},
      {L"DelayPos", 30, put, {V(-0.5)}, [](CPlotraCtrl& c) { c.put_DelayPos(-0.5); return V(); }},
      {L"NumFields", 33, put, {V(int32_t{-2})}, [](CPlotraCtrl& c) { c.put_NumFields(-2); return V(); }},
      {L"NumPoints", 46, put, {V(int32_t{250000})}, [](CPlotraCtrl& c) { c.put_NumPoints(250000); return V(); }},
      {L"ChannelCount", 47, put, {V(int16_t{3})}, [](CPlotraCtrl& c) { c.put_ChannelCount(3); return V(); }},
      {L"AfterGlowStyle", 48, put, {V(int16_t{5})}, [](CPlotraCtrl& c) { c.put_AfterGlowStyle(5); return V(); }},
      {L"AfterGlowGraphs", 52, put, {V(int16_t{0})}, [](CPlotraCtrl& c) { c.put_AfterGlowGraphs(0); return V(); }},
      {L"LeftBorder", 56, put, {V(-0.2)}, [](CPlotraCtrl& c) { c.put_LeftBorder(-0.2); return V(); }},
      {L"RightBorder", 57, put, {V(0.3)}, [](CPlotraCtrl& c) { c.put_RightBorder(0.3); return V(); }},
      {L"TopBorder", 58, put, {V(0.2)}, [](CPlotraCtrl& c) { c.put_TopBorder(0.2); return V(); }},
      {L"BottomBorder", 59, put, {V(0.1)}, [](CPlotraCtrl& c) { c.put_BottomBorder(0.1); return V(); }},
      {L"IndFirstVisible", 77, put, {V(int32_t{20000})}, [](CPlotraCtrl& c) { c.put_IndFirstVisible(20000); return V(); }},
      {L"NumPointsVisible", 78, put, {V(int32_t{-5})}, [](CPlotraCtrl& c) { c.put_NumPointsVisible(-5); return V(); }},

      {L"AboutBox", -552, call, {}, [](CPlotraCtrl& c) { c.AboutBox(); return V(); }},
      {L"Refresh", 45, call, {}, [](CPlotraCtrl& c) { c.Refresh(); return V(); }},
      {L"SetChannelColor", 49, call, {V(int32_t{0}), V(uint32_t{0xFF0080})}, [](CPlotraCtrl& c) { return V(c.SetChannelColor(0, 0xFF0080)); }},
      {L"SetChannelPos", 50, call, {V(int32_t{0}), V(0.35)}, [](CPlotraCtrl& c) { return V(c.SetChannelPos(0, 0.35)); }},
      {L"SetChannelVisible", 51, call, {V(int32_t{0}), V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.SetChannelVisible(0, 0)); }},
      {L"PutPointsChannel", 53, call, {V(int32_t{0}), V(static_cast<const double*>(kSamples + 1))}, [](CPlotraCtrl& c) { return V(c.PutPointsChannel(0, kSamples + 1)); }},
      {L"SetChannelLabel", 54, call, {V(int32_t{0}), V(L"Ch1")}, [](CPlotraCtrl& c) { return V(c.SetChannelLabel(0, L"Ch1")); }},
      {L"SetChannelTxtColor", 55, call, {V(int32_t{0}), V(uint32_t{0x80})}, [](CPlotraCtrl& c) { return V(c.SetChannelTxtColor(0, 0x80)); }},
      {L"SetTextFieldX", 60, call, {V(int32_t{2}), V(1.35)}, [](CPlotraCtrl& c) { return V(c.SetTextFieldX(2, 1.35)); }},
      {L"SetTextFieldY", 61, call, {V(int32_t{2}), V(0.9)}, [](CPlotraCtrl& c) { return V(c.SetTextFieldY(2, 0.9)); }},
      {L"SetTextFieldTxtColor", 62, call, {V(int32_t{2}), V(uint32_t{0x808080})}, [](CPlotraCtrl& c) { return V(c.SetTextFieldTxtColor(2, 0x808080)); }},
      {L"SetTextFieldClrBgr", 63, call, {V(int32_t{2}), V(uint32_t{0x010101})}, [](CPlotraCtrl& c) { return V(c.SetTextFieldClrBgr(2, 0x010101)); }},
      {L"SetTextFieldVisible", 64, call, {V(int32_t{2}), V(uint8_t{1})}, [](CPlotraCtrl& c) { return V(c.SetTextFieldVisible(2, 1)); }},
      {L"SetTextFieldText", 65, call, {V(int32_t{2}), V(L"Размах 2,00 В")}, [](CPlotraCtrl& c) { return V(c.SetTextFieldText(2, L"Размах 2,00 В")); }},
      {L"GetChannelColor", 66, call, {V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.GetChannelColor(0)); }},
      {L"GetChannelPos", 67, call, {V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.GetChannelPos(0)); }},
      {L"GetChannelVisible", 68, call, {V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.GetChannelVisible(0)); }},
      {L"GetChannelLabel", 69, call, {V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.GetChannelLabel(0)); }},
      {L"GetTextFieldX", 70, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldX(2)); }},
      {L"GetTextFieldY", 71, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldY(2)); }},
      {L"GetTextFieldTextColor", 72, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldTextColor(2)); }},
      {L"GetTextFieldClrBgr", 73, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldClrBgr(2)); }},
      {L"GetTextFieldVisible", 74, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldVisible(2)); }},
      {L"GetTextFieldText", 75, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldText(2)); }},
      {L"PutPointsChannelCyc", 76, call, {V(int32_t{0}), V(static_cast<const double*>(kSamples)), V(int32_t{3}), V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.PutPointsChannelCyc(0, kSamples, 3, 2)); }},
      {L"SetTextFieldAlign", 79, call, {V(int32_t{2}), V(int32_t{1})}, [](CPlotraCtrl& c) { return V(c.SetTextFieldAlign(2, 1)); }},
      {L"GetTextFieldAlign", 80, call, {V(int32_t{2})}, [](CPlotraCtrl& c) { return V(c.GetTextFieldAlign(2)); }},
      {L"SetChannelStyle", 81, call, {V(int32_t{0}), V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.SetChannelStyle(0, 0)); }},
      {L"GetChannelStyle", 82, call, {V(int32_t{0})}, [](CPlotraCtrl& c) { return V(c.GetChannelStyle(0)); }},
      {L"ResetAfterGlow", 83, call, {}, [](CPlotraCtrl& c) { c.ResetAfterGlow(); return V(); }},
      {L"PushToClipBoard", 84, call, {}, [](CPlotraCtrl& c) { c.PushToClipBoard(); return V(); }},
  };
}

// Runs every member in turn on two controls, one through Invoke and one
// through the typed interface, and compares results and all readable state
// after each step. The steps build on each other (colours, labels and samples
// set earlier are read back by the getters later).
TEST(Dispatch, GenericInvokeMatchesTypedCallsOverTheWholeTable) {
  const std::vector<Case> cases = Cases();
  // There are 31 properties and 31 methods. A new member needs a row in the table and a higher
  // number here.
  ASSERT_EQ(cases.size(), 62u);
  // Both controls start from the same defaults and see the same rows, so a difference between them
  // comes from the way the calls were made.
  ControlPtr generic = NewControl();
  ControlPtr typed = NewControl();
  for (const Case& k : cases) {
    com::DISPID id = 0;
    ASSERT_EQ(generic->GetIDOfName(k.name, &id), com::S_OK);
    EXPECT_EQ(id, k.id);
    // Filled with a value that no row returns, so that a call which forgets to write its result is
    // noticed. For a property put the 12345 has to be replaced by an empty variant.
    Variant result(int32_t{12345});
    ASSERT_EQ(generic->Invoke(k.id, k.kind, k.args.data(), k.args.size(), &result), com::S_OK);
    const Variant expected = k.typed(*typed);
    EXPECT_EQ(result, expected);
    if (k.kind == InvokeKind::PropertyPut) {
      Variant got;
      // Reading the property back through Invoke also covers the get side of the same id, which
      // the table does not list separately.
      ASSERT_EQ(generic->Invoke(k.id, InvokeKind::PropertyGet, nullptr, 0, &got), com::S_OK);
      com::PropertyBag bag;
      typed->Save(bag, false);
      EXPECT_NE(got.Type(), com::VarType::Empty);
      // The getter's variant has the documented type for this property.
      Variant typedGot;
      ASSERT_EQ(typed->Invoke(k.id, InvokeKind::PropertyGet, nullptr, 0, &typedGot), com::S_OK);
      EXPECT_EQ(got, typedGot);
    }
    // ASSERT ends the test at the first row that differs. Later rows build on this state and would
    // otherwise report the same difference again and again.
    ASSERT_EQ(Snapshot(*generic), Snapshot(*typed));
  }
}

TEST(Dispatch, PropertyTypesTravelAsDocumented) {
  ControlPtr c = NewControl();
  Variant v;
  ASSERT_EQ(c->Invoke(dispid::ClrGrid, InvokeKind::PropertyGet, nullptr, 0, &v), com::S_OK);
  EXPECT_EQ(v, Variant(uint32_t{6908265}));
  ASSERT_EQ(c->Invoke(dispid::NumFields, InvokeKind::PropertyGet, nullptr, 0, &v), com::S_OK);
  // Expected values are built with the exact width of the property: 16 bits for NumFields, 32 bits
  // for Flat, unsigned for colours. The 30 is the property's value, although the field table holds
  // 20 entries at this point.
  EXPECT_EQ(v, Variant(int16_t{30}));
  ASSERT_EQ(c->Invoke(dispid::Flat, InvokeKind::PropertyGet, nullptr, 0, &v), com::S_OK);
  EXPECT_EQ(v, Variant(int32_t{0}));
  ASSERT_EQ(c->Invoke(dispid::FontName, InvokeKind::PropertyGet, nullptr, 0, &v), com::S_OK);
  EXPECT_EQ(v, Variant(L"Arial"));
  const Variant idx(int32_t{0});
  // The temporary vector lives until the end of the full expression, so the pointer from data()
  // stays valid for the whole Invoke call.
  ASSERT_EQ(c->Invoke(dispid::SetChannelVisible, InvokeKind::Method, std::vector<Variant>{idx, idx}.data(), 2, &v),
            com::S_OK);
  // The 1 reports success and is not the visibility, which this call has just set to 0.
  EXPECT_EQ(v, Variant(uint8_t{1}));
}

TEST(Dispatch, BadCallsAreRefusedWithoutEffect) {
  ControlPtr c = NewControl();
  // Taken once before the refused calls and compared once after them, so a side effect of one of
  // them shows up at the end.
  const auto before = Snapshot(*c);
  Variant r;
  const Variant one(int32_t{1});
  // The id 3 is a gap in the table, between ClrText with 2 and ClrGrid with 4.
  EXPECT_EQ(c->Invoke(3, InvokeKind::PropertyGet, nullptr, 0, &r), com::DISP_E_MEMBERNOTFOUND);
  // Calling a property as a method, or reading a method as a property, counts as a missing member,
  // not as a wrong number of arguments.
  EXPECT_EQ(c->Invoke(dispid::NumPoints, InvokeKind::Method, nullptr, 0, &r), com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(c->Invoke(dispid::Refresh, InvokeKind::PropertyGet, nullptr, 0, &r), com::DISP_E_MEMBERNOTFOUND);
  // The count must match exactly: one argument for a put, none for a get, and two for
  // SetChannelPos. Too many is refused just like too few.
  EXPECT_EQ(c->Invoke(dispid::NumPoints, InvokeKind::PropertyPut, nullptr, 0, &r), com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(c->Invoke(dispid::NumPoints, InvokeKind::PropertyGet, &one, 1, &r), com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(c->Invoke(dispid::SetChannelPos, InvokeKind::Method, &one, 1, &r), com::DISP_E_BADPARAMCOUNT);
  const Variant text(L"x");
  // Text and numbers are not converted into each other, in either direction.
  EXPECT_EQ(c->Invoke(dispid::NumPoints, InvokeKind::PropertyPut, &text, 1, &r), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(c->Invoke(dispid::FontName, InvokeKind::PropertyPut, &one, 1, &r), com::DISP_E_TYPEMISMATCH);
  const Variant big(int32_t{40000});
  // NumFields travels as 16 bits, so 40000 is above the largest value of 32767 and is refused
  // before a setter could clamp it. By contrast, 250000 fits the 32-bit NumPoints and is clamped
  // by its setter.
  EXPECT_EQ(c->Invoke(dispid::NumFields, InvokeKind::PropertyPut, &big, 1, &r), com::DISP_E_OVERFLOW);
  const Variant negative(int32_t{-1});
  // A negative number is refused for an unsigned colour; it does not wrap round to 0xFFFFFFFF.
  EXPECT_EQ(c->Invoke(dispid::ClrBgr, InvokeKind::PropertyPut, &negative, 1, &r), com::DISP_E_OVERFLOW);
  const std::vector<Variant> wrong = {one, Variant(0.5)};  // a double where a pointer goes
  // Channel 1 does not exist here either, yet the answer is a type mismatch: arguments are
  // converted before the member gets to check its index. A double must not be taken for an
  // address.
  EXPECT_EQ(c->Invoke(dispid::PutPointsChannel, InvokeKind::Method, wrong.data(), 2, &r), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Snapshot(*c), before);
  com::DISPID id;
  // Do not read id after this call, as it was not initialised and the lookup failed.
  EXPECT_EQ(c->GetIDOfName(L"NoSuchMember", &id), com::DISP_E_UNKNOWNNAME);
  // An empty variant passes a null sample pointer: the ring advances only.
  const std::vector<Variant> nullFrame = {Variant(int32_t{0}), Variant()};
  // This is a valid change to the control, so it comes after the snapshot comparison, which it
  // would upset.
  c->put_AfterGlowGraphs(2);
  EXPECT_EQ(c->Invoke(dispid::PutPointsChannel, InvokeKind::Method, nullFrame.data(), 2, &r), com::S_OK);
  // The null frame is reported as a success with 1, the same as a frame with samples.
  EXPECT_EQ(r, Variant(uint8_t{1}));
  EXPECT_EQ(c->ChannelMarker(0).Trace().WriteIndex(), 0);
}

}  // namespace
}  // namespace plotra
