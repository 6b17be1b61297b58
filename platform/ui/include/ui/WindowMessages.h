// Window messages a back end sends to the windows of the model, with the
// numbers the framework gives them, and the records some of them carry.
#ifndef UI_WINDOWMESSAGES_H
#define UI_WINDOWMESSAGES_H

#include <cstdint>

namespace ui {

constexpr uint32_t WM_SIZE = 0x0005;          // lParam: width | height << 16 (client)
constexpr uint32_t WM_PAINT = 0x000F;         // the window is about to be drawn
constexpr uint32_t WM_CLOSE = 0x0010;         // the title bar's close box
constexpr uint32_t WM_GETMINMAXINFO = 0x0024; // lParam: address of a MinMaxInfo
constexpr uint32_t WM_SYSCOMMAND = 0x0112;    // wParam: command id
// Asks a dialog for the colour of its background; a dialog that paints its own
// answers MakeColourAnswer(colour), others 0.
constexpr uint32_t WM_CTLCOLORDLG = 0x0136;
// A top-level window is about to be shown (wParam 1) or hidden (0).
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
// A top-level window's placement is about to change; lParam: address of a
// WindowPos whose flags the handler may change (removing SWP_SHOWWINDOW keeps
// the window hidden).
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr unsigned SWP_SHOWWINDOW = 0x0040;
constexpr unsigned SWP_HIDEWINDOW = 0x0080;

struct WindowPos {
  unsigned flags = 0;
};

// Size types of WM_SIZE (wParam).
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;

// Smallest size the user may drag the window to, in pixels.
struct MinMaxInfo {
  int minTrackWidth = 0;
  int minTrackHeight = 0;
};

constexpr intptr_t kColourAnswered = intptr_t{1} << 24;
inline intptr_t MakeColourAnswer(uint32_t colour) {
  return kColourAnswered | static_cast<intptr_t>(colour & 0x00FFFFFF);
}
inline bool IsColourAnswer(intptr_t r) {
  return (r & ~intptr_t{0x00FFFFFF}) == kColourAnswered;
}

inline intptr_t MakeSizeParam(int width, int height) {
  return static_cast<intptr_t>((static_cast<uint32_t>(width) & 0xFFFF) |
                               ((static_cast<uint32_t>(height) & 0xFFFF) << 16));
}
inline int SizeParamWidth(intptr_t l) {
  return static_cast<int>(static_cast<uint32_t>(l) & 0xFFFF);
}
inline int SizeParamHeight(intptr_t l) {
  return static_cast<int>((static_cast<uint32_t>(l) >> 16) & 0xFFFF);
}

} // namespace ui

#endif
