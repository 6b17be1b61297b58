// Aligned buffers, so the transforms can use the vector units.
#include "nsp/nsp.h"

#include <fftw3.h>

#include <cstddef>

extern "C" {

double* nspdMalloc(int length) {
  if (length <= 0) return nullptr;
  return static_cast<double*>(fftw_malloc(static_cast<std::size_t>(length) * sizeof(double)));
}

DCplx* nspzMalloc(int length) {
  if (length <= 0) return nullptr;
  return static_cast<DCplx*>(fftw_malloc(static_cast<std::size_t>(length) * sizeof(DCplx)));
}

void nspFree(void* ptr) { fftw_free(ptr); }

}  // extern "C"
