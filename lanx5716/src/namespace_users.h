// The processes that use one set of named objects. Each holds a shared lock
// on the users file while its library runs (the kernel drops it when the
// process dies); a process that can take the lock exclusively is alone. At
// start it then removes what processes killed earlier left behind (rings
// with old samples, the event, a dead owner's pipe); at unload, the last one
// out removes every object, so none outlives its users.
#pragma once

#include "object_names.h"

namespace lanx {

class NamespaceUsers {
 public:
  NamespaceUsers() = default;
  ~NamespaceUsers();
  NamespaceUsers(const NamespaceUsers&) = delete;
  NamespaceUsers& operator=(const NamespaceUsers&) = delete;

  // Before any object is opened. False when the directory is not usable.
  bool Join(const ObjectNames& names);
  // After the last use of any object.
  void Leave();

 private:
  ObjectNames names_;
  int fd_ = -1;
};

// Removes the shared memory and the files of the names; the users file and
// the directory too when asked.
void RemoveNamedObjects(const ObjectNames& names, bool usersFileAndDirectory);

}  // namespace lanx
