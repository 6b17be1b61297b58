// A modeless window: a dialog that stays open beside its owner, created once
// and then only shown and hidden. A back end makes its window
// (UiBackend::CreateModeless); without one it cannot be created.
#ifndef UI_MODELESSWINDOW_H
#define UI_MODELESSWINDOW_H

namespace ui {

// Extended window style of a tool window (small title bar, no task-bar entry).
constexpr unsigned WS_EX_TOOLWINDOW = 0x80;

struct ModelessStyle {
  unsigned exStyle = WS_EX_TOOLWINDOW;
};

} // namespace ui

#endif
