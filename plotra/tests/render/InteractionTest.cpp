// Mouse, wheel, key and timer handling fed with plain calls on the
// off-screen host, after a first paint has fixed the pixel scales.
#include "RenderFixture.h"

#include <com/DispatchObject.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <ostream>
#include <vector>

namespace plotra::testing {
namespace {

// Registration order of the single markers.
constexpr int32_t kX1 = 0, kX2 = 1, kY1 = 2, kDelay = 4, kFirstChannel = 6;

// Places are named by world coordinates and turned into window pixels when a test needs them. A
// drag can therefore only land on whole pixels, which is why positions set by the pointer are
// checked with a tolerance of 0.003 or 0.004.
class InteractionTest : public RenderFixture {
protected:
  void SetUp() override {
    RenderFixture::SetUp();
    ASSERT_TRUE(host_->Paint());
  }
  int Col(double x) const { return ctrl_->WorldToColumn(x); }
  int Row(double y) const { return ctrl_->WorldToRow(y); }
  // Counts over the host's whole event log, so the result starts at zero again only after a test
  // clears `events`.
  int ParameterEvents() const {
    int n = 0;
    for (const auto& e : host_->events) n += e.id == eventid::OnParametersChanged;
    return n;
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion can't be used in a function that
  // returns a value.
  std::vector<uint8_t> Picture() {
    EXPECT_TRUE(host_->Paint());
    return host_->Pixels();
  }
};

TEST_F(InteractionTest, PointerOverY1HoversItWithUpDownCursorAndSamePicture) {
  const std::vector<uint8_t> before = Picture();
  host_->MouseMove(Col(0.5), Row(0.25));
  EXPECT_EQ(ctrl_->Registry().Hovered(), kY1);
  EXPECT_EQ(host_->cursor, kCursorUpDown);
  EXPECT_EQ(ctrl_->MarkerY1().Hover(), 1);
  EXPECT_GT(host_->invalidations, 0);
  EXPECT_EQ(Picture(), before);  // Y markers have no highlighted form
  // Off the marker the hover goes and the cursor is the host's again.
  host_->MouseMove(Col(0.5), Row(0.4));
  EXPECT_EQ(ctrl_->Registry().Hovered(), -1);
  EXPECT_EQ(ctrl_->MarkerY1().Hover(), 0);
  EXPECT_EQ(host_->cursor, kCursorArrow);
}

TEST_F(InteractionTest, X1WinsOverY1UnlessY1WasHoveredBefore) {
  // (0.25, 0.25) is where the two marker lines cross. Nothing is hovered yet, so the choice rests
  // on priority alone.
  host_->MouseMove(Col(0.25), Row(0.25));
  EXPECT_EQ(ctrl_->Registry().Hovered(), kX1);
  EXPECT_EQ(host_->cursor, kCursorLeftRight);

  // The first move goes to an empty spot to drop the hover on X1. The second reaches Y1 at a
  // column away from X1, so that Y1 already has the hover when the pointer comes back to the
  // crossing.
  host_->MouseMove(Col(0.5), Row(0.5));
  host_->MouseMove(Col(0.3), Row(0.25));
  ASSERT_EQ(ctrl_->Registry().Hovered(), kY1);
  host_->MouseMove(Col(0.25), Row(0.25));
  EXPECT_EQ(ctrl_->Registry().Hovered(), kY1);
  EXPECT_EQ(host_->cursor, kCursorUpDown);
}

TEST_F(InteractionTest, DraggingX1IntoTheBorderWritesThePointerButHoldsTheLine) {
  host_->LButtonDown(Col(0.25), Row(0.5));
  ASSERT_EQ(ctrl_->Registry().Captured(), kX1);
  EXPECT_EQ(ctrl_->MarkerX1().Selected(), 1);
  // 1.3 lies beyond the plot's right edge at 1.0. The stored position takes the pointer's value,
  // while the position used for drawing stops at 1.0.
  host_->MouseMove(Col(1.3), Row(0.5));
  EXPECT_NEAR(ctrl_->get_MarkerX1Pos(), 1.3, 0.003);
  EXPECT_GT(ctrl_->get_MarkerX1Pos(), 1.0);
  EXPECT_DOUBLE_EQ(ctrl_->MarkerX1().ClampedPos(), 1.0);
  EXPECT_EQ(host_->cursor, kCursorLeftRight);
  host_->LButtonUp(Col(1.3), Row(0.5));
  EXPECT_EQ(ctrl_->Registry().Captured(), -1);
  EXPECT_EQ(ctrl_->MarkerX1().Selected(), 0);

  ASSERT_TRUE(host_->Paint());
  const Rgba red = Bytes(255);
  const int row = Row(0.37);
  // The line at the right edge may fall on the column of 1.0 or on the one before it, so either
  // will do. The old column at 0.25 must have lost its red.
  EXPECT_TRUE(Near(At(Col(1.0), row), red) || Near(At(Col(1.0) - 1, row), red));
  EXPECT_FALSE(Near(At(Col(0.25), row), red));
}

// The case "not_moved" uses 0.3, the position the channel starts from: a press and release without
// a shift must still send the event.
struct ChannelDragCase {
  const char* name;
  double to;  // where the pointer goes before release
};
// GoogleTest finds this by overload and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const ChannelDragCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface because InteractionTest already brings the
// test base class; TestWithParam would add a second one.
class ChannelDragTest : public InteractionTest, public ::testing::WithParamInterface<ChannelDragCase> {};

TEST_P(ChannelDragTest, TraceFollowsAtOnceAndTheEventComes100msAfterRelease) {
  ctrl_->SetChannelColor(0, 0x00FF00);
  ctrl_->SetChannelPos(0, 0.3);
  ctrl_->put_NumPoints(50);
  ctrl_->put_IndFirstVisible(0);
  ctrl_->put_NumPointsVisible(50);
  // All samples are zero, so the trace is a flat line and its row depends only on the channel's
  // zero level.
  std::vector<double> zeros(50, 0.0);
  ctrl_->PutPointsChannel(0, zeros.data());

  host_->LButtonDown(Col(-0.03), Row(0.3));
  ASSERT_EQ(ctrl_->Registry().Captured(), kFirstChannel);
  const double to = GetParam().to;
  host_->MouseMove(Col(-0.03), Row(to));
  EXPECT_NEAR(ctrl_->ChannelMarker(0).Trace().ZeroLevel(), to, 0.004);
  ASSERT_TRUE(host_->Paint());
  // The trace on its new row (half of it under the dashes of the selected marker).
  int onRow = 0, off = 0;
  // The scan stops short of both plot edges. At least 40 % of the columns must be green, which
  // leaves room for the dashes over the line, and none may be green four rows above or below it.
  for (int x = Col(0.05); x < Col(0.95); ++x) {
    onRow += Near(At(x, Row(to)), Bytes(0x00FF00));
    off += Near(At(x, Row(to) - 4), Bytes(0x00FF00)) + Near(At(x, Row(to) + 4), Bytes(0x00FF00));
  }
  EXPECT_GT(onRow, (Col(0.95) - Col(0.05)) * 4 / 10);
  EXPECT_EQ(off, 0);

  // Lets the notification begun by the drag run out before the log is cleared, so that an event
  // seen later can only come from the release.
  host_->AdvanceClock(300);  // a drag series already notifies once
  host_->events.clear();
  host_->LButtonUp(Col(-0.03), Row(to));
  const uint64_t released = host_->NowMs();
  // 99 ms and then 1 ms pin the delay to exactly 100 ms. The further 1000 ms below show that the
  // timer doesn't repeat.
  host_->AdvanceClock(99);
  EXPECT_EQ(ParameterEvents(), 0);
  host_->AdvanceClock(1);
  ASSERT_EQ(ParameterEvents(), 1);
  EXPECT_EQ(host_->events[0].timeMs, released + 100);
  EXPECT_FALSE(host_->TimerActive(kNotifyTimerId));
  host_->AdvanceClock(1000);
  EXPECT_EQ(ParameterEvents(), 1);
  EXPECT_NEAR(ctrl_->GetChannelPos(0), to, 0.004);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Moves, ChannelDragTest,
                         ::testing::Values(ChannelDragCase{"moved", 0.55}, ChannelDragCase{"not_moved", 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, ChangesWithinTheThrottleShareOneEvent) {
  host_->LButtonDown(Col(0.25), Row(0.5));
  // The moves come at 0, 30, 60, 90 and 120 ms and the release at 150 ms. A timer restarted by
  // each change would fire only once, after the release; two events show that the first change
  // starts a wait which later ones don't extend.
  for (int i = 0; i < 5; ++i) {
    host_->MouseMove(Col(0.25 + 0.01 * i), Row(0.5));
    host_->AdvanceClock(30);
  }
  host_->LButtonUp(Col(0.3), Row(0.5));
  host_->AdvanceClock(500);
  // 150 ms of dragging and the release: the first 100 ms, then the rest.
  EXPECT_EQ(ParameterEvents(), 2);
}

TEST_F(InteractionTest, TenWheelNotchesOverX2MoveItAndThePointerFollows) {
  int x = Col(0.75), y = Row(0.5);
  for (int i = 0; i < 10; ++i) {
    host_->Wheel(x, y, 120);
    // The control moves the pointer along with the marker, so the next notch is sent from the
    // place it was put.
    x = host_->pointerX;
    y = host_->pointerY;
  }
  // Each notch adds 0.001, so ten take 0.75 to 0.76. The tight tolerance holds only if the steps
  // add up in world units; a position read back from a pixel column would be too coarse.
  EXPECT_NEAR(ctrl_->get_MarkerX2Pos(), 0.76, 1e-9);
  EXPECT_NEAR(ctrl_->MarkerX2().Pos(), 0.76, 1e-9);
  // The pointer is set on every notch, even though 0.001 is less than one column.
  EXPECT_EQ(host_->pointerMoves, 10);
  EXPECT_EQ(host_->pointerX, Col(0.76));
  EXPECT_EQ(host_->pointerY, Row(0.5));
  // The ten notches came without the clock advancing, so they share one event.
  host_->AdvanceClock(100);
  EXPECT_EQ(ParameterEvents(), 1);
  // Down steps by one per message whatever the delta.
  host_->Wheel(x, y, -360);
  // A delta of -360 still takes off a single 0.001: 0.76 becomes 0.759.
  EXPECT_NEAR(ctrl_->get_MarkerX2Pos(), 0.759, 1e-9);
}

TEST_F(InteractionTest, WheelOverAYMarkerMovesThePointerRow) {
  host_->Wheel(Col(0.6), Row(0.75), 120);
  EXPECT_NEAR(ctrl_->get_MarkerY2Pos(), 0.751, 1e-9);
  EXPECT_EQ(host_->pointerX, Col(0.6));
  EXPECT_EQ(host_->pointerY, Row(0.751));
}

TEST_F(InteractionTest, ClickingAChannelBringsItToTheTopForGood) {
  ctrl_->put_ChannelCount(3);
  // Puts the channels at 0.2, 0.5 and 0.8, far enough apart that the click below can only hit
  // channel 0.
  for (int i = 0; i < 3; ++i) ctrl_->SetChannelPos(i, 0.2 + 0.3 * i);
  ASSERT_EQ(ctrl_->Registry().DrawOrder(), (std::vector<int32_t>{6, 7, 8}));
  host_->LButtonDown(Col(-0.03), Row(0.2));
  host_->LButtonUp(Col(-0.03), Row(0.2));
  // The last entry is drawn last and so lies on top. Entry 6, channel 0, moves to the end and the
  // other two keep their order.
  EXPECT_EQ(ctrl_->Registry().DrawOrder(), (std::vector<int32_t>{7, 8, 6}));
  host_->MouseMove(Col(0.5), Row(0.4));
  host_->LButtonDown(Col(0.5), Row(0.4));  // empty area
  host_->LButtonUp(Col(0.5), Row(0.4));
  EXPECT_EQ(ctrl_->Registry().DrawOrder(), (std::vector<int32_t>{7, 8, 6}));
}

TEST_F(InteractionTest, HoveredChannelIsHighlightedWithFilledMarkerAndDashedLine) {
  ctrl_->SetChannelColor(0, 0x00FF00);
  ctrl_->SetChannelPos(0, 0.33);
  const Rgba green = Bytes(0x00FF00);
  ASSERT_TRUE(host_->Paint());
  const int inside = Col(-0.04), row = Row(0.33);
  EXPECT_FALSE(Near(At(inside, row), green));  // outlined only
  host_->MouseMove(inside, row);
  ASSERT_TRUE(host_->Paint());
  EXPECT_TRUE(Near(At(inside, row), green));  // filled
  int green_ = 0, black = 0;
  // The line may fall on either of two neighbouring rows, so a column counts as green if one of
  // them is. `black` takes every other column, whatever its colour.
  for (int x = Col(0.05); x < Col(0.45); ++x) {
    const Rgba p = At(x, Row(0.33));
    const Rgba q = At(x, Row(0.33) + 1);
    if (Near(p, green) || Near(q, green)) ++green_;
    else ++black;
  }
  EXPECT_GT(green_, 40);  // dashes of the channel colour ...
  EXPECT_GT(black, 40);   // ... and black between them
}

// A field is hit where its text is drawn, whatever its alignment; outside the
// text, and before the paint that draws it, nothing fires.
TEST_F(InteractionTest, RightClickOnAFieldHitsWhereItsTextIsDrawn) {
  // The field is anchored to a pixel converted back to world units, so that the clicks and the
  // drawn text refer to the same point.
  const int px = Col(0.5), py = Row(0.6);
  ctrl_->SetTextFieldX(3, ctrl_->ColumnToWorld(px));
  ctrl_->SetTextFieldY(3, ctrl_->RowToWorld(py));
  ctrl_->SetTextFieldText(3, L"Field");
  ctrl_->SetTextFieldTxtColor(3, 0x00FFFF);
  host_->RButtonDown(px, py);
  EXPECT_TRUE(host_->events.empty());  // invisible
  ctrl_->SetTextFieldVisible(3, 1);
  host_->RButtonDown(px, py);
  EXPECT_TRUE(host_->events.empty());  // not drawn yet
  const Rgba yellow = Bytes(0x00FFFF);
  for (int32_t align : {int32_t{ALIGN_CENTER}, int32_t{ALIGN_RIGHT}, int32_t{ALIGN_LEFT}, int32_t{7}}) {
    SCOPED_TRACE(align);
    ctrl_->SetTextFieldAlign(3, align);
    ASSERT_TRUE(host_->Paint());
    // The bounds start inverted, so the first yellow pixel sets all four. If no text is found,
    // right - left is -601 and the assertion below stops the test. The whole width is searched
    // because the alignment decides on which side of the anchor the text lies.
    int left = 600, right = -1, top = 400, bottom = -1;
    for (int y = py - 20; y <= py + 20; ++y)
      for (int x = 0; x < 600; ++x)
        if (Near(At(x, y), yellow)) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GT(right - left, 20);
    host_->events.clear();
    const int middle = (left + right) / 2;
    // Four clicks, each one pixel inside an edge of the measured text, must give four events. The
    // clicks further down lie outside the text on each side and must give none.
    for (const auto& [x, y] : {std::pair{left + 1, py}, std::pair{right - 1, py}, std::pair{middle, top + 1},
                               std::pair{middle, bottom - 1}})
      host_->RButtonDown(x, y);
    ASSERT_EQ(host_->events.size(), 4u);
    for (const auto& e : host_->events) {
      EXPECT_EQ(e.id, eventid::OnRClickField);
      ASSERT_EQ(e.args.size(), 1u);
      EXPECT_EQ(e.args[0].I32(), 3);
    }
    host_->events.clear();
    for (const auto& [x, y] : {std::pair{left - 5, py}, std::pair{right + 5, py}, std::pair{middle, py - 12},
                               std::pair{middle, py + 12}})
      host_->RButtonDown(x, y);
    EXPECT_TRUE(host_->events.empty());
  }
}

TEST_F(InteractionTest, DelayMarkerAt12HitsBetween0985And1015) {
  ctrl_->put_DelayPos(1.2);
  const int row = Row(0.95);
  struct Probe {
    double x;
    bool hits;
  };
  // With its position at 1.2 the marker is hit around the plot edge at 1.0, up to 0.015 to either
  // side: 0.99 is 0.01 away and hits, 0.98 is 0.02 away and misses.
  for (Probe p : {Probe{0.98, false}, Probe{0.99, true}, Probe{1.01, true}, Probe{1.02, false}}) {
    // Drops the hover before each probe, since a marker that is already hovered can keep it where
    // a fresh approach would not get it.
    host_->MouseMove(Col(0.5), Row(0.4));
    host_->MouseMove(Col(p.x), row);
    EXPECT_EQ(ctrl_->Registry().Hovered() == kDelay, p.hits) << "x " << p.x;
  }
  host_->LButtonDown(Col(1.01), row);
  host_->MouseMove(Col(1.2), row);
  host_->LButtonUp(Col(1.2), row);
  // The marker takes the pointer's position, not the distance dragged: adding the 0.19 from 1.01
  // to 1.2 would have given 1.39.
  EXPECT_NEAR(ctrl_->get_DelayPos(), 1.2, 0.003);
}

TEST_F(InteractionTest, CapturedFieldBlocksHoverUntilRelease) {
  ctrl_->SetTextFieldX(0, ctrl_->ColumnToWorld(Col(0.5)));
  ctrl_->SetTextFieldY(0, ctrl_->RowToWorld(Row(0.4)));
  ctrl_->SetTextFieldVisible(0, 1);
  ctrl_->SetTextFieldText(0, L"Held");
  ASSERT_TRUE(host_->Paint());  // a field hits where its text was drawn
  host_->LButtonDown(Col(0.5), Row(0.4));
  const int32_t field = ctrl_->Registry().Captured();
  ASSERT_GE(field, 0);
  // Checks the kind as well, because a captured index alone would also fit a marker.
  EXPECT_EQ(ctrl_->Registry().Entry(field).kind, kDispTextField);
  host_->MouseMove(Col(0.5), Row(0.25));  // over Y1, but the field holds the pointer
  EXPECT_EQ(ctrl_->MarkerY1().Hover(), 0);
  EXPECT_DOUBLE_EQ(ctrl_->get_MarkerY1Pos(), 0.25);
  host_->LButtonUp(Col(0.5), Row(0.25));
  host_->AdvanceClock(200);
  EXPECT_EQ(ParameterEvents(), 0);  // a field never notifies
}

TEST_F(InteractionTest, RequestsBeforeAPaintGiveOneCopyOfTheFinishedPicture) {
  const int before = host_->invalidations;
  // With false the key only asks for a repaint; with true, below, it requests a copy.
  host_->KeyDown(kKeyC, false);
  EXPECT_FALSE(ctrl_->ClipboardPending());
  EXPECT_EQ(host_->invalidations, before + 1);
  ctrl_->put_ClrBgr(0x204060);  // the copy shows this paint's picture
  host_->KeyDown(kKeyC, true);
  host_->KeyDown(kKeyC, true);
  // Three requests before one paint leave a single pending state, which that paint uses up. The
  // second paint below therefore copies nothing.
  ctrl_->PushToClipBoard();
  EXPECT_TRUE(ctrl_->ClipboardPending());
  ASSERT_TRUE(host_->Paint());
  EXPECT_EQ(host_->clipboardCopies, 1);
  EXPECT_FALSE(ctrl_->ClipboardPending());
  EXPECT_EQ(host_->clipboardWidth, 600);
  EXPECT_EQ(host_->clipboardHeight, 400);
  EXPECT_EQ(host_->clipboardPixels, host_->Pixels());
  EXPECT_TRUE(Near(At(300, 150), Bytes(0x204060)));
  ASSERT_TRUE(host_->Paint());
  EXPECT_EQ(host_->clipboardCopies, 1);
  EXPECT_TRUE(host_->messages.empty());
}

TEST_F(InteractionTest, ARefusedClipboardShowsItsMessageKeepsItsPictureAndThePaintGoesOn) {
  // A copy that succeeds comes first, so that there is a picture the refused ones could wrongly
  // replace.
  ctrl_->PushToClipBoard();
  ASSERT_TRUE(host_->Paint());
  const std::vector<uint8_t> held = host_->clipboardPixels;
  ASSERT_FALSE(held.empty());
  struct Case {
    ClipboardResult answer;
    const wchar_t* message;
  };
  const Case cases[] = {{ClipboardResult::CannotOpen, L"Cannot open the Clipboard"},
                        {ClipboardResult::CannotSet, L"Unable to set Clipboard data"}};
  OLE_COLOR background = 0x102030;
  for (const Case& c : cases) {
    host_->messages.clear();
    host_->clipboardAnswer = c.answer;
    ctrl_->put_ClrBgr(background);
    ctrl_->PushToClipBoard();
    ASSERT_TRUE(host_->Paint());
    ASSERT_EQ(host_->messages.size(), 1u);
    EXPECT_EQ(host_->messages[0].text, c.message);
    EXPECT_EQ(host_->messages[0].style, kMessageOk);
    EXPECT_FALSE(ctrl_->ClipboardPending());
    EXPECT_EQ(host_->clipboardPixels, held);
    EXPECT_TRUE(Near(At(300, 150), Bytes(background)));  // painted all the same
    // A new colour each round, 0x102030 and then 0x203040, shows that the window was really
    // repainted and makes its picture differ from the held one.
    background += 0x101010;
  }
  ASSERT_TRUE(host_->Paint());
  EXPECT_EQ(host_->messages.size(), 1u);  // no request, no copy, no message
}

// A sink that lets the control go while it handles the event: the host's
// window goes away and with it the last reference.
class DetachingSink final : public com::DispatchObject {
public:
  explicit DetachingSink(OffscreenHost* host) : host_(host) {}
  // Detaches the host while the control is still inside its own event call, so the control has to
  // survive until that call has returned.
  com::HRESULT Invoke(com::DISPID id, com::InvokeKind, const com::Variant*, size_t, com::Variant*) override {
    if (id == eventid::OnParametersChanged) {
      ++calls;
      host_->Detach();
    }
    return com::S_OK;
  }
  com::HRESULT GetIDOfName(const std::wstring&, com::DISPID*) override { return com::DISP_E_UNKNOWNNAME; }
  int calls = 0;

private:
  OffscreenHost* host_;
};

TEST_F(InteractionTest, ASinkReleasingTheLastReferenceInTheEventEndsTheTimerCleanly) {
  // The test keeps its own reference to the sink until the Release at the end, so `calls` can
  // still be read after the control is gone.
  auto* sink = new DetachingSink(host_.get());
  uint32_t cookie = 0;
  ASSERT_EQ(static_cast<com::IEventSource*>(ctrl_)->Advise(sink, &cookie), com::S_OK);
  // Dragging Y1 changes a parameter and starts the notification timer. The clock stands still
  // meanwhile, so the event is yet to come when the fixture gives up its reference.
  host_->LButtonDown(Col(0.5), Row(0.25));
  host_->MouseMove(Col(0.5), Row(0.3));
  host_->LButtonUp(Col(0.5), Row(0.3));
  ctrl_->Release();  // the host's reference is the last one now
  ctrl_ = nullptr;
  host_->AdvanceClock(150);  // the timer fires; the control is gone after it
  EXPECT_EQ(sink->calls, 1);
  EXPECT_EQ(host_->View(), nullptr);
  // A timer left running would fire again within these 300 ms and raise the count.
  host_->AdvanceClock(300);
  EXPECT_EQ(sink->calls, 1);
  sink->Release();
}

TEST_F(InteractionTest, RegistryFollowsTheChannelCount) {
  ctrl_->put_ChannelCount(4);
  const auto& entries = ctrl_->Registry().Entries();
  // Six single markers, four channels and twenty text fields.
  ASSERT_EQ(entries.size(), 6u + 4u + 20u);
  // Entries 0 to 5 are the single markers, 6 to 9 the channels and 10 the first text field. An
  // entry's index equals its place in the list, so channel 3 is entry 9.
  const int32_t kinds[] = {2, 2, 1, 1, 4, 3, 5, 5, 5, 5, 7};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(entries[i].kind, kinds[i]) << i;
    EXPECT_EQ(entries[i].index, static_cast<int32_t>(i));
  }
  // Dragging channel 3 writes its zero level.
  ctrl_->SetChannelVisible(3, 1);
  ctrl_->SetChannelPos(3, 0.6);
  host_->LButtonDown(Col(-0.03), Row(0.6));
  host_->MouseMove(Col(-0.03), Row(0.7));
  host_->LButtonUp(Col(-0.03), Row(0.7));
  EXPECT_NEAR(ctrl_->ChannelRecord(3).position, 0.7, 0.004);
  EXPECT_NEAR(ctrl_->GetChannelPos(3), 0.7, 0.004);
}

}  // namespace
}  // namespace plotra::testing
