// Colours and enabling of the panel widgets, and the two layouts with their
// relayout on every size change.
#include "panel/CKxOscillographDlg.h"

#include "panel/CAboutDlg.h"
#include "panel/PanelIds.h"

namespace velmora {

// Ids missing from kinds_ count as Hidden, and Hidden and Display both land in Buttons along with
// real buttons. Callers that must leave those two alone have to test the kind first, as
// SetGroupColour and ApplyColours do.
ColourGroup CKxOscillographDlg::GroupOf(int id) const {
  auto it = kinds_.find(id);
  const PanelControlKind kind = it == kinds_.end() ? PanelControlKind::Hidden : it->second;
  switch (kind) {
  case PanelControlKind::HeadButton: return ColourGroup::HeadButtons;
  case PanelControlKind::Knob: return ColourGroup::Knobs;
  case PanelControlKind::List: return ColourGroup::Lists;
  case PanelControlKind::Caption: return ColourGroup::Labels;
  default: return ColourGroup::Buttons;
  }
}

void CKxOscillographDlg::SetControlColours(int id, bool enabled) {
  auto* w = dynamic_cast<ui::CPanelControl*>(GetDlgItem(id));
  if (!w)
    return;
  const ColourGroup group = GroupOf(id);
  // Slot gives null where the group has no colour for a slot, and the widget then keeps what it
  // has.
  for (ColourSlot slot : kColourSlots)
    if (const ui::OleColor* c = colours_.Slot(group, enabled, slot))
      w->SetColour(ColourNumber(group, slot), *c);
}

void CKxOscillographDlg::SetGroupColour(ColourGroup group, int number, ui::OleColor colour,
                                        bool enabled) {
  for (const auto& [id, kind] : kinds_) {
    if (kind == PanelControlKind::Display || kind == PanelControlKind::Hidden || GroupOf(id) != group)
      continue;
    auto* w = dynamic_cast<ui::CPanelControl*>(GetDlgItem(id));
    // Only widgets now in the given state are recoloured. colours_ is not touched here, so a later
    // EnableControl applies what the scheme holds.
    if (w && w->IsWindowEnabled() == enabled)
      w->SetColour(number, colour);
  }
}

void CKxOscillographDlg::EnableControl(int id, bool enable) {
  ui::CWnd* w = GetDlgItem(id);
  if (!w)
    return;
  // The colours are chosen by the coming state, since IsWindowEnabled would still report the old
  // one at this point.
  SetControlColours(id, enable);
  w->EnableWindow(enable);
}

void CKxOscillographDlg::ApplyColours() {
  for (const auto& [id, kind] : kinds_) {
    if (kind == PanelControlKind::Display || kind == PanelControlKind::Hidden)
      continue;
    SetControlColours(id, GetDlgItem(id)->IsWindowEnabled());
  }
  display_->put_ClrBgr(colours_.display[kDispBackground]);
  display_->put_ClrGrid(colours_.display[kDispGrid]);
  display_->put_ClrDelay(colours_.display[kDispDelay]);
  display_->put_ClrMarkerX(colours_.display[kDispMarkerX]);
  display_->put_ClrMarkerY(colours_.display[kDispMarkerY]);
}

void CKxOscillographDlg::SwitchToEnlarged() {
  fullLayout_.ShowAll(false);
  const ui::Rect client = GetWindowRect();
  ui::CWnd* display = GetDlgItem(kIdDisplay);
  ui::Rect r = display->GetWindowRect();
  r.right = client.Width();
  display->MoveWindow(r);

  // Both rectangles are copied before the loop, because it moves Expand and Exit too.
  const ui::Rect first = GetDlgItem(kIdExpand)->GetWindowRect();
  const ui::Rect last = GetDlgItem(kIdExit)->GetWindowRect();
  const int width = last.Width();
  // Distance between left edges, rounded down. With the numbers of MainWindowLayout, Expand starts
  // at 6 and Exit ends at 552, so the step is 546 / 7 = 78 and the buttons start at 6, 84 and so
  // on up to 474.
  const int step = (last.right - first.left) / 7;
  const int order[] = {kIdExpand, kIdMeasure, kIdRun, kIdRecord, kIdSpectrum, kIdView, kIdExit};
  for (int i = 0; i < 7; ++i) {
    const int left = first.left + i * step;
    GetDlgItem(order[i])->MoveWindow(ui::Rect{left, first.top, left + width, first.bottom});
  }
  enlargedLayout_.Capture();
  enlargedLayout_.Relayout();
  enlargedLayout_.ShowAll(true);
  // OnSize and OnPaint choose the layout by this flag, so it has to change together with the
  // visible layout.
  settings_.fullPanel = 0;
}

void CKxOscillographDlg::SwitchToFullPanel() {
  enlargedLayout_.ShowAll(false);
  fullLayout_.Relayout();
  fullLayout_.ShowAll(true);
  settings_.fullPanel = 1;
}

void CKxOscillographDlg::OnSize(int width, int height) {
  MoveWindow(ui::Rect{0, 0, width, height});
  if (settings_.fullPanel)
    fullLayout_.Relayout();
  else
    enlargedLayout_.Relayout();
}

void CKxOscillographDlg::OnPaint() {
  if (firstPaint_) {
    // Cleared before the switch, so a paint caused by the switch cannot start it again.
    firstPaint_ = false;
    if (!settings_.fullPanel) {
      Button(kIdExpand)->SetState(1);
      SwitchToEnlarged();
    }
  }
  if (settings_.fullPanel)
    fullLayout_.RedrawAll();
  else
    enlargedLayout_.RedrawAll();
}

void CKxOscillographDlg::ShowAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

} // namespace velmora
