// Remote mode's hidden start: the main window stays hidden until the larger
// system shows it. While the window is marked not shown, the show flag is taken
// out of every placement change; the first two show-or-hide notifications (the
// start's own) are ignored, and from the third on each one marks the window
// shown or not shown as it says.
#ifndef PANEL_CHIDDENSTART_H
#define PANEL_CHIDDENSTART_H

#include "ui/CWnd.h"

namespace velmora {

class CHiddenStart {
 public:
  // Marks wnd not shown, hides it and takes over its two notifications.
  void Begin(ui::CWnd& wnd);
  // Remote mode is over: the window is marked shown and shows normally again.
  void End() { shown_ = true; }

  bool MarkedShown() const { return shown_; }
  int Notifications() const { return notifications_; }

 private:
  bool shown_ = true;
  int notifications_ = 0;
};

} // namespace velmora

#endif
