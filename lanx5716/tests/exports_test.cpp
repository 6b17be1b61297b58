// The shared library exports exactly the 34 functions and nothing else.
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

const std::set<std::string> kExports = {
    "LanxOpen_5716", "LanxClose_5716", "LanxGetReady_5716", "LanxGetReadyExt_5716",
    "LanxGetData_5716", "LanxPutData_5716", "LanxGetInfo_5716", "LanxPutInfo_5716",
    "LanxStart_5716", "LanxFlag_5716", "LanxStop_5716", "LanxBuffer_5716",
    "LanxRemBuffer_5716", "LanxBufferSize_5716", "LanxGetDigInput_5716",
    "LanxSetDigOutput_5716", "LanxSetDigOutEnable_5716", "LanxLockCommands_5716",
    "LanxUnLockCommands_5716", "LanxSendCommand_5716", "LanxReceiveCommand_5716",
    "LanxProcessCommand_5716", "LanxConfigSynhrQuartz_5716", "LanxGetSynhrTimeQuartz_5716",
    "LanxConfigUART_5716", "LanxReadUART_5716", "LanxWriteUART_5716", "LanxSwitchUART_5716",
    "LanxReadFromUART_5716", "LanxSetRegistratorMode_5716", "LanxResetAM_5716",
    "LanxReadUT_5716", "LanxAsynchrGate_5716", "LanxStopDSP_5716"};

TEST(SharedLibrary, DynamicSymbolTableHoldsExactlyTheInterface) {
  // A set keeps one copy of a repeated name, so a duplicated or forgotten entry shows up here as a
  // size other than 34.
  ASSERT_EQ(kExports.size(), 34u);
  // LANX5716_SO has to be a string literal, because it is joined to the command at compile time.
  // Error output is dropped, so only the exit status tells of a failed nm.
  FILE* nm = popen("nm -D --defined-only " LANX5716_SO " 2>/dev/null", "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> found;
  char line[1024];
  while (std::fgets(line, sizeof line, nm) != nullptr) {
    std::string s(line);
    s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
    const size_t last = s.rfind(' ');
    const std::string name = last == std::string::npos ? s : s.substr(last + 1);
    // In "0000000000001139 T LanxOpen_5716" the last space is at index 18, so the name starts at
    // 19 and the kind is the 'T' at 17.
    const char kind = last != std::string::npos && last >= 1 ? s[last - 1] : '?';
    if (kind == 'A' && name.find("@@") == std::string::npos && name.rfind("LANX", 0) != 0) continue;
    found.insert(name);
  }
  // Checked before the sets are compared, so that a failing nm is not reported as a list of
  // missing exports.
  ASSERT_EQ(pclose(nm), 0);
  EXPECT_EQ(found, kExports);
}

TEST(SharedLibrary, LoadsAndAnswersWithoutAModule) {
  // RTLD_NOW resolves every undefined function during the load, so an unmet dependency fails here
  // and not at some later call.
  void* lib = dlopen(LANX5716_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using StopDsp = int (*)(int, int);
  using GetReady = int (*)(int);
  auto stop = reinterpret_cast<StopDsp>(dlsym(lib, "LanxStopDSP_5716"));
  auto ready = reinterpret_cast<GetReady>(dlsym(lib, "LanxGetReady_5716"));
  ASSERT_NE(stop, nullptr);
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(stop(1, 2), 0x800);
  EXPECT_EQ(ready(138), 0x800);
  EXPECT_EQ(dlsym(lib, "_ZN4lanx6Driver3GetEv"), nullptr);  // internals stay hidden
  // Not unloaded: the library was never started, but unloading is not needed here.
}

}  // namespace
