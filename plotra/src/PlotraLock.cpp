/*
 * Holds the process-wide mutex, constructed by the first call that needs it.
 */
#include "PlotraLock.h"

namespace plotra {

std::recursive_mutex& PlotraLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace plotra
