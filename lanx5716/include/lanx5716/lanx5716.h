/* lanx5716: network driver for the QM310 Ethernet measurement modules.
 *
 * 34 functions with C linkage; every call names a device by its number
 * (0..137) and returns 0 or one of the LANX_ERR_* codes below. Most calls take
 * a pointer to the caller's 2048-byte device information block.
 *
 * Platform adaptations (this build runs on 64-bit Linux):
 *
 * - Pointer fields of the device information block. The block was laid out
 *   for a 32-bit process, with 4-byte pointer slots at offsets 768 (ADC ring
 *   view), 772 (DAC ring view) and 892 (command buffer). Every other field
 *   keeps its offset. The three pointers live in 8-byte homes in the unlisted
 *   tail of the block: LANX_BLOCK_ADC_RING_VIEW (1520), LANX_BLOCK_DAC_RING_VIEW
 *   (1528) and LANX_BLOCK_BUFFER (1536). The 4-byte slots at 768, 772 and 892
 *   are kept 0. The owner's copy of the block, and every copy broadcast to
 *   other processes, always has the pointer homes and offset 888 at zero, so a
 *   process-local address never leaves its process.
 * - Arguments are native ints and pointers.
 * - Windows file times (offset 848 and friends) are 100 ns units since
 *   1601-01-01 taken from the real-time clock; the performance counter is a
 *   monotonic nanosecond counter with frequency 1e9.
 * - Named kernel objects (the %s below is the family code "5716"; <uid> is
 *   the user id; -<ns> is present only when LANX5716_NAMESPACE is set):
 *     owner mutex  "Global\lanx_ipc_mutex.%s" -> an exclusive flock() on
 *                  /tmp/lanx5716-<uid>[-<ns>]/lanx_ipc_mutex.%s; the kernel
 *                  drops it when the holder dies (the abandoned case).
 *     owner event  "Global\lanx_ipc_event.%s" -> a flag in the shared memory
 *                  object /lanx5716-<uid>[-<ns>].lanx_ipc_event.%s, guarded by
 *                  a process-shared robust mutex and condition variable.
 *     owner pipe   "\\.\pipe\lanx_ipc_pipe.%s" -> a Unix-domain stream socket
 *                  /tmp/lanx5716-<uid>[-<ns>]/lanx_ipc_pipe.%s.
 *     rings        "lanx_buffer_adc.%s.%u", "lanx_buffer_dac.%s.%u" ->
 *                  shared memory /lanx5716-<uid>[-<ns>].lanx_buffer_adc.%s.%u
 *                  (and _dac), 2 x 1048576 bytes each.
 * - Security: the directory is created with mode 0700 and refused when it
 *   belongs to someone else or is open to others; the socket and the shared
 *   memory objects are mode 0600 and refused when owned by another user; both
 *   ends of the pipe check that the peer runs under the same user. Sharing
 *   modules between users is not supported.
 * - LANX5716_NAMESPACE (environment, read once at the library's start): an
 *   optional name of up to 32 letters, digits, '_' or '-' that keeps a group
 *   of processes apart from all others (tests use one per test). Any other
 *   value is ignored.
 */
#ifndef LANX5716_LANX5716_H
#define LANX5716_LANX5716_H

#include <stdint.h>

#if defined(LANX5716_BUILDING)
#define LANX_API __attribute__((visibility("default")))
#else
#define LANX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LANX_BLOCK_SIZE = 2048,
  LANX_DEVICE_COUNT = 138,
  /* 8-byte homes of the three pointer fields (see above). */
  LANX_BLOCK_ADC_RING_VIEW = 1520,
  LANX_BLOCK_DAC_RING_VIEW = 1528,
  LANX_BLOCK_BUFFER = 1536
};

/* Result codes. */
enum {
  LANX_OK = 0,
  LANX_ERR_OUT_OF_RANGE = 3,
  LANX_ERR_DAC_MASK = 4,
  LANX_ERR_BUFFER_TOO_SMALL = 5,
  LANX_ERR_DEVICE_REFUSED = 13,
  LANX_ERR_DEVICE_TYPE = 14,
  LANX_ERR_LOCKED = 17,
  LANX_ERR_ALREADY_RUNNING = 0x101,
  LANX_ERR_FAILED = 0x800,
  LANX_ERR_NOT_READY = 0x801,
  LANX_ERR_UNKNOWN_OP = 0xF00,
  LANX_ERR_TIMEOUT = 0x80202
};

/* Link states returned by LanxGetReady_5716. */
enum {
  LANX_LINK_OPEN = 0,
  LANX_LINK_CLOSED = 1,
  LANX_LINK_CONNECTING = 2,
  LANX_LINK_INITIALISING = 3,
  LANX_LINK_LOST = 4
};

LANX_API int LanxOpen_5716(int dev, int connectTimeoutMs, int timeoutMs, const char* address, int port);
LANX_API int LanxClose_5716(int dev, int timeoutMs);
LANX_API int LanxGetReady_5716(int dev);
LANX_API int LanxGetReadyExt_5716(int dev, char* text16, uint32_t* port);
LANX_API int LanxGetData_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxPutData_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxGetInfo_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxPutInfo_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxStart_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxFlag_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxStop_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxBuffer_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxRemBuffer_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxBufferSize_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxGetDigInput_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxSetDigOutput_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxSetDigOutEnable_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxLockCommands_5716(int dev);
LANX_API int LanxUnLockCommands_5716(int dev);
LANX_API int LanxSendCommand_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxReceiveCommand_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxProcessCommand_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxConfigSynhrQuartz_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxGetSynhrTimeQuartz_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxConfigUART_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxReadUART_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxWriteUART_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxSwitchUART_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxReadFromUART_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxSetRegistratorMode_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxResetAM_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxReadUT_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxAsynchrGate_5716(int dev, int timeoutMs, void* block);
LANX_API int LanxStopDSP_5716(int unused1, int unused2);

#ifdef __cplusplus
}
#endif

#endif
