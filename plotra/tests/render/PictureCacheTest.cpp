// The kept picture: a paint after which nothing that affects the picture
// changed shows the kept copy, and whatever could change it (every put and
// method of the generic invoke, frames, mouse, wheel, keys, timers, resizes,
// another context) makes the next paint draw afresh. The reference is always
// a control that never keeps a picture, fed the same way.
#include "RenderFixture.h"
#include "DispatchMembers.h"

#include <wgl/OffscreenContext.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace plotra::testing {
namespace {

// With the default left and right borders of 0.1 and 0.4 the window is 1.5 world units wide, so
// the plot gets about 320 / 1.5 = 213 columns. The 400 points then fall nearly two to a column.
constexpr int kW = 320, kH = 240, kPoints = 400;

// A sine of n samples that stays within ±amplitude. Over 400 samples the argument grows by about
// 20 radians, a little over three periods, so a different phase moves the curve visibly.
std::vector<double> Wave(int n, double phase, double amplitude = 0.15) {
  std::vector<double> y(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) y[static_cast<size_t>(k)] = amplitude * std::sin(0.05 * k + phase);
  return y;
}

// A control in its own window with something of everything on show:
// two channels with history, visible markers, a text field.
struct Scene {
  std::unique_ptr<OffscreenHost> host;
  // Stays null when the host cannot be created, which is what Ok() reports. The pointer carries
  // one reference, given back in the destructor; the unique_ptr beside it makes Scene uncopyable,
  // so that reference cannot be released twice.
  CPlotraCtrl* ctrl = nullptr;

  // Both controls of a test are built by this one sequence, so they differ in caching alone.
  // Caching is set before the first paint, so a control without it has never had a chance to keep
  // a picture.
  explicit Scene(bool caching, int16_t glowStyle = 0) {
    if (OffscreenHost::Create(kW, kH, &host) != wgl::ContextStatus::Ok) return;
    ctrl = new CPlotraCtrl;
    host->Attach(static_cast<IPlotraView*>(ctrl));
    ctrl->SetPictureCaching(caching);
    ctrl->put_ChannelCount(2);
    ctrl->put_NumPoints(kPoints);
    ctrl->put_IndFirstVisible(0);
    ctrl->put_NumPointsVisible(kPoints);
    ctrl->put_AfterGlowGraphs(4);
    ctrl->put_AfterGlowStyle(glowStyle);
    ctrl->put_VisibleMarkerX(1);
    ctrl->put_VisibleMarkerY(1);
    ctrl->put_VisibleDelay(1);
    ctrl->put_VisibleSynchLevel(1);
    ctrl->SetTextFieldVisible(0, 1);
    ctrl->SetTextFieldText(0, L"Канал 1");
    ctrl->SetTextFieldX(0, 1.05);
    ctrl->SetTextFieldY(0, 0.9);
    host->Paint();  // plot rectangle and canvases before frames, as in a shown window
    for (int ch = 0; ch < 2; ++ch) {
      ctrl->SetChannelVisible(ch, 1);
      ctrl->SetChannelLabel(ch, ch == 0 ? L"A" : L"B");
      // Gives 0.3 and 0.7. With the default amplitude of 0.15 the traces cover 0.15 to 0.45 and
      // 0.55 to 0.85, so neither hides the other.
      ctrl->SetChannelPos(ch, 0.3 + 0.4 * ch);
      // Five frames, one more than the four set through put_AfterGlowGraphs. Channel 0 gets phases
      // 0 to 1.2 and channel 1 gets 1 to 2.2, so the frames of a channel are distinct curves.
      for (int f = 0; f < 5; ++f) Store(ch, 0.3 * f + ch);
    }
  }
  // The host goes first because it was handed a pointer to the control in Attach; the control's
  // reference is dropped once nothing on the host's side can call it.
  ~Scene() {
    host.reset();
    if (ctrl) ctrl->Release();
  }
  bool Ok() const { return ctrl != nullptr; }
  // The buffer must hold as many samples as put_NumPoints announced, as the call passes a bare
  // pointer without a length. It lives no longer than this function.
  void Store(int ch, double phase) {
    const std::vector<double> y = Wave(kPoints, phase);
    ctrl->PutPointsChannel(ch, y.data());
  }
  // Paints exactly once per call, and the tests count on that when they compare the paint
  // counters. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  std::vector<uint8_t> Picture() {
    EXPECT_TRUE(host->Paint());
    return host->Pixels();
  }
  int Col(double x) const { return ctrl->WorldToColumn(x); }
  int Row(double y) const { return ctrl->WorldToRow(y); }
};

// Counts pixels of four bytes, each once however many of its bytes differ. Buffers of different
// size give -1, which fails both the "equals 0" and the "greater than 0" checks of the callers.
int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
  return n;
}

// Arguments of one put or method call through the generic invoke, and
// whether the call shows on screen (a case that should and does not would
// test nothing).
struct Call {
  std::vector<com::Variant> args;
  bool shows;
};

// Static because Calls() stores the bare data pointer in its table, and the samples must outlive
// both the table and the calls. Amplitude 0.3 is twice that of the scene's frames, so the new
// trace differs from the stored ones.
const std::vector<double>& NewFrame() {
  static const std::vector<double> y = Wave(kPoints, 2.0, 0.3);
  return y;
}

// Keyed by the member's dispatch name. A property has its new value as the one argument; the
// indexed methods take the index first. The values are chosen against what Scene sets: channel 0
// moves from 0.3 to 0.6, NumPoints drops from 400 to 200, visible items are switched off. The
// explicit integer types decide what type each Variant is built from. A case with shows set to
// false still has its pictures compared; it just makes no demand that they change.
std::map<std::wstring, Call> Calls() {
  const double* frame = NewFrame().data();
  using V = com::Variant;
  return {
      {L"ClrBgr", {{V(uint32_t{0x303030})}, true}},
      {L"ClrText", {{V(uint32_t{0x00FF00})}, false}},  // the delay label took its colour at creation
      {L"ClrGrid", {{V(uint32_t{0x0000FF})}, true}},
      {L"ClrMarkerX", {{V(uint32_t{0xFF00FF})}, true}},
      {L"ClrMarkerY", {{V(uint32_t{0x00FFFF})}, true}},
      {L"Flat", {{V(int32_t{1})}, true}},
      {L"MarkerX1Pos", {{V(0.6)}, true}},
      {L"MarkerX2Pos", {{V(0.4)}, true}},
      {L"MarkerY1Pos", {{V(0.6)}, true}},
      {L"MarkerY2Pos", {{V(0.35)}, true}},
      {L"FontName", {{V(L"DejaVu Sans Mono")}, false}},  // glyphs are rebuilt at the next size change
      {L"FontSize", {{V(int32_t{20})}, false}},
      {L"VisibleMarkerX", {{V(int32_t{0})}, true}},
      {L"VisibleMarkerY", {{V(int32_t{0})}, true}},
      {L"VisibleSynchLevel", {{V(int32_t{0})}, true}},
      {L"SynchLevelPos", {{V(0.3)}, true}},
      {L"ClrSynchLevel", {{V(uint32_t{0x4080FF})}, true}},
      {L"VisibleDelay", {{V(int32_t{0})}, true}},
      {L"ClrDelay", {{V(uint32_t{0xFF8040})}, true}},
      {L"DelayPos", {{V(0.7)}, true}},
      {L"NumFields", {{V(int16_t{0})}, true}},
      {L"NumPoints", {{V(int32_t{kPoints / 2})}, true}},
      {L"ChannelCount", {{V(int16_t{1})}, true}},
      {L"AfterGlowStyle", {{V(int16_t{2})}, false}},  // the raster fills from the next frame
      {L"AfterGlowGraphs", {{V(int16_t{1})}, true}},
      {L"LeftBorder", {{V(0.3)}, true}},
      {L"RightBorder", {{V(0.2)}, true}},
      {L"TopBorder", {{V(0.3)}, true}},
      {L"BottomBorder", {{V(0.1)}, true}},
      {L"IndFirstVisible", {{V(int32_t{100})}, true}},
      {L"NumPointsVisible", {{V(int32_t{100})}, true}},
      {L"AboutBox", {{}, false}},
      {L"Refresh", {{}, false}},
      {L"SetChannelColor", {{V(int32_t{0}), V(uint32_t{0x2020FF})}, true}},
      {L"SetChannelPos", {{V(int32_t{0}), V(0.6)}, true}},
      {L"SetChannelVisible", {{V(int32_t{1}), V(int32_t{0})}, true}},
      {L"PutPointsChannel", {{V(int32_t{0}), V(frame)}, true}},
      {L"SetChannelLabel", {{V(int32_t{0}), V(L"W")}, true}},
      {L"SetChannelTxtColor", {{V(int32_t{0}), V(uint32_t{0x0000FF})}, false}},  // while the marker is lit
      {L"SetTextFieldX", {{V(int32_t{0}), V(1.2)}, true}},
      {L"SetTextFieldY", {{V(int32_t{0}), V(0.5)}, true}},
      {L"SetTextFieldTxtColor", {{V(int32_t{0}), V(uint32_t{0x00FF00})}, true}},
      {L"SetTextFieldClrBgr", {{V(int32_t{0}), V(uint32_t{0x00FF00})}, false}},  // not drawn
      {L"SetTextFieldVisible", {{V(int32_t{0}), V(uint8_t{0})}, true}},
      {L"SetTextFieldText", {{V(int32_t{0}), V(L"Канал 2, 5 В")}, true}},
      {L"GetChannelColor", {{V(int32_t{0})}, false}},
      {L"GetChannelPos", {{V(int32_t{0})}, false}},
      {L"GetChannelVisible", {{V(int32_t{0})}, false}},
      {L"GetChannelLabel", {{V(int32_t{0})}, false}},
      {L"GetTextFieldX", {{V(int32_t{0})}, false}},
      {L"GetTextFieldY", {{V(int32_t{0})}, false}},
      {L"GetTextFieldTextColor", {{V(int32_t{0})}, false}},
      {L"GetTextFieldClrBgr", {{V(int32_t{0})}, false}},
      {L"GetTextFieldVisible", {{V(int32_t{0})}, false}},
      {L"GetTextFieldText", {{V(int32_t{0})}, false}},
      {L"PutPointsChannelCyc", {{V(int32_t{1}), V(frame), V(int32_t{kPoints}), V(int32_t{kPoints / 3})}, true}},
      {L"SetTextFieldAlign", {{V(int32_t{0}), V(int32_t{1})}, true}},
      {L"GetTextFieldAlign", {{V(int32_t{0})}, false}},
      {L"SetChannelStyle", {{V(int32_t{0}), V(int32_t{0})}, true}},  // dots
      {L"GetChannelStyle", {{V(int32_t{0})}, false}},
      {L"ResetAfterGlow", {{}, false}},  // the finite style has no afterglow to reset
      {L"PushToClipBoard", {{}, false}},
  };
}

// Cuts each wide character to a char, which keeps ASCII names intact. The result serves as a label
// in failure messages.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Works from the control's own member list rather than from the table, so a member added to the
// control fails here until it gets a case. Each member has a new pair of scenes, so no call sees
// the effects of an earlier one.
TEST(PictureCache, EveryPutAndMethodThroughInvokeDrawsWhatAControlWithoutTheCacheDraws) {
  const std::map<std::wstring, Call> calls = Calls();
  const std::vector<DispatchMemberInfo> members = DispatchMembers();
  // Guards against an empty or shortened list, with which the loop would pass without testing
  // much.
  ASSERT_GT(members.size(), 60u);
  for (const DispatchMemberInfo& m : members) {
    SCOPED_TRACE(Narrow(m.name));
    auto it = calls.find(m.name);
    // Records the failure and goes on, so a single run names all members that lack a case.
    if (it == calls.end()) {
      ADD_FAILURE() << "no case for this member";
      continue;
    }
    const Call& call = it->second;
    const com::InvokeKind kind = m.property ? com::InvokeKind::PropertyPut : com::InvokeKind::Method;

    Scene kept(true), fresh(false);
    ASSERT_TRUE(kept.Ok() && fresh.Ok());
    // The first paint draws in full because the scene changed after the paint in its constructor;
    // the second finds nothing changed. The count of exactly 1 below therefore also shows that
    // neither earlier paint was taken from a kept picture.
    kept.Picture();
    const std::vector<uint8_t> before = kept.Picture();
    ASSERT_EQ(kept.ctrl->CachedPaints(), 1u) << "a repaint without change shows the kept picture";
    com::Variant result;
    ASSERT_EQ(kept.ctrl->Invoke(m.id, kind, call.args.data(), call.args.size(), &result), com::S_OK);
    const std::vector<uint8_t> afterKept = kept.Picture();

    // Paints before the call as the other control did, so that both receive the call with the same
    // state already on screen.
    fresh.Picture();
    ASSERT_EQ(fresh.ctrl->Invoke(m.id, kind, call.args.data(), call.args.size(), &result), com::S_OK);
    const std::vector<uint8_t> afterFresh = fresh.Picture();
    // Proves that the reference was really drawn each time; a reference that reused a picture
    // could share the mistake being looked for.
    EXPECT_EQ(fresh.ctrl->CachedPaints(), 0u);

    EXPECT_EQ(DifferingPixels(afterKept, afterFresh), 0);
    if (call.shows) {
      EXPECT_GT(DifferingPixels(before, afterFresh), 0) << "the case changes nothing on screen";
    }
  }
}

// One step of a session; the same steps go to both controls.
using Step = std::function<void(Scene&)>;

// State carries over from step to step, so each comparison covers the whole session so far. A
// failed ASSERT leaves this function but not the calling test.
void RunSession(int16_t glowStyle, const std::vector<std::pair<const char*, Step>>& steps) {
  Scene kept(true, glowStyle), fresh(false, glowStyle);
  ASSERT_TRUE(kept.Ok() && fresh.Ok());
  int index = 0;
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step(kept);
    step(fresh);
    const std::vector<uint8_t> reference = fresh.Picture();
    // Alternately a plain paint (which may show the kept picture) and one
    // forced to draw everything; then a repaint without change, which must
    // show the kept picture and look the same.
    if (index++ % 2) kept.ctrl->MarkPictureChanged();
    EXPECT_EQ(DifferingPixels(kept.Picture(), reference), 0);
    // Must be read between the two paints: the first may or may not use the kept picture, the
    // second has to, which makes the increase exactly 1.
    const uint64_t cachedBefore = kept.ctrl->CachedPaints();
    EXPECT_EQ(DifferingPixels(kept.Picture(), reference), 0);
    EXPECT_EQ(kept.ctrl->CachedPaints(), cachedBefore + 1) << "a repaint without change drew everything";
  }
  EXPECT_EQ(fresh.ctrl->CachedPaints(), 0u);
}

// The order matters: a grab needs the marker where earlier steps left it, and each grab is
// followed by its drag and release. Channel 1 is index 0, picked up at 0.3 and dropped at 0.45.
// World positions are turned into pixels when the step runs, by the scene it runs on, so they stay
// right after a resize. The sizes derive from the starting window: 360 x 260, then 260 x 210.
std::vector<std::pair<const char*, Step>> InputSession() {
  return {
      {"nothing", [](Scene&) {}},
      {"new frames", [](Scene& s) {
         s.Store(0, 1.0);
         s.Store(1, 1.5);
       }},
      {"pointer over nothing", [](Scene& s) { s.host->MouseMove(s.Col(0.9), s.Row(0.05)); }},
      {"pointer onto Y1", [](Scene& s) { s.host->MouseMove(s.Col(0.5), s.Row(0.25)); }},
      {"pointer along Y1", [](Scene& s) { s.host->MouseMove(s.Col(0.55), s.Row(0.25)); }},
      {"pointer onto channel 1's marker", [](Scene& s) { s.host->MouseMove(s.Col(-0.03), s.Row(0.3)); }},
      {"pointer along it", [](Scene& s) { s.host->MouseMove(s.Col(-0.04), s.Row(0.3)); }},
      {"channel 1 grabbed", [](Scene& s) { s.host->LButtonDown(s.Col(-0.04), s.Row(0.3)); }},
      {"channel 1 dragged", [](Scene& s) { s.host->MouseMove(s.Col(-0.04), s.Row(0.45)); }},
      {"channel 1 released", [](Scene& s) { s.host->LButtonUp(s.Col(-0.04), s.Row(0.45)); }},
      {"pointer onto channel 2's marker", [](Scene& s) { s.host->MouseMove(s.Col(-0.03), s.Row(0.7)); }},
      {"pointer off", [](Scene& s) { s.host->MouseMove(s.Col(0.9), s.Row(0.95)); }},
      {"X1 grabbed", [](Scene& s) { s.host->LButtonDown(s.Col(0.25), s.Row(0.6)); }},
      {"X1 dragged", [](Scene& s) { s.host->MouseMove(s.Col(0.45), s.Row(0.6)); }},
      {"X1 released", [](Scene& s) { s.host->LButtonUp(s.Col(0.45), s.Row(0.6)); }},
      {"the notify timer", [](Scene& s) { s.host->AdvanceClock(150); }},
      {"wheel over X2", [](Scene& s) { s.host->Wheel(s.Col(0.75), s.Row(0.6), 120); }},
      {"right click on nothing", [](Scene& s) { s.host->RButtonDown(s.Col(0.9), s.Row(0.95)); }},
      {"Ctrl+C", [](Scene& s) { s.host->KeyDown(kKeyC, true); }},
      {"a frame of one channel", [](Scene& s) { s.Store(1, 2.5); }},
      {"a larger window", [](Scene& s) { s.host->Resize(kW + 40, kH + 20); }},
      {"a smaller window", [](Scene& s) { s.host->Resize(kW - 60, kH - 30); }},
      {"every vertex drawn", [](Scene& s) { s.ctrl->SetEnvelopeDrawing(false); }},
      {"a frame", [](Scene& s) { s.Store(0, 3.0); }},
  };
}

// RunSession builds new scenes for each style, so a style starts from the same picture and not
// from the end of the previous session.
TEST(PictureCache, ASessionOfFramesInputAndResizesLooksAsWithoutTheCacheInEveryStyle) {
  for (int16_t style : {int16_t{0}, int16_t{1}, int16_t{2}}) {
    SCOPED_TRACE(style);
    RunSession(style, InputSession());
  }
}

// Starts in style 2 and passes through 1 and 0 back to 2. Frames are stored between some of the
// changes because a raster fills from the next frame on, so a style change alone may show little.
// The reset comes while style 1 is active, since style 0 has no afterglow to clear.
TEST(PictureCache, AfterglowStepsStyleChangesAndResetsLookAsWithoutTheCache) {
  RunSession(2, {
                    {"frames", [](Scene& s) { for (int f = 0; f < 5; ++f) s.Store(0, 0.1 * f); }},
                    {"analog", [](Scene& s) { s.ctrl->put_AfterGlowStyle(1); }},
                    {"a frame", [](Scene& s) { s.Store(1, 0.7); }},
                    {"reset", [](Scene& s) { s.ctrl->ResetAfterGlow(); }},
                    {"a frame after the reset", [](Scene& s) { s.Store(0, 0.9); }},
                    {"finite", [](Scene& s) { s.ctrl->put_AfterGlowStyle(0); }},
                    {"digital", [](Scene& s) { s.ctrl->put_AfterGlowStyle(2); }},
                    {"frames", [](Scene& s) { for (int f = 0; f < 3; ++f) s.Store(1, 0.2 * f); }},
                });
}

// A paint in another context finds no kept picture of its own there, and
// the first context shows its own again only after drawing it afresh.
TEST(PictureCache, AnotherContextDrawsAfresh) {
  Scene kept(true), fresh(false);
  ASSERT_TRUE(kept.Ok() && fresh.Ok());
  const std::vector<uint8_t> reference = fresh.Picture();
  // Leaves a kept picture in the host's context, so the paint in the other context has one it
  // could wrongly reuse.
  kept.Picture();
  std::unique_ptr<wgl::OffscreenContext> other;
  // The same size as the host's window, so the context is the one thing that changes and the
  // pixels can be compared with the reference.
  ASSERT_EQ(wgl::OffscreenContext::create(kW, kH, &other), wgl::ContextStatus::Ok);
  const uint64_t full = kept.ctrl->FullPaints();
  // Calls the control directly, as the host would paint into its own context.
  ASSERT_EQ(kept.ctrl->OnPaint(other.get(), kW, kH), com::S_OK);
  EXPECT_EQ(kept.ctrl->FullPaints(), full + 1);
  EXPECT_EQ(DifferingPixels(other->readPixels(), reference), 0);
  // Back in the host's context the picture is drawn in full once more, giving full + 2; the
  // repaint after it is served from the kept copy and leaves the counter there.
  EXPECT_EQ(DifferingPixels(kept.Picture(), reference), 0);
  EXPECT_EQ(kept.ctrl->FullPaints(), full + 2);
  EXPECT_EQ(DifferingPixels(kept.Picture(), reference), 0);
  EXPECT_EQ(kept.ctrl->FullPaints(), full + 2);
}

// Needs no second control: the picture before the window was destroyed is the reference, so the
// test also shows that frames, markers and texts survive the destruction.
TEST(PictureCache, AWindowDestroyedAndCreatedAgainDrawsAfresh) {
  Scene kept(true);
  ASSERT_TRUE(kept.Ok());
  const std::vector<uint8_t> reference = kept.Picture();
  kept.Picture();
  // Makes sure a picture is really being kept; otherwise the full paint expected at the end would
  // prove nothing.
  ASSERT_GT(kept.ctrl->CachedPaints(), 0u);
  const uint64_t full = kept.ctrl->FullPaints();
  // Called on the control itself while the host keeps its context and size, so these two calls are
  // the sole reason for the next paint to draw in full. The counter has to live through them for
  // full + 1 to hold.
  kept.ctrl->OnDestroy();
  kept.ctrl->OnCreate();
  EXPECT_EQ(DifferingPixels(kept.Picture(), reference), 0);
  EXPECT_EQ(kept.ctrl->FullPaints(), full + 1);
}

}  // namespace
}  // namespace plotra::testing
