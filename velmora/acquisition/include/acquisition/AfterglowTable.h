// Afterglow by persistence choice: how many graphs the display keeps and in
// which style (0 finite, 1 analog, 2 digital). At 10 frames a second 10, 20
// and 50 graphs are one, two and five seconds of traces.
#ifndef ACQUISITION_AFTERGLOWTABLE_H
#define ACQUISITION_AFTERGLOWTABLE_H

#include <cstdint>

namespace velmora {

struct Afterglow {
  int16_t graphs;
  int16_t style;
};

// Off and any unknown choice give one finite graph, i.e. no afterglow.
Afterglow AfterglowFor(int32_t persistence);

}  // namespace velmora

#endif
