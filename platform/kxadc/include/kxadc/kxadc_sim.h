// Control of the simulated module built into the acquisition library.
//
// The library starts with the configuration found in VELMORA_KXADC_SIM (the text
// itself) or in the file named by VELMORA_KXADC_SIM_FILE, else with one module of
// type 13 at number 0. The grammar is described in platform/kxadc/README.md.
#ifndef KXADC_KXADC_SIM_H
#define KXADC_KXADC_SIM_H

#include "kxadc/kxadc.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bits of KxSimDeviceState.
#define KXSIM_STATE_PRESENT 0x01   // the number answers KxOpen
#define KXSIM_STATE_OPEN 0x02      // opened with KxOpen (or implied by exclusive opening)
#define KXSIM_STATE_EXCLUSIVE 0x04 // owned through KxExclusive2Open
#define KXSIM_STATE_RUNNING 0x08   // the device thread is producing samples
#define KXSIM_STATE_BUFFER 0x10    // a ring is allocated

// Replaces the simulation configuration. Stops every running device, closes all
// devices, releases their rings (pointers obtained earlier become invalid) and
// resets the fault call counters. Returns 0, or non-zero on malformed text, in
// which case nothing changes.
KXADC_API int KxSimConfigure(const char* text);

// The KXSIM_STATE_* bits of device `number` (type 13); 0 for an unknown number.
KXADC_API int KxSimDeviceState(int number);

// Text describing why the last configuration was refused ("" when it was accepted).
// Valid until the next call of KxSimConfigure.
KXADC_API const char* KxSimLastConfigError(void);

#ifdef __cplusplus
}
#endif

#endif
