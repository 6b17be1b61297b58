// Mouse, wheel, key and timer handling of the control: hover and capture
// through the registry, dragging markers, and the throttled notification.
#include "CPlotraCtrl.h"

#include "PictureChange.h"

#include <algorithm>

namespace plotra {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

bool IsMarkerKind(int32_t kind) { return kind >= kDispYMarker && kind <= kDispChannel; }
bool IsHorizontalDrag(int32_t kind) { return kind == kDispXMarker || kind == kDispDelay; }
}  // namespace

void CPlotraCtrl::RebuildRegistry() {
  registry_.Clear();
  registry_.Add(kDispXMarker, &x1_, &m_MarkerX1Pos);
  registry_.Add(kDispXMarker, &x2_, &m_MarkerX2Pos);
  registry_.Add(kDispYMarker, &y1_, &m_MarkerY1Pos);
  registry_.Add(kDispYMarker, &y2_, &m_MarkerY2Pos);
  registry_.Add(kDispDelay, &delay_, &m_DelayPos);
  registry_.Add(kDispSynchLevel, &synch_, &m_SynchLevelPos);
  for (size_t i = 0; i < chanMarkers_.size(); ++i)
    registry_.Add(kDispChannel, chanMarkers_[i].get(), &chanRecs_[i].position);
  for (size_t i = 0; i < fields_.size(); ++i)
    registry_.Add(kDispTextField, nullptr, nullptr, static_cast<int32_t>(i));
}

void CPlotraCtrl::SetCursor(int32_t cursorId) {
  if (services_) services_->SetCursor(cursorId);
}

bool CPlotraCtrl::TestEntry(const tagDISPREC& entry, double x, double y) {
  if (IsMarkerKind(entry.kind)) {
    if (!entry.marker || !entry.marker->HitTest(x, y)) return false;
    SetCursor(IsHorizontalDrag(entry.kind) ? kCursorLeftRight : kCursorUpDown);
    entry.marker->SetHover(1);
    return true;
  }
  if (entry.kind == kDispTextField) {
    // Fields dropped by NumFields since the last rebuild never hit.
    if (entry.field < 0 || static_cast<size_t>(entry.field) >= fields_.size()) return false;
    const tagTEXTFIELD& f = fields_[static_cast<size_t>(entry.field)];
    if (!f.visible || !(f.width > 0.0)) return false;
    const double left = f.x + f.hitLeft;
    return left <= x && x <= left + f.width && f.y - f.height / 2 <= y && y <= f.y + f.height / 2;
  }
  return false;
}

// What of the hover a paint shows: the hovered entry and every marker's flag.
std::vector<int32_t> CPlotraCtrl::HoverState() const {
  std::vector<int32_t> state{registry_.Hovered(), registry_.Captured()};
  for (const tagDISPREC& entry : registry_.Entries()) state.push_back(entry.marker ? entry.marker->Hover() : 0);
  return state;
}

// A pointer moving over the plot without changing the hover changes nothing
// shown, so the kept picture stays valid.
int32_t CPlotraCtrl::HitTestAt(int32_t px, int32_t py) {
  const std::vector<int32_t> before = HoverState();
  const int32_t hit = FindHit(px, py);
  if (HoverState() != before) MarkPictureChanged();
  return hit;
}

int32_t CPlotraCtrl::FindHit(int32_t px, int32_t py) {
  if (registry_.Captured() >= 0) return registry_.Captured();
  if (sx_ <= 0.0 || sy_ <= 0.0) return -1;  // not painted yet: no geometry
  const double x = ColumnToWorld(px);
  const double y = RowToWorld(py);
  const int32_t hovered = registry_.Hovered();
  if (registry_.Valid(hovered)) {
    const tagDISPREC& entry = registry_.Entry(hovered);
    if (TestEntry(entry, x, y)) return hovered;
    if (IsMarkerKind(entry.kind) && entry.marker) entry.marker->SetHover(0);
    Redraw();
  }
  for (const tagDISPREC& entry : registry_.Entries()) {
    if (TestEntry(entry, x, y)) {
      registry_.SetHovered(entry.index);
      return entry.index;
    }
  }
  registry_.SetHovered(-1);
  return -1;
}

void CPlotraCtrl::StartNotifyTimer() {
  if (notifyPending_) return;
  notifyPending_ = true;
  if (services_) services_->SetTimer(kNotifyTimerId, kNotifyTimerPeriodMs);
}

void CPlotraCtrl::Drag(int32_t px, int32_t py) {
  const tagDISPREC& entry = registry_.Entry(registry_.Captured());
  if (!IsMarkerKind(entry.kind) || !entry.marker) return;
  MarkPictureChanged();
  // The target gets the pointer's coordinate as it is: in a border it lies
  // outside 0..1 while the marker itself stays at the edge.
  if (IsHorizontalDrag(entry.kind)) {
    SetCursor(kCursorLeftRight);
    const double x = ColumnToWorld(px);
    entry.marker->SetPos(x);
    *entry.target = x;
  } else {
    SetCursor(kCursorUpDown);
    const double y = RowToWorld(py);
    entry.marker->SetPos(y);
    *entry.target = y;
  }
  StartNotifyTimer();
  Redraw();
}

void CPlotraCtrl::OnMouseMove(int32_t x, int32_t y) {
  Guard guard(PlotraLock());
  if (registry_.Valid(registry_.Captured())) {
    Drag(x, y);
    return;
  }
  if (HitTestAt(x, y) >= 0) Redraw();
}

void CPlotraCtrl::OnLButtonDown(int32_t x, int32_t y) {
  PictureChange change(*this);
  const int32_t hit = HitTestAt(x, y);
  if (!registry_.Valid(hit)) return;
  const tagDISPREC& entry = registry_.Entry(hit);
  if (IsMarkerKind(entry.kind) && entry.marker) entry.marker->SetSelected(1);
  registry_.SetCaptured(hit);
  if (entry.kind == kDispChannel) registry_.BringToTop(hit);
  registry_.SetHovered(hit);
}

void CPlotraCtrl::OnLButtonUp(int32_t, int32_t) {
  PictureChange change(*this);
  const int32_t captured = registry_.Captured();
  if (captured < 0) return;
  if (registry_.Valid(captured)) {
    const tagDISPREC& entry = registry_.Entry(captured);
    if (IsMarkerKind(entry.kind) && entry.marker) {
      entry.marker->SetSelected(0);
      entry.marker->SetHover(0);
      StartNotifyTimer();
    }
  }
  registry_.SetCaptured(-1);
  registry_.SetHovered(-1);
  Redraw();
}

void CPlotraCtrl::OnRButtonDown(int32_t x, int32_t y) {
  PictureChange change(*this);
  const int32_t hit = HitTestAt(x, y);
  if (!registry_.Valid(hit)) return;
  const tagDISPREC& entry = registry_.Entry(hit);
  // Last: the event may release the control.
  if (entry.kind == kDispTextField) FireOnRClickField(entry.field);
}

void CPlotraCtrl::OnMouseWheel(int32_t screenX, int32_t screenY, int32_t delta) {
  PictureChange change(*this);
  int32_t x = screenX, y = screenY;
  if (!services_ || !services_->ScreenToWindow(&x, &y)) return;
  const int32_t hit = HitTestAt(x, y);
  if (!registry_.Valid(hit)) return;
  const tagDISPREC& entry = registry_.Entry(hit);
  if (!IsMarkerKind(entry.kind) || !entry.marker) return;
  // One step per message, whatever the delta.
  const double step = delta < 1 ? -0.001 : 0.001;
  entry.marker->SetPos(entry.marker->Pos() + step);
  const double e = entry.marker->ClampedPos();
  if (IsHorizontalDrag(entry.kind)) x = WorldToColumn(e);
  else y = WorldToRow(e);
  services_->MovePointer(x, y);
  *entry.target = entry.marker->Pos();
  StartNotifyTimer();
  Redraw();
}

void CPlotraCtrl::OnKeyDown(int32_t key, bool ctrlDown) {
  PictureChange change(*this);
  if (key == kKeyC && ctrlDown) clipboardPending_ = true;
  if (site_ && windowCreated_) site_->InvalidateControl();
}

void CPlotraCtrl::OnTimer(uint32_t id) {
  if (id != kNotifyTimerId || !notifyPending_) return;
  MarkPictureChanged();
  // The timer's work is done before the event: a sink may release the
  // control's last reference inside it, and nothing of the control may be
  // touched after that.
  if (services_) services_->KillTimer(kNotifyTimerId);
  notifyPending_ = false;
  FireOnParametersChanged();
}

}  // namespace plotra
