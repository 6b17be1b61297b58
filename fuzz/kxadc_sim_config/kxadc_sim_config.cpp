// The simulated module's configuration text (from an environment variable or a
// file the user names): any bytes are refused with a reason or applied.
#include <cstdint>
#include <string>

#include <kxadc/kxadc_sim.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (KxSimConfigure(text.c_str()) != 0) {
    // A refusal always says why.
    const char* why = KxSimLastConfigError();
    if (!why || !*why)
      __builtin_trap();
    return 0;
  }
  for (int number : {0, 1, 7, 1023})
    (void)KxSimDeviceState(number);
  return 0;
}
