/*
 * Keeps a window hidden by stripping the show flag from its position changes until a later show
 * notification lets it appear.
 */
#include "panel/CHiddenStart.h"

#include "ui/WindowMessages.h"

namespace velmora {

void CHiddenStart::Begin(ui::CWnd& wnd) {
  shown_ = false;
  notifications_ = 0;
  wnd.OnMessage(ui::WM_SHOWWINDOW, [this](uintptr_t show, intptr_t) {
    // The first two notifications are only counted; from the third on, each sets shown_.
    if (++notifications_ > 2)
      shown_ = show != 0;
    return intptr_t{0};
  });
  wnd.OnMessage(ui::WM_WINDOWPOSCHANGING, [this](uintptr_t, intptr_t l) {
    if (!shown_)
      if (auto* pos = reinterpret_cast<ui::WindowPos*>(l))
        pos->flags &= ~ui::SWP_SHOWWINDOW;
    return intptr_t{0};
  });
  wnd.ShowWindow(false);
}

} // namespace velmora
