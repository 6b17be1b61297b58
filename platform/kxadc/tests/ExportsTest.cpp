// The shared library as a program loads it: by path, every function by name, and
// its configuration taken from the environment at load time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kModuleFunctions[] = {
    "KxOpen", "KxClose", "KxGetSerialNumberDSP", "KxExclusive2Open", "KxExclusive2Close",
    "KxSetBufferSizeADC", "KxGetBufferADC", "KxRemBufferADC", "KxGetData", "KxPutInfo",
    "KxGetInfo", "KxGetPointerADC", "KxStartADC", "KxStopADC"};
const char* const kSimFunctions[] = {"KxSimConfigure", "KxSimDeviceState",
                                     "KxSimLastConfigError"};

using OpenFn = int (*)(int, int);
using SerialFn = int (*)(int, int, uint32_t*);

// RTLD_NOW makes the load itself fail on an unresolved symbol, and RTLD_LOCAL keeps the library's
// names out of the global scope, so they are reached through dlsym alone.
void* Load() { return dlopen(KXADC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL); }

// Run in a child process: loads the library with the environment set up by the
// caller, and exits 0 exactly when `number` answers with `serial` and number 0
// answers only when `zeroAnswers`.
[[noreturn]] void ProbeAndExit(int number, uint32_t serial, bool zeroAnswers) {
  // A separate exit code for each step tells where a failed child stopped: 10 for loading, 11 for
  // lookup, 12 for number 0, 13 for the device's calls, 14 for the serial.
  void* lib = Load();
  if (lib == nullptr) std::_Exit(10);
  auto open = reinterpret_cast<OpenFn>(dlsym(lib, "KxOpen"));
  auto getSerial = reinterpret_cast<SerialFn>(dlsym(lib, "KxGetSerialNumberDSP"));
  if (open == nullptr || getSerial == nullptr) std::_Exit(11);
  if ((open(13, 0) == 0) != zeroAnswers) std::_Exit(12);
  uint32_t s = 0;
  if (open(13, number) != 0 || getSerial(13, number, &s) != 0) std::_Exit(13);
  std::_Exit(s == serial ? 0 : 14);
}

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style runs the test binary anew for each child, so the library is loaded
    // there for the first time and reads the variables the child has just set. Clearing both
    // beforehand keeps settings of the calling shell out.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("VELMORA_KXADC_SIM");
    unsetenv("VELMORA_KXADC_SIM_FILE");
  }
};

TEST_F(ExportsTest, EveryFunctionIsExportedByName) {
  void* lib = Load();
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kModuleFunctions) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  for (const char* name : kSimFunctions) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Internals stay hidden.
  EXPECT_EQ(dlsym(lib, "_ZN5kxsim9SimModule8InstanceEv"), nullptr);
}

TEST_F(ExportsTest, UnloadingStopsARunningDevice) {
  void* lib = Load();
  ASSERT_NE(lib, nullptr) << dlerror();
  auto sym = [&](const char* name) { return dlsym(lib, name); };
  // One function type serves open, exclusive open and start, as all three take a type and a
  // number.
  auto open = reinterpret_cast<OpenFn>(sym("KxOpen"));
  auto exclusive = reinterpret_cast<OpenFn>(sym("KxExclusive2Open"));
  auto setSize = reinterpret_cast<int (*)(int, int, int32_t)>(sym("KxSetBufferSizeADC"));
  auto start = reinterpret_cast<OpenFn>(sym("KxStartADC"));
  auto state = reinterpret_cast<int (*)(int)>(sym("KxSimDeviceState"));
  ASSERT_EQ(open(13, 0), 0);
  ASSERT_EQ(exclusive(13, 0), 0);
  ASSERT_EQ(setSize(13, 0, 0x100000), 0);
  ASSERT_EQ(start(13, 0), 0);
  ASSERT_TRUE(state(0) & 0x08);
  usleep(30000);
  // The device thread must be joined before the code it runs goes away; if it
  // were not, it would crash this process (and the sanitizers would report it).
  ASSERT_EQ(dlclose(lib), 0);
  // A thread that had outlived the library gets time to run into the missing code before the test
  // ends.
  usleep(30000);
}

TEST_F(ExportsTest, DefaultIsOneModuleAtNumberZero) {
  EXPECT_EXIT(
      {
        void* lib = Load();
        auto open = reinterpret_cast<OpenFn>(dlsym(lib, "KxOpen"));
        int answering = 0;
        for (int n = 0; n < 30; ++n) answering += open(13, n) == 0;
        std::_Exit(answering == 1 && open(13, 0) == 0 && open(12, 0) != 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The text wins over the file: the file named here does not exist, yet the text takes effect.
// Listing device 5 replaces the default list, so number 0 must not answer.
TEST_F(ExportsTest, ConfigurationFromEnvironmentText) {
  EXPECT_EXIT(
      {
        setenv("VELMORA_KXADC_SIM", "devices=5 ; serial.5=777", 1);
        setenv("VELMORA_KXADC_SIM_FILE", "/nonexistent/ignored", 1);
        ProbeAndExit(5, 777, false);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ExportsTest, ConfigurationFromFile) {
  // The process number keeps parallel runs apart, and the child, which runs this test from the top
  // again, writes a file under its own number.
  std::string path = testing::TempDir() + "kxadc_sim_" + std::to_string(getpid()) + ".cfg";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("# two modules\ndevices=0,9\nserial.9=424242   # the second\n", f);
  std::fclose(f);
  EXPECT_EXIT(
      {
        setenv("VELMORA_KXADC_SIM_FILE", path.c_str(), 1);
        ProbeAndExit(9, 424242, true);
      },
      ::testing::ExitedWithCode(0), "");
  std::remove(path.c_str());
}

// The valid devices entry is dropped along with the bad one, so number 0 answers with its default
// serial 1000. The pattern is matched against the child's error output.
TEST_F(ExportsTest, MalformedEnvironmentKeepsDefaultAndSaysSo) {
  EXPECT_EXIT(
      {
        setenv("VELMORA_KXADC_SIM", "devices=5;ch1.wave=sawtooth", 1);
        ProbeAndExit(0, 1000, true);
      },
      ::testing::ExitedWithCode(0), "kxadc: VELMORA_KXADC_SIM: .*sawtooth.*default");
}

TEST_F(ExportsTest, UnreadableFileKeepsDefaultAndSaysSo) {
  EXPECT_EXIT(
      {
        setenv("VELMORA_KXADC_SIM_FILE", "/nonexistent/kxadc.cfg", 1);
        ProbeAndExit(0, 1000, true);
      },
      ::testing::ExitedWithCode(0), "cannot read .*nonexistent/kxadc.cfg");
}

}  // namespace
