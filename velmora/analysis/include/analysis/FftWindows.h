// The weighting windows of the spectrum, by the position of the window
// selector: 0 rectangular, 1 Hann, 2 Hamming, 3 optimised Blackman, 4 Bartlett,
// 5 standard Blackman. The panel's text table names the last two the other way
// round; they are swapped when the selector is filled.
#ifndef ANALYSIS_FFTWINDOWS_H
#define ANALYSIS_FFTWINDOWS_H

#include <string>
#include <vector>

namespace velmora {

constexpr int kSpectrumWindowCount = 6;

enum SpectrumWindow : int {
  WindowRectangular = 0,
  WindowHann = 1,
  WindowHamming = 2,
  WindowBlackmanOpt = 3,
  WindowBartlett = 4,
  WindowBlackmanStd = 5,
};

// The selector's items from the text table's six names (last two swapped);
// fewer names come back as given.
std::vector<std::string> SpectrumWindowItems(const std::vector<std::string>& tableNames);

// Multiplies weights[0..n) by the window of this index; 0 and any index
// outside 1..5 leave them unchanged.
void ApplySpectrumWindow(int index, double* weights, int n);

} // namespace velmora

#endif
