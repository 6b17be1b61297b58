// The acquisition library's Ethernet back end: device numbers mapped to
// Ethernet modules reached through the network driver (liblanx5716.so, loaded
// at run time). The map comes from $VELMORA_KXADC_LAN at load time,
// "N=HOST:PORT[;N=HOST:PORT...]"; see the README.
#ifndef KXADC_KXADC_LAN_H
#define KXADC_KXADC_LAN_H

#include <stdint.h>

#include "kxadc/kxadc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KxLanStats {
  uint64_t framesSent;     // frames (roll: packets) written into the ring since the last start
  uint64_t framesDropped;  // frames left out because they held a gap or a discontinuity
  uint64_t gaps;           // runs of packets the driver filled
  uint64_t resyncs;        // packet counter jumps and change counter moves
  uint64_t overruns;       // times the driver's ring was lapped before it was read
  uint64_t restarts;       // the stream started again under this program
  double sampleRate;       // stream samples per second and channel
  int32_t decimation;      // stream samples per frame point
  int32_t linkLost;        // 1 when the driver lost the module (or the owner process)
  int32_t running;         // 1 while frames are being cut
} KxLanStats;

// Replaces the map (the same grammar; "" for none), closing every Ethernet
// device first. 0 on success; non-zero on a malformed text (nothing changes).
KXADC_API int KxLanConfigure(const char* text);
// The figures of device N; non-zero when N is not an Ethernet device.
KXADC_API int KxLanGetStats(int number, KxLanStats* stats);
// Why the last KxLanConfigure refused its text, "" after success.
KXADC_API const char* KxLanLastConfigError(void);

#ifdef __cplusplus
}
#endif

#endif
