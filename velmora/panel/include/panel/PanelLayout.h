// Where every control of the main window sits, in dialog units, and what kind
// of widget it is.
#ifndef PANEL_PANELLAYOUT_H
#define PANEL_PANELLAYOUT_H

#include <vector>

namespace velmora {

enum class PanelControlKind {
  HeadButton, // the five buttons at the top of the columns
  Button,
  Knob,
  List,
  Caption,
  Display,
  Hidden, // OK, Cancel and the two service controls
};

struct PanelControlPlace {
  int id;
  PanelControlKind kind;
  int x, y, width, height; // dialog units
};

// Size of the main window's client area in dialog units.
constexpr int kMainWindowWidthDu = 556;
constexpr int kMainWindowHeightDu = 190;
// Smallest size the user may drag the main window to, in pixels.
constexpr int kMinTrackWidth = 500;
constexpr int kMinTrackHeight = 300;

// Every control of the main window, display first.
const std::vector<PanelControlPlace>& MainWindowLayout();

} // namespace velmora

#endif
