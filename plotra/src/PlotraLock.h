#pragma once
// The one lock shared by every control instance of the process; re-entrant
// for its owner thread, so a handler may call another locked operation.
#include <mutex>

namespace plotra {

std::recursive_mutex& PlotraLock();

}  // namespace plotra
