// Where the program takes its pending commands from: the server control, or in
// tests and the fuzz target a queue of parsed frames. 0 is success.
#ifndef DUNIT_IDUNITCOMMANDSOURCE_H
#define DUNIT_IDUNITCOMMANDSOURCE_H

#include <cstdint>

#include "dunit/DUnitCommandRecord.h"

namespace dunit {

class IDUnitCommandSource {
 public:
  virtual ~IDUnitCommandSource() = default;
  // Size in bytes of the pending command's value.
  virtual int32_t GetPendingSize(int32_t* size) = 0;
  // The pending command into record when its capacity holds the value; it
  // leaves the queue either way.
  virtual int32_t ReadCommand(DUnitCommandRecord* record) = 0;
};

}  // namespace dunit

#endif
