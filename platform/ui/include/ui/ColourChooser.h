// The platform's colour chooser: what a caller asks of it and what the user
// chose. The custom colours belong to the caller, so that one set can be kept
// for a whole run; the chooser shows them and stores back what the user added.
#ifndef UI_COLOURCHOOSER_H
#define UI_COLOURCHOOSER_H

#include <array>

#include "ui/Rect.h"

namespace ui {

class CWnd;

constexpr int kCustomColourCount = 16;
using CustomColours = std::array<OleColor, kCustomColourCount>;

struct ColourChooserRequest {
  OleColor initial = 0;
  // Opened with the full colour editing part visible.
  bool fullOpen = true;
  // Read and updated by the chooser; null: the chooser's own set.
  CustomColours* customColours = nullptr;
};

struct ColourChooserAnswer {
  bool chosen = false; // false: cancelled, or no chooser on this back end
  OleColor colour = 0;
};

// Runs the current back end's colour chooser modally; cancelled without one.
ColourChooserAnswer ChooseColour(CWnd* owner, const ColourChooserRequest& request);

} // namespace ui

#endif
