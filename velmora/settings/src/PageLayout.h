// Places a control of a colour page, given in dialog units.
#ifndef SETTINGS_SRC_PAGELAYOUT_H
#define SETTINGS_SRC_PAGELAYOUT_H

#include "ui/CWnd.h"
#include "ui/DialogUnits.h"

namespace velmora::page_layout {

// Both colour pages have this size in dialog units.
constexpr int kPageWidth = 280;
constexpr int kPageHeight = 162;

inline void Place(ui::CWnd& w, int x, int y, int width, int height) {
  w.MoveWindow(ui::DialogRectToPixels(x, y, width, height, ui::CurrentDialogBaseUnits()));
}

} // namespace velmora::page_layout

#endif
