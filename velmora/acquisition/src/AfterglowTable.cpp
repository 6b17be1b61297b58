/*
 * Maps the persistence setting to a pair of Afterglow values; Off and any number outside the list
 * both give {1, 0}.
 */
#include "acquisition/AfterglowTable.h"

#include "acquisition/ScopeEnums.h"

namespace velmora {

Afterglow AfterglowFor(int32_t persistence) {
  switch (persistence) {
    case Persistence1s: return {10, 0};
    case Persistence2s: return {20, 0};
    case Persistence5s: return {50, 0};
    case PersistenceInfinite: return {10, 1};
    case PersistenceDigital: return {10, 2};
    default: return {1, 0};
  }
}

}  // namespace velmora
