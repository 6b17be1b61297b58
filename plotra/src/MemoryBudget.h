#pragma once
// How much memory the control's traces may take: a quarter of the
// machine's physical memory. A size beyond it is refused like an allocation
// that fails, since with overcommit such an allocation would not fail but
// get the process killed later, when the pages are touched.
#include <cstddef>
#include <cstdint>

namespace plotra {

// Bytes of the frame history and the afterglow canvases of `channels`
// traces of `history` frames of `points` points.
uint64_t TraceMemoryBytes(size_t channels, int32_t history, int32_t points);
// A quarter of physical memory; the largest value when it cannot be told.
uint64_t TraceMemoryBudget();
// Whether traces of that size stay within budget bytes.
bool TraceMemoryFits(size_t channels, int32_t history, int32_t points, uint64_t budget);

}  // namespace plotra
