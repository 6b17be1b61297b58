// A second program on an Ethernet module, for the sharing tests: opens device
// N the way the oscilloscope does, starts it, says "running" and then keeps
// cutting frames until its standard input ends or it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kxadc/kxadc.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int n = std::atoi(argv[1]);
  int16_t* ring = nullptr;
  int32_t size = 0;
  std::vector<uint8_t> record(KXADC_PARAM_BLOCK_SIZE);
  KxOpen(13, n);
  if (KxExclusive2Open(13, n) != 0 || KxSetBufferSizeADC(13, n, 0x100000) != 0 ||
      KxGetBufferADC(13, n, &ring, &size) != 0 || KxGetData(13, n, record.data()) != 0 ||
      KxPutInfo(13, n, record.data()) != 0 || KxGetInfo(13, n, record.data()) != 0 ||
      KxStartADC(13, n) != 0) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("running\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  KxStopADC(13, n);
  KxRemBufferADC(13, n, &ring);
  KxExclusive2Close(13, n);
  return 0;
}
