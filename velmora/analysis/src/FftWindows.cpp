/*
 * Applies the spectrum window chosen by index and puts the window names in index order.
 */
#include "analysis/FftWindows.h"

#include <utility>

#include <nsp/nsp.h>

namespace velmora {

// The table lists two names in swapped places; after the swap a list position equals the index
// ApplySpectrumWindow expects. A shorter table stays unchanged.
std::vector<std::string> SpectrumWindowItems(const std::vector<std::string>& tableNames) {
  std::vector<std::string> items = tableNames;
  if (items.size() >= static_cast<size_t>(kSpectrumWindowCount))
    std::swap(items[WindowBartlett], items[WindowBlackmanStd]);
  return items;
}

void ApplySpectrumWindow(int index, double* weights, int n) {
  switch (index) {
  case WindowHann: nspdWinHann(weights, n); break;
  case WindowHamming: nspdWinHamming(weights, n); break;
  case WindowBlackmanOpt: nspdWinBlackmanOpt(weights, n); break;
  case WindowBartlett: nspdWinBartlett(weights, n); break;
  case WindowBlackmanStd: nspdWinBlackmanStd(weights, n); break;
  default: break; // rectangular: all weights stay 1
  }
}

} // namespace velmora
