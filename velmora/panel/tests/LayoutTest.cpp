// Relayout with the window size and the enlarged-display layout.
#include "PanelFixture.h"

#include <map>

#include "panel/CCtrlResize.h"
#include "ui/WindowMessages.h"

namespace velmora::test {
namespace {

using Layout = PanelFixture;

// Takes the ids from the layout's own list and the rectangles from the live controls, keyed by id
// so that two snapshots can be compared.
std::map<int, ui::Rect> Rects(CKxOscillographDlg& d, const CCtrlResize& layout) {
  std::map<int, ui::Rect> out;
  for (const CControlInfo& c : layout.Controls())
    out[c.id] = d.Control(c.id)->GetWindowRect();
  return out;
}

TEST_F(Layout, DoublingTheWidthDoublesEveryControlsWidthAndX) {
  Run([&](CKxOscillographDlg& d) {
    const ui::Rect client = d.GetWindowRect();
    const auto before = Rects(d, d.FullLayout());
    // The loop below would pass without checking a thing if the layout were empty, so the count is
    // fixed first.
    ASSERT_EQ(before.size(), 55u);
    d.SendMessage(ui::WM_SIZE, ui::SIZE_RESTORED,
                  ui::MakeSizeParam(2 * client.Width(), client.Height()));
    // A factor of exactly two keeps every coordinate whole, so the comparison needs no allowance
    // for rounding.
    for (const auto& [id, r] : Rects(d, d.FullLayout())) {
      const ui::Rect& b = before.at(id);
      EXPECT_EQ(r.left, 2 * b.left) << id;
      EXPECT_EQ(r.Width(), 2 * b.Width()) << id;
      EXPECT_EQ(r.top, b.top) << id;
      EXPECT_EQ(r.Height(), b.Height()) << id;
    }
  });
}

TEST_F(Layout, EnlargedDisplayAndBackAtTheCurrentSize) {
  Run([&](CKxOscillographDlg& d) {
    const ui::Rect client = d.GetWindowRect();
    // Resizing before the switch makes the way back prove that the current size is used and not
    // the one at start-up.
    d.SendMessage(ui::WM_SIZE, 0, ui::MakeSizeParam(client.Width() + 100, client.Height() + 50));
    const auto full = Rects(d, d.FullLayout());
    d.Button(kIdExpand)->Click();
    // fullPanel is 0 while the display is enlarged and 1 for the layout with all controls.
    EXPECT_EQ(d.Settings().fullPanel, 0);
    EXPECT_FALSE(d.Control(kIdChannel1)->IsWindowVisible());
    EXPECT_FALSE(d.Control(kIdTimebase)->IsWindowVisible());
    EXPECT_TRUE(d.Control(kIdSpectrum)->IsWindowVisible());
    EXPECT_EQ(d.Control(kIdDisplay)->GetWindowRect().right, client.Width() + 100);
    EXPECT_EQ(d.Button(kIdExpand)->GetCaption(), "РАЗВЕРНУТЬ");

    d.Button(kIdExpand)->Click();
    EXPECT_EQ(d.Settings().fullPanel, 1);
    // Compares every rectangle at once; a control that returns even one pixel off fails.
    EXPECT_EQ(Rects(d, d.FullLayout()), full);
    EXPECT_TRUE(d.Control(kIdChannel1)->IsWindowVisible());
  });
}

TEST_F(Layout, StoredEnlargedLayoutShowsFromTheFirstPaint) {
  ext_.load = [](CKxOscillographDlg& d) {
    d.Settings().fullPanel = 0;
    return true;
  };
  Run([&](CKxOscillographDlg& d) {
    // The button already shows the stored state before any paint, and the paint then applies the
    // layout without flipping fullPanel.
    EXPECT_EQ(d.Button(kIdExpand)->GetState(), 1);
    d.SendMessage(ui::WM_PAINT);
    EXPECT_EQ(d.Settings().fullPanel, 0);
    EXPECT_FALSE(d.Control(kIdChannel1)->IsWindowVisible());
    const int order[] = {kIdExpand, kIdMeasure, kIdRun, kIdRecord, kIdSpectrum, kIdView, kIdExit};
    const int width = d.Control(kIdExit)->GetWindowRect().Width();
    // Starts below zero so that the first button may sit at the left edge. Each later one must lie
    // further right than the one before.
    int previous = -1;
    for (int id : order) {
      const ui::Rect r = d.Control(id)->GetWindowRect();
      EXPECT_TRUE(d.Control(id)->IsWindowVisible()) << id;
      EXPECT_EQ(r.Width(), width) << id;
      EXPECT_GT(r.left, previous) << id;
      previous = r.left;
    }
    EXPECT_EQ(d.Control(kIdDisplay)->GetWindowRect().right, d.GetWindowRect().Width());
    d.SendMessage(ui::WM_PAINT); // later paints only redraw
    EXPECT_EQ(d.Button(kIdExpand)->GetState(), 1);
  });
}

TEST(CtrlResize, ScalesWithAllAnchorsAndKeepsSizesWithout) {
  ui::CWnd parent;
  parent.MoveWindow({0, 0, 200, 100});
  ui::CWnd a(&parent, 1), b(&parent, 2);
  a.MoveWindow({10, 20, 50, 40});
  b.MoveWindow({10, 20, 50, 40});
  CCtrlResize r(&parent);
  r.Register(1, kAnchorAll);
  r.Register(2, kAnchorRight | kAnchorBottom);
  // Without captured rectangles there is nothing to scale from, so the call must leave the
  // controls alone.
  r.Relayout(); // nothing captured yet
  EXPECT_EQ(a.GetWindowRect(), (ui::Rect{10, 20, 50, 40}));
  r.Capture();
  parent.MoveWindow({0, 0, 400, 300});
  // The parent grows by 2 across and 3 down. With all anchors every edge scales, so left 10
  // becomes 20 and bottom 40 becomes 120. With right and bottom only, those edges move to 100 and
  // 120, and the size of 40 by 20 puts the corner at 60, 100.
  r.Relayout();
  EXPECT_EQ(a.GetWindowRect(), (ui::Rect{20, 60, 100, 120}));
  EXPECT_EQ(b.GetWindowRect(), (ui::Rect{60, 100, 100, 120})); // size kept
  parent.ShowWindow(false);
  // Back at the captured size, a relayout would restore 10, 20, 50, 40, so the unchanged rectangle
  // shows that the call was skipped.
  parent.MoveWindow({0, 0, 200, 100});
  r.Relayout(); // hidden parent: nothing moves
  EXPECT_EQ(a.GetWindowRect(), (ui::Rect{20, 60, 100, 120}));
}

} // namespace
} // namespace velmora::test
