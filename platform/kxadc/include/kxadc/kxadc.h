// The acquisition library's module functions.
//
// Every function addresses a module by (type, number) and returns 0 on success,
// non-zero on failure. The ring delivered by KxGetBufferADC holds signed 16-bit
// codes of channel 1 and channel 2 interleaved; KxGetPointerADC reports the ring
// index (in samples) the module writes next.
#ifndef KXADC_KXADC_H
#define KXADC_KXADC_H

#include <stdint.h>

#if defined(KXADC_BUILDING)
#define KXADC_API __attribute__((visibility("default")))
#else
#define KXADC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Size in bytes of the module parameter record exchanged by KxGetData, KxPutInfo and KxGetInfo.
#define KXADC_PARAM_BLOCK_SIZE 1176

KXADC_API int KxOpen(int type, int number);
KXADC_API int KxClose(int type, int number);
KXADC_API int KxGetSerialNumberDSP(int type, int number, uint32_t* serial);
KXADC_API int KxExclusive2Open(int type, int number);
KXADC_API int KxExclusive2Close(int type, int number);
KXADC_API int KxSetBufferSizeADC(int type, int number, int32_t samples);
KXADC_API int KxGetBufferADC(int type, int number, int16_t** ring, int32_t* samples);
KXADC_API int KxRemBufferADC(int type, int number, int16_t** ring);
KXADC_API int KxGetData(int type, int number, void* params);
KXADC_API int KxPutInfo(int type, int number, void* params);
KXADC_API int KxGetInfo(int type, int number, void* params);
KXADC_API int KxGetPointerADC(int type, int number, int32_t* position);
KXADC_API int KxStartADC(int type, int number);
KXADC_API int KxStopADC(int type, int number);

#ifdef __cplusplus
}
#endif

#endif
