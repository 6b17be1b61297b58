/*
 * Drives the control through its typed setters and getters and checks two layers of state: the
 * property values a host reads and saves, and the working copies held by borders, markers, traces
 * and text fields. Setters usually reach both layers, while Load fills in just the properties and
 * OnCreate carries them over, so the order Load, then OnCreate, matters. A recording site counts
 * redraw and modification notices, and property bags move values from one instance to another. The
 * remaining tests cover the trace memory budget, the event connection with its cookie and
 * references, and the lock shared between instances.
 */
#include "ControlFixture.h"

#include <gtest/gtest.h>

#include "MemoryBudget.h"
#include "PlotraLock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>
#include <thread>
#include <unistd.h>

namespace plotra {
namespace {

using testing::NewControl;
using testing::RecordingSite;

TEST(Control, DefaultsBeforeTheHostSetsTables) {
  auto c = NewControl();
  EXPECT_EQ(c->get_ClrGrid(), 6908265u);
  EXPECT_EQ(c->get_ClrMarkerX(), 255u);
  EXPECT_EQ(c->get_ClrMarkerY(), 0xff0000u);
  // Colours are OLE values with red in the low byte. 9234160 is 0x8CE6F0, so red 240, green 230,
  // blue 140; likewise 255 above is pure red and 0xff0000 pure blue.
  EXPECT_EQ(c->get_ClrSynchLevel(), 9234160u);
  EXPECT_EQ(c->get_MarkerX2Pos(), 0.75);
  EXPECT_EQ(c->get_SynchLevelPos(), 0.8);
  EXPECT_EQ(c->get_FontName(), L"Arial");
  EXPECT_EQ(c->get_FontSize(), 14);
  EXPECT_EQ(c->get_NumPoints(), 10000);
  EXPECT_EQ(c->get_NumPointsVisible(), 10000);
  EXPECT_EQ(c->get_IndFirstVisible(), 1);
  EXPECT_EQ(c->get_RightBorder(), 0.4);
  // One channel and twenty fields, although the properties say 0 and 30.
  EXPECT_EQ(c->get_ChannelCount(), 0);
  EXPECT_EQ(c->get_NumFields(), 30);
  EXPECT_EQ(c->ChannelTableSize(), 1u);
  EXPECT_EQ(c->TextFields().size(), 20u);
  EXPECT_EQ(c->TextFields()[0].align, ALIGN_CENTER);
  EXPECT_TRUE(c->ProjectionDirty());
  EXPECT_FALSE(c->GlInitialised());
  EXPECT_EQ(c->Font().glyphCount, 1110);
  // S_FALSE is a success code, so a caller has to compare with it instead of testing for failure.
  // It says there is nothing to save: the defaults set up at construction do not count as a
  // change.
  EXPECT_EQ(c->IsDirty(), com::S_FALSE);
}

// One row of the clamp table. The lambdas capture nothing and so convert to plain function
// pointers, and the getter widens to int64_t so that properties of different integer types fit in
// one table.
struct ClampCase {
  const char* name;
  void (*set)(CPlotraCtrl&);
  int64_t (*get)(CPlotraCtrl&);
  int64_t expected;
};

TEST(Control, PropertyClampsReadBack) {
  // Some rows read more than the property. "NumFields -4" adds the property and the field table
  // size, and expects both to be 0. "VisibleMarkerX 7 kept" packs two readings into one number: 7
  // * 10 + 1 = 71 means the property kept 7 while the marker's own flag became 1. "ChannelCount
  // -3" looks at the table size, which stays at one entry.
  const ClampCase cases[] = {
      {"NumPoints 1", [](CPlotraCtrl& c) { c.put_NumPoints(1); }, [](CPlotraCtrl& c) -> int64_t { return c.get_NumPoints(); }, 2},
      {"NumPoints 250000", [](CPlotraCtrl& c) { c.put_NumPoints(250000); }, [](CPlotraCtrl& c) -> int64_t { return c.get_NumPoints(); }, 100000},
      {"ChannelCount 0", [](CPlotraCtrl& c) { c.put_ChannelCount(0); }, [](CPlotraCtrl& c) -> int64_t { return c.get_ChannelCount(); }, 1},
      {"ChannelCount -3", [](CPlotraCtrl& c) { c.put_ChannelCount(-3); }, [](CPlotraCtrl& c) -> int64_t { return static_cast<int64_t>(c.ChannelTableSize()); }, 1},
      {"AfterGlowStyle 5", [](CPlotraCtrl& c) { c.put_AfterGlowStyle(5); }, [](CPlotraCtrl& c) -> int64_t { return c.get_AfterGlowStyle(); }, 2},
      {"AfterGlowStyle -1", [](CPlotraCtrl& c) { c.put_AfterGlowStyle(-1); }, [](CPlotraCtrl& c) -> int64_t { return c.get_AfterGlowStyle(); }, 0},
      {"AfterGlowGraphs 0", [](CPlotraCtrl& c) { c.put_AfterGlowGraphs(0); }, [](CPlotraCtrl& c) -> int64_t { return c.get_AfterGlowGraphs(); }, 1},
      {"IndFirstVisible 20000", [](CPlotraCtrl& c) { c.put_IndFirstVisible(20000); }, [](CPlotraCtrl& c) -> int64_t { return c.get_IndFirstVisible(); }, 9999},
      {"NumPointsVisible 20000", [](CPlotraCtrl& c) { c.put_NumPointsVisible(20000); }, [](CPlotraCtrl& c) -> int64_t { return c.get_NumPointsVisible(); }, 10000},
      {"NumPointsVisible -5", [](CPlotraCtrl& c) { c.put_NumPointsVisible(-5); }, [](CPlotraCtrl& c) -> int64_t { return c.get_NumPointsVisible(); }, 0},
      {"NumFields -4", [](CPlotraCtrl& c) { c.put_NumFields(-4); }, [](CPlotraCtrl& c) -> int64_t { return c.get_NumFields() + static_cast<int64_t>(c.TextFields().size()); }, 0},
      {"VisibleMarkerX 7 kept", [](CPlotraCtrl& c) { c.put_VisibleMarkerX(7); }, [](CPlotraCtrl& c) -> int64_t { return c.get_VisibleMarkerX() * 10 + c.MarkerX1().Visible(); }, 71},
      {"VisibleMarkerX -1 hides", [](CPlotraCtrl& c) { c.put_VisibleMarkerX(-1); }, [](CPlotraCtrl& c) -> int64_t { return c.MarkerX2().Visible(); }, 0},
      {"VisibleDelay 3 shows", [](CPlotraCtrl& c) { c.put_VisibleDelay(3); }, [](CPlotraCtrl& c) -> int64_t { return c.DelayMarker().Visible(); }, 1},
  };
  for (const ClampCase& k : cases) {
    // A fresh control per row keeps the limits known. With the default NumPoints of 10000, an
    // IndFirstVisible of 20000 stops at 9999, the last index, and a NumPointsVisible of 20000
    // stops at 10000.
    auto c = NewControl();
    k.set(*c);
    EXPECT_EQ(k.get(*c), k.expected) << k.name;
    // The control counts as changed even when the clamp lands on the value it already had:
    // NumPointsVisible 20000 ends at the default 10000 and still gives S_OK.
    EXPECT_EQ(c->IsDirty(), com::S_OK) << k.name;
  }
}

TEST(Control, BordersClampAndDirtyTheProjection) {
  auto c = NewControl();
  // The setter stores the clamped value in the property and in the working border at once, with no
  // window needed. After a Load the working border would lag behind until OnCreate.
  c->put_LeftBorder(-0.2);
  EXPECT_EQ(c->get_LeftBorder(), 0.0);
  EXPECT_EQ(c->WorkingLeftBorder(), 0.0);
  c->put_BottomBorder(0.45);
  EXPECT_EQ(c->WorkingBottomBorder(), 0.45);
  EXPECT_TRUE(c->ProjectionDirty());
}

TEST(Control, MarkerPositionsKeepThePropertyButClampTheLine) {
  auto c = NewControl();
  // The property keeps the host's 1.5, so a later Save writes that number and not the limited one.
  // The line itself stops at 1.0, the edge of the range.
  c->put_MarkerX1Pos(1.5);
  EXPECT_EQ(c->get_MarkerX1Pos(), 1.5);
  EXPECT_EQ(c->MarkerX1().Pos(), 1.0);
  c->put_DelayPos(1.2);  // the delay marker keeps it unclamped
  EXPECT_EQ(c->DelayMarker().Pos(), 1.2);
  EXPECT_EQ(c->DelayMarker().ClampedPos(), 1.0);
}

TEST(Control, ColourRoundTripLosesOneStepOnSomeBytes) {
  auto c = NewControl();
  // Channel and text field colours are stored as float fractions with a divisor of 255.9, so the
  // way back to a byte can land one lower: 128 reads as 127 and 1 as 0, while 0 and 255 survive. A
  // host must not expect to read back exactly what it set.
  ASSERT_EQ(c->SetChannelColor(0, MakeOleColor(128, 0, 255)), 1);
  EXPECT_EQ(c->GetChannelColor(0), MakeOleColor(127, 0, 255));
  ASSERT_EQ(c->SetTextFieldTxtColor(3, MakeOleColor(1, 255, 200) | 0xFF000000u), 1);
  const OLE_COLOR back = c->GetTextFieldTextColor(3);
  EXPECT_EQ(back & 0xFFu, 0u);
  EXPECT_EQ((back >> 8) & 0xFFu, 255u);
  EXPECT_EQ(back >> 24, 0u);  // the high byte is ignored
  // The colour reaches marker, trace and pen.
  const GlColor stored = c->ChannelMarker(0).Color();
  // The expected value is divided in double and then narrowed to float, and the comparison allows
  // for a few units in the last place. One call to SetChannelColor has to update the marker, its
  // trace and the glow pen together, or they would draw in different colours.
  EXPECT_FLOAT_EQ(stored.r, static_cast<float>(128 / 255.9));
  EXPECT_EQ(c->ChannelMarker(0).Trace().Colour(), stored);
  EXPECT_EQ(c->ChannelMarker(0).Trace().Glow().PenColour().b, stored.b);
  // Property colours read back unchanged.
  c->put_ClrBgr(MakeOleColor(128, 1, 2));
  // The property keeps the OLE value itself, without a detour through floats, so 128 stays 128
  // here where the channel colour above came back as 127.
  EXPECT_EQ(c->get_ClrBgr(), MakeOleColor(128, 1, 2));
}

TEST(Control, LabelsKeepTheWholeTextForDrawingAndOneCharacterForReading) {
  auto c = NewControl();
  // A new control has a one-entry channel table, so indices 1 and 2 become valid with this call. A
  // channel that has not been given a label reads as a single space.
  c->put_ChannelCount(3);
  ASSERT_EQ(c->SetChannelLabel(1, L"Ch2"), 1);
  EXPECT_EQ(c->ChannelMarker(1).Label(), L"Ch2");
  EXPECT_EQ(c->GetChannelLabel(1), L"C");
  EXPECT_EQ(c->GetChannelLabel(2), L" ");
  // Only the low byte of the first UTF-16 unit is kept: "Ж" is U+0416.
  ASSERT_EQ(c->SetChannelLabel(2, L"Ж"), 1);
  EXPECT_EQ(c->GetChannelLabel(2), std::wstring(1, L'\x16'));
  EXPECT_EQ(c->ChannelMarker(2).Label(), L"Ж");
  // An empty label is accepted and reads back as an empty string, not as a space or a zero
  // character.
  ASSERT_EQ(c->SetChannelLabel(0, L""), 1);
  EXPECT_EQ(c->GetChannelLabel(0), L"");
}

TEST(Control, IndexChecksFailAndChangeNothing) {
  auto c = NewControl();
  // PutPointsChannel takes no length, so the buffer has to hold NumPoints samples, 10000 by
  // default, even in calls that are expected to fail.
  const double y[10000] = {};
  // With one channel in the table the valid index is 0, so -1 and 1 are its two nearest wrong
  // neighbours. Setters report 0, and getters return 0, 0.0 or an empty string; a caller cannot
  // tell that 0.0 from a real position of 0.
  for (int32_t bad : {-1, 1}) {
    EXPECT_EQ(c->SetChannelColor(bad, 255), 0);
    EXPECT_EQ(c->SetChannelPos(bad, 0.5), 0);
    EXPECT_EQ(c->SetChannelVisible(bad, 1), 0);
    EXPECT_EQ(c->PutPointsChannel(bad, y), 0);
    EXPECT_EQ(c->PutPointsChannelCyc(bad, y, 10, 0), 0);
    EXPECT_EQ(c->SetChannelLabel(bad, L"X"), 0);
    EXPECT_EQ(c->SetChannelTxtColor(bad, 1), 0);
    EXPECT_EQ(c->SetChannelStyle(bad, 0), 0);
    EXPECT_EQ(c->GetChannelColor(bad), 0u);
    EXPECT_EQ(c->GetChannelPos(bad), 0.0);
    EXPECT_EQ(c->GetChannelVisible(bad), 0);
    EXPECT_EQ(c->GetChannelLabel(bad), L"");
    EXPECT_EQ(c->GetChannelStyle(bad), 0);
  }
  // The limit comes from the table, which holds 20 fields, and not from the NumFields property,
  // which reads 30 at this point. Index 20 is therefore already out of range.
  for (int32_t bad : {-1, 20}) {
    EXPECT_EQ(c->SetTextFieldX(bad, 1), 0);
    EXPECT_EQ(c->SetTextFieldY(bad, 1), 0);
    EXPECT_EQ(c->SetTextFieldTxtColor(bad, 1), 0);
    EXPECT_EQ(c->SetTextFieldClrBgr(bad, 1), 0);
    EXPECT_EQ(c->SetTextFieldVisible(bad, 1), 0);
    EXPECT_EQ(c->SetTextFieldText(bad, L"x"), 0);
    EXPECT_EQ(c->SetTextFieldAlign(bad, 1), 0);
    EXPECT_EQ(c->GetTextFieldX(bad), 0.0);
    EXPECT_EQ(c->GetTextFieldText(bad), L"");
    EXPECT_EQ(c->GetTextFieldVisible(bad), 0);
    EXPECT_EQ(c->GetTextFieldAlign(bad), 0);
  }
  EXPECT_EQ(c->GetChannelVisible(0), 1);
  EXPECT_EQ(c->ChannelMarker(0).Trace().WriteIndex(), 0);
}

TEST(Control, ChannelAndFieldMethodsReachTheirState) {
  auto c = NewControl();
  c->put_ChannelCount(2);
  EXPECT_EQ(c->ChannelMarker(1).Visible(), 0);  // new channels show nothing
  EXPECT_EQ(c->ChannelMarker(1).Trace().PointCount(), 10000);
  ASSERT_EQ(c->SetChannelPos(1, 0.3), 1);
  EXPECT_EQ(c->GetChannelPos(1), 0.3);
  EXPECT_EQ(c->ChannelMarker(1).Trace().ZeroLevel(), 0.3);
  // The marker stores the 5 as given, and the getter reduces it to 0 or 1. Compare
  // GetChannelVisible with the marker's Visible when changing either of them.
  ASSERT_EQ(c->SetChannelVisible(1, 5), 1);
  EXPECT_EQ(c->GetChannelVisible(1), 1);
  EXPECT_EQ(c->ChannelMarker(1).Visible(), 5);
  ASSERT_EQ(c->SetChannelStyle(0, 2), 1);
  EXPECT_EQ(c->GetChannelStyle(0), 1);
  ASSERT_EQ(c->SetChannelStyle(0, 0), 1);
  EXPECT_EQ(c->GetChannelStyle(0), 0);
  ASSERT_EQ(c->SetTextFieldText(19, L"Частота 1,00 кГц"), 1);
  EXPECT_EQ(c->GetTextFieldText(19), L"Частота 1,00 кГц");
  ASSERT_EQ(c->SetTextFieldVisible(19, 2), 1);
  EXPECT_EQ(c->GetTextFieldVisible(19), 1);
  // The alignment is stored without a clamp, unlike the channel style above, where 2 reads back as
  // 1.
  ASSERT_EQ(c->SetTextFieldAlign(19, 9), 1);
  EXPECT_EQ(c->GetTextFieldAlign(19), 9);
  // Growing the table from 20 to 25 entries must keep the existing fields, which the text in field
  // 19 shows.
  c->put_NumFields(25);
  EXPECT_EQ(c->TextFields().size(), 25u);
  EXPECT_EQ(c->GetTextFieldText(19), L"Частота 1,00 кГц");
  // Style, history and window reach every trace.
  c->put_AfterGlowStyle(2);
  c->put_AfterGlowGraphs(4);
  // NumPoints goes first because the two window properties are limited by it. A first index of 10
  // and 100 visible points both fit into 500 and pass unchanged.
  c->put_NumPoints(500);
  c->put_IndFirstVisible(10);
  c->put_NumPointsVisible(100);
  for (size_t i = 0; i < 2; ++i) {
    const CChannelTrace& t = c->ChannelMarker(i).Trace();
    EXPECT_EQ(t.GlowStyle(), 2);
    EXPECT_TRUE(t.Glow().IsDigital());
    EXPECT_EQ(t.HistoryCount(), 4);
    EXPECT_EQ(t.PointCount(), 500);
    EXPECT_EQ(t.FirstVisible(), 10);
    EXPECT_EQ(t.VisibleCount(), 100);
  }
  // The size matches the NumPoints of 500 set above, since the control reads that many samples
  // from the bare pointer.
  std::vector<double> y(500, 0.25);
  ASSERT_EQ(c->PutPointsChannel(1, y.data()), 1);
  EXPECT_EQ(c->ChannelMarker(1).Trace().NewestFrame()[1], 0.25);
  c->put_ChannelCount(1);  // shrinking drops the highest
  EXPECT_EQ(c->ChannelTableSize(), 1u);
}

TEST(TraceMemory, SizesBeyondTheBudgetDoNotFit) {
  const uint64_t gib = uint64_t{1} << 30;
  // 32767 frames of 100 000 points: 52 GB for one channel.
  EXPECT_GT(TraceMemoryBytes(1, 32767, 100000), 52 * uint64_t{1000000000});
  // 32767 frames of 100000 points are about 3.28 billion points, at roughly 16 bytes each, against
  // a budget of about 17.2 GB. Three channels with 10 frames of 10000 points are a mere 300000
  // points and fit easily.
  EXPECT_FALSE(TraceMemoryFits(1, 32767, 100000, 16 * gib));
  EXPECT_TRUE(TraceMemoryFits(3, 10, 10000, 16 * gib));
  // Channels multiply, and the canvases count even for tiny traces.
  const uint64_t one = TraceMemoryBytes(1, 100, 100000);
  EXPECT_EQ(TraceMemoryBytes(4, 100, 100000), 4 * one);
  // The limit is inclusive: a need of exactly 4 * one fits a budget of 4 * one, and a fifth
  // channel goes over it.
  EXPECT_TRUE(TraceMemoryFits(4, 100, 100000, 4 * one));
  EXPECT_FALSE(TraceMemoryFits(5, 100, 100000, 4 * one));
  EXPECT_GT(TraceMemoryBytes(1, 1, 2), uint64_t{16000000});
  // The largest table of the interface stays countable.
  EXPECT_GT(TraceMemoryBytes(32767, 32767, 100000), TraceMemoryBytes(1, 32767, 100000));
  EXPECT_GT(TraceMemoryBudget(), uint64_t{0});
}

// The control refuses sizes the machine cannot hold, through each setter
// and from a bag, and keeps its previous state as after a failed allocation.
TEST(Control, RefusesTraceSizesBeyondTheMemoryBudget) {
  if (TraceMemoryFits(1, 32767, 100000, TraceMemoryBudget()))
    GTEST_SKIP() << "this machine could hold 52 GB of traces";
  auto c = NewControl();
  RecordingSite site;
  c->SetSite(&site);
  c->put_NumPoints(100000);
  c->put_AfterGlowGraphs(4);
  // A refused setter must also stay silent, so the count of modification notices is taken here and
  // compared after the refusal.
  const int modifications = site.modifications;
  c->put_AfterGlowGraphs(32767);
  EXPECT_EQ(c->get_AfterGlowGraphs(), 4);
  EXPECT_EQ(c->ChannelMarker(0).Trace().HistoryCount(), 4);
  EXPECT_EQ(site.modifications, modifications);

  // Shrinking the points first makes the long history affordable: 32767 frames of 2 points are
  // 65534 points. The next NumPoints call is then refused because of the product, although 100000
  // points were accepted earlier with 4 frames.
  c->put_NumPoints(2);
  c->put_AfterGlowGraphs(32767);  // 1 MB of frames
  ASSERT_EQ(c->get_AfterGlowGraphs(), 32767);
  c->put_NumPoints(100000);
  EXPECT_EQ(c->get_NumPoints(), 2);
  EXPECT_EQ(c->ChannelMarker(0).Trace().PointCount(), 2);
  // A second channel of this small size is accepted, so the refusal just before has left the
  // control usable.
  c->put_ChannelCount(2);
  EXPECT_EQ(c->ChannelTableSize(), 2u);

  auto fresh = NewControl();
  fresh->put_NumPoints(500);
  com::PropertyBag bag;
  bag.Write(L"NumPoints", com::Variant(int32_t{100000}));
  // The AfterGlowGraphs property is stored in the bag under the name AfterGlowCount. The two bag
  // values are judged together, and both fall back to the previous 500 and 1 while Load still
  // reports S_OK.
  bag.Write(L"AfterGlowCount", com::Variant(int16_t{32767}));
  ASSERT_EQ(fresh->Load(bag), com::S_OK);
  EXPECT_EQ(fresh->get_NumPoints(), 500);
  EXPECT_EQ(fresh->get_AfterGlowGraphs(), 1);
  ASSERT_EQ(fresh->OnCreate(), com::S_OK);
  EXPECT_EQ(fresh->ChannelMarker(0).Trace().PointCount(), 500);
  EXPECT_EQ(fresh->ChannelMarker(0).Trace().HistoryCount(), 1);
  // The site was declared after the control and is destroyed before it, so it has to be detached
  // here or the control would be left with a dangling pointer.
  c->SetSite(nullptr);
}

TEST(Control, RedrawsOnlyWithAWindowAndReportsModification) {
  auto c = NewControl();
  RecordingSite site;
  c->SetSite(&site);
  c->put_ClrBgr(1);
  EXPECT_EQ(site.invalidations, 0);
  EXPECT_EQ(site.modifications, 1);
  c->OnCreate();
  c->put_ClrBgr(2);
  c->Refresh();
  c->put_NumPoints(300);  // no redraw
  c->put_ChannelCount(2);  // no redraw
  // The first colour change came before OnCreate and caused no redraw. The second one and Refresh
  // make 2 invalidations, and two colours, NumPoints and ChannelCount make 4 modifications;
  // Refresh and OnCreate add none.
  EXPECT_EQ(site.invalidations, 2);
  EXPECT_EQ(site.modifications, 4);
  c->PushToClipBoard();
  EXPECT_TRUE(c->ClipboardPending());
  EXPECT_EQ(site.invalidations, 3);
  c->AboutBox();
  EXPECT_EQ(site.lastCaption, L"About Plotra Control");
  c->SetSite(nullptr);
}

TEST(Control, WindowCreationCopiesPersistedValuesIntoTheWorkingState) {
  auto c = NewControl();
  com::PropertyBag bag;
  bag.Write(L"LeftBorder", com::Variant(0.25));
  bag.Write(L"NumPoints", com::Variant(int32_t{777}));
  bag.Write(L"AfterGlowCount", com::Variant(int16_t{3}));
  // The property may hold 5, but the marker built from it at creation shows a plain 1.
  bag.Write(L"VisibleDelay", com::Variant(int32_t{5}));
  bag.Write(L"ClrText", com::Variant(uint32_t{0x00FF00}));
  bag.Write(L"FontName", com::Variant(L"DejaVu Sans"));
  bag.Write(L"AfterGlowStyle", com::Variant(int16_t{2}));
  ASSERT_EQ(c->Load(bag), com::S_OK);
  EXPECT_EQ(c->WorkingLeftBorder(), 0.1);  // loading runs no handlers
  ASSERT_EQ(c->OnCreate(), com::S_OK);
  EXPECT_EQ(c->WorkingLeftBorder(), 0.25);
  EXPECT_EQ(c->Font().faceName, L"DejaVu Sans");
  const CChannelTrace& t = c->ChannelMarker(0).Trace();
  EXPECT_EQ(t.PointCount(), 777);
  EXPECT_EQ(t.HistoryCount(), 3);
  EXPECT_EQ(t.GlowStyle(), 0);  // the style is not applied at creation
  EXPECT_EQ(c->ChannelMarker(0).Visible(), 1);
  EXPECT_EQ(c->ChannelMarker(0).Label(), L" ");
  EXPECT_EQ(c->DelayMarker().Visible(), 1);
  EXPECT_EQ(c->DelayMarker().Label(), L"T");
  EXPECT_EQ(c->DelayMarker().LabelColor(), ColorFromOle(0x00FF00));
  // The bag has no entry for this position or for the synch level colour, so Load leaves the
  // defaults in place and OnCreate passes those on.
  EXPECT_EQ(c->MarkerY2().Pos(), 0.75);
  EXPECT_EQ(c->SynchMarker().Color(), ColorFromOle(9234160));
  // A later text colour is kept but the delay label keeps its colour.
  c->put_ClrText(0x0000FF);
  EXPECT_EQ(c->DelayMarker().LabelColor(), ColorFromOle(0x00FF00));
}

TEST(Control, DamagedBagValuesCannotBreakTheTraces) {
  auto c = NewControl();
  com::PropertyBag bag;
  bag.Write(L"NumPoints", com::Variant(int32_t{-5}));
  bag.Write(L"AfterGlowCount", com::Variant(int16_t{0}));
  bag.Write(L"FontSize", com::Variant(L"big"));  // wrong type: default
  // Load repairs values instead of failing: -5 points become 2, a history of 0 becomes 1, and the
  // text in FontSize gives way to the default 14. OnCreate can then size its traces from the
  // properties directly.
  ASSERT_EQ(c->Load(bag), com::S_OK);
  EXPECT_EQ(c->get_NumPoints(), 2);
  EXPECT_EQ(c->get_AfterGlowGraphs(), 1);
  EXPECT_EQ(c->get_FontSize(), 14);
  ASSERT_EQ(c->OnCreate(), com::S_OK);
  EXPECT_EQ(c->ChannelMarker(0).Trace().HistoryCount(), 1);
}

TEST(Control, PersistenceOrderNamesAndRoundTrip) {
  auto c = NewControl();
  c->put_ClrBgr(0x102030);
  c->put_ClrText(0x405060);
  c->put_ClrGrid(0x708090);
  c->put_ClrMarkerX(1);
  c->put_ClrMarkerY(2);
  c->put_ClrSynchLevel(3);
  c->put_ClrDelay(4);
  c->put_Flat(1);
  c->put_MarkerX1Pos(0.125);
  c->put_MarkerX2Pos(1.25);
  c->put_MarkerY1Pos(0.3);
  c->put_MarkerY2Pos(0.6);
  c->put_SynchLevelPos(-0.2);
  c->put_DelayPos(0.9);
  c->put_VisibleMarkerX(7);
  c->put_VisibleMarkerY(0);
  c->put_VisibleSynchLevel(0);
  c->put_VisibleDelay(0);
  c->put_FontName(L"Liberation Sans Полужирный");
  c->put_FontSize(20);
  c->put_NumFields(12);
  // NumPoints is set before IndFirstVisible and NumPointsVisible so that their clamps work against
  // 4096.
  c->put_NumPoints(4096);
  c->put_ChannelCount(3);
  c->put_AfterGlowStyle(1);
  c->put_AfterGlowGraphs(0);
  c->put_LeftBorder(0.05);
  c->put_RightBorder(0.5);
  c->put_TopBorder(0.15);
  c->put_BottomBorder(0.35);
  c->put_IndFirstVisible(100);
  c->put_NumPointsVisible(2000);
  com::PropertyBag bag;
  // Passing true clears the dirty flag, which is why IsDirty answers S_FALSE straight afterwards.
  ASSERT_EQ(c->Save(bag, true), com::S_OK);
  EXPECT_EQ(c->IsDirty(), com::S_FALSE);
  const wchar_t* order[] = {L"_Version", L"ClrBgr", L"ClrText", L"ClrGrid", L"ClrMarkerX", L"ClrMarkerY",
                            L"ClrSynchLevel", L"ClrDelay", L"Flat", L"MarkerX1Pos", L"MarkerX2Pos", L"MarkerY1Pos",
                            L"MarkerY2Pos", L"SynchLevelPos", L"DelayPos", L"VisibleMarkerX", L"VisibleMarkerY",
                            L"VisibleSynchLevel", L"VisibleDelay", L"FontName", L"FontSize", L"NumFields",
                            L"NumPoints", L"ChannelCount", L"AfterGlowStyle", L"AfterGlowCount", L"LeftBorder",
                            L"RightBorder", L"TopBorder", L"BottomBorder", L"IndFirstVisible", L"NumPointsVisible"};
  // This has to be an ASSERT: the loop below runs to the bag's size and would read past the end of
  // order if the bag held more than these 32 entries.
  ASSERT_EQ(bag.Size(), std::size(order));
  for (size_t i = 0; i < bag.Size(); ++i) EXPECT_EQ(bag.Items()[i].first, order[i]);
  com::Variant v;
  ASSERT_EQ(bag.Read(L"AfterGlowCount", &v), com::S_OK);
  EXPECT_EQ(v, com::Variant(int16_t{1}));
  ASSERT_EQ(bag.Read(L"NumFields", &v), com::S_OK);
  EXPECT_EQ(v.Type(), com::VarType::I16);

  // The process id in the name keeps test runs that share a temporary directory from overwriting
  // each other's file.
  const std::string path = ::testing::TempDir() + "/plotra_props_" + std::to_string(::getpid()) + ".bag";
  ASSERT_EQ(bag.SaveToFile(path), com::S_OK);
  com::PropertyBag loaded;
  ASSERT_EQ(loaded.LoadFromFile(path), com::S_OK);
  std::remove(path.c_str());
  auto d = NewControl();
  ASSERT_EQ(d->Load(loaded), com::S_OK);
  com::PropertyBag again;
  d->Save(again, false);
  // Saving the loaded control must give the same entries in the same order, which covers the file
  // format, Load and Save in one comparison, Cyrillic font name included.
  EXPECT_EQ(again.Items(), bag.Items());
  EXPECT_EQ(d->get_FontName(), L"Liberation Sans Полужирный");
  EXPECT_EQ(d->get_MarkerX2Pos(), 1.25);
  EXPECT_EQ(d->get_VisibleMarkerX(), 7);
  EXPECT_EQ(d->get_NumPointsVisible(), 2000);
  EXPECT_EQ(d->get_ChannelCount(), 3);
  // A reset brings back every default, NumPointsVisible following NumPoints.
  ASSERT_EQ(d->InitNew(), com::S_OK);
  EXPECT_EQ(d->get_FontName(), L"Arial");
  EXPECT_EQ(d->get_NumPointsVisible(), 10000);
}

// Receives the typed events after the adapter has unpacked them, and keeps the field indices in
// order of arrival so that a test can compare the list.
class CountingSink : public _DPlotraEvents {
public:
  void OnParametersChanged() override { ++changes; }
  void OnRClickField(int32_t index) override { fields.push_back(index); }
  int changes = 0;
  std::vector<int32_t> fields;
};

TEST(Control, EventsReachConnectedSinksUntilUnadvised) {
  auto c = NewControl();
  CountingSink handler;
  DPlotraEventsSink sink(handler);
  com::IEventSource* source = nullptr;
  // QueryInterface hands out a reference that the caller owns; the Release at the end of the test
  // gives it back.
  ASSERT_EQ(c->QueryInterface(com::IID_IEventSource, reinterpret_cast<void**>(&source)), com::S_OK);
  uint32_t cookie = 0;
  ASSERT_EQ(source->Advise(&sink, &cookie), com::S_OK);
  EXPECT_NE(cookie, 0u);
  c->FireOnParametersChanged();
  c->FireOnRClickField(4);
  EXPECT_EQ(handler.changes, 1);
  EXPECT_EQ(handler.fields, std::vector<int32_t>{4});
  ASSERT_EQ(source->Unadvise(cookie), com::S_OK);
  EXPECT_EQ(source->Unadvise(cookie), com::E_INVALIDARG);
  // The adapter lives on the stack, so the control must hold no reference to it once the cookie is
  // withdrawn. Using the same cookie a second time is an error, not a quiet success.
  EXPECT_EQ(sink.References(), 0u);
  c->FireOnParametersChanged();
  EXPECT_EQ(handler.changes, 1);
  source->Release();
}

TEST(Control, EventSinkAdapterChecksItsCalls) {
  CountingSink handler;
  DPlotraEventsSink sink(handler);
  const com::Variant text(L"3"), index(int16_t{3});
  // The text "3" is not converted to a number, whereas the 16-bit 3 further down is accepted for
  // the 32-bit index. A wrong call kind gives the same answer as the unknown id 7.
  EXPECT_EQ(sink.Invoke(eventid::OnRClickField, com::InvokeKind::Method, &text, 1, nullptr), com::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(sink.Invoke(eventid::OnRClickField, com::InvokeKind::Method, nullptr, 0, nullptr), com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(sink.Invoke(eventid::OnParametersChanged, com::InvokeKind::Method, &index, 1, nullptr),
            com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(sink.Invoke(eventid::OnParametersChanged, com::InvokeKind::PropertyGet, nullptr, 0, nullptr),
            com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(sink.Invoke(7, com::InvokeKind::Method, nullptr, 0, nullptr), com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(sink.Invoke(eventid::OnRClickField, com::InvokeKind::Method, &index, 1, nullptr), com::S_OK);
  // One entry shows that the refused calls stopped in the adapter and did not reach the handler.
  EXPECT_EQ(handler.fields, std::vector<int32_t>{3});
  EXPECT_EQ(handler.changes, 0);
  com::DISPID id = 0;
  ASSERT_EQ(sink.GetIDOfName(L"OnRClickField", &id), com::S_OK);
  EXPECT_EQ(id, 2);
}

TEST(Control, LockIsSharedByInstancesAndReentrant) {
  auto a = NewControl();
  auto b = NewControl();
  std::vector<double> y(10000, 0.5);
  std::atomic<bool> stored{false};
  // Declared outside the locked block so that it can be joined after the lock is released. Joining
  // while holding the lock would wait for ever, because the thread needs that lock to finish.
  std::thread other;
  {
    // Holding the lock for one instance, with a re-entrant setter of it...
    std::lock_guard<std::recursive_mutex> hold(PlotraLock());
    // The setter takes the same mutex again on this thread, which works because the mutex is
    // recursive.
    a->put_NumPointsVisible(7);
    // ...keeps another instance's frame store waiting.
    other = std::thread([&] {
      b->PutPointsChannel(0, y.data());
      stored = true;
    });
    // Gives the other thread time to reach the lock. The check that follows cannot fail merely
    // because that thread started late.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stored.load());
  }
  other.join();
  EXPECT_TRUE(stored.load());
  EXPECT_EQ(a->get_NumPointsVisible(), 7);
  EXPECT_EQ(b->ChannelMarker(0).Trace().NewestFrame()[1], 0.5);
}

}  // namespace
}  // namespace plotra
