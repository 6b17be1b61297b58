// A DeviceLink for tests that answers like a module without one: the open
// succeeds at once with a QM310 of two channels, module requests complete
// with 0, raw commands are echoed back as the reply.
#pragma once

#include <atomic>

#include "device_link.h"

namespace lanx {
namespace testing {

// While set, module requests are taken but not answered; a request taken
// meanwhile is answered once it is cleared.
extern std::atomic<bool> g_instantLinkHangs;
// While above 0, module requests are answered after this many milliseconds.
extern std::atomic<int> g_instantLinkDelayMs;

std::unique_ptr<DeviceLink> MakeInstantLink(DeviceSession& session);

// A status reply of a QM310 with the given channel count (type 19).
void MakeStatusReply(uint8_t reply[512], uint16_t channels, uint32_t type = 19);

}  // namespace testing
}  // namespace lanx
