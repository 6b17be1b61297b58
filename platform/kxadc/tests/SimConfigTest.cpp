// The configuration grammar.
#include <gtest/gtest.h>

#include <cstdint>

#include "SimConfig.h"

namespace kxsim {
namespace {

// Checks the text parser of the simulator's settings: defaults, each kind of key, refusals and
// random damage. Texts that must be valid go through this helper, which reports the parser's
// message on failure but still returns the config, so the caller's checks run on. Refusal tests
// call Parse directly with a marked seed in the output, to prove that a failed parse leaves it
// unchanged and names the faulty line.
SimConfig Parsed(const std::string& text) {
  SimConfig c;
  std::string error;
  EXPECT_TRUE(SimConfig::Parse(text, c, error)) << text << ": " << error;
  return c;
}

TEST(SimConfigTest, EmptyTextGivesTheDefaultModule) {
  // Blank space, a bare separator and a comment count as no settings.
  SimConfig c = Parsed("  \n ; # nothing here\n");
  EXPECT_EQ(c.devices, std::set<int>{0});
  EXPECT_EQ(c.SerialOf(0), 1000u);
  EXPECT_EQ(c.channels[0].wave, Waveform::Sine);
  EXPECT_DOUBLE_EQ(c.channels[0].frequency, 1000);
  EXPECT_DOUBLE_EQ(c.channels[0].amplitude, 1.0);
  EXPECT_EQ(c.channels[1].wave, Waveform::Square);
  EXPECT_DOUBLE_EQ(c.channels[1].amplitude, 0.5);
  EXPECT_TRUE(c.faults.empty());
}

TEST(SimConfigTest, EveryKeyIsRead) {
  // Mixes newlines and semicolons as separators, with blanks around '=' and a trailing comment, so
  // the syntax is covered together with the keys.
  SimConfig c = Parsed(
      "devices=0,3,7 # three modules\n"
      "serial.3 = 123456\n"
      "ch1.wave=triangle; ch1.freq=250.5; ch1.amp=0.75; ch1.offset=-0.25\n"
      "ch1.phase=90;ch1.noise=0.01\n"
      "ch2.wave=noise;seed=42\n"
      "fail=KxGetInfo@3;fail=KxOpen@1:7\n");
  EXPECT_EQ(c.devices, (std::set<int>{0, 3, 7}));
  EXPECT_EQ(c.SerialOf(3), 123456u);
  // Device 7 has no serial key and gets the default of 1000 plus its number; device 0 gives 1000
  // by the same rule.
  EXPECT_EQ(c.SerialOf(7), 1007u);
  EXPECT_EQ(c.channels[0].wave, Waveform::Triangle);
  EXPECT_DOUBLE_EQ(c.channels[0].frequency, 250.5);
  EXPECT_DOUBLE_EQ(c.channels[0].amplitude, 0.75);
  EXPECT_DOUBLE_EQ(c.channels[0].offset, -0.25);
  EXPECT_DOUBLE_EQ(c.channels[0].phaseDegrees, 90);
  EXPECT_DOUBLE_EQ(c.channels[0].noiseRms, 0.01);
  EXPECT_EQ(c.channels[1].wave, Waveform::Noise);
  EXPECT_EQ(c.seed, 42u);
  ASSERT_EQ(c.faults.size(), 2u);
  EXPECT_EQ(c.faults[0].function, KxFunction::GetInfo);
  EXPECT_EQ(c.faults[0].fromCall, 3u);
  // A rule without a ":device" suffix keeps -1 as its device, while "@1:7" means from call 1 on
  // device 7.
  EXPECT_EQ(c.faults[0].device, -1);
  EXPECT_EQ(c.faults[1].function, KxFunction::Open);
  EXPECT_EQ(c.faults[1].fromCall, 1u);
  EXPECT_EQ(c.faults[1].device, 7);
}

TEST(SimConfigTest, EmptyDeviceListMeansNone) {
  // An empty list has to replace the default {0}, which applies when the key is absent.
  EXPECT_TRUE(Parsed("devices=").devices.empty());
  EXPECT_TRUE(Parsed("devices=  # none\n").devices.empty());
}

TEST(SimConfigTest, MalformedTextIsRefusedWithItsLine) {
  // Several entries sit just past a limit: device 1024 follows the highest number 1023, and
  // 4294967296 is 2^32, one more than 32 bits can hold. 1e999 overflows a double.
  const char* bad[] = {
      "devices",          "devices=a",         "devices=1,,2",      "devices=-1",
      "devices=1024",     "serial.x=5",        "serial.3=-5",       "serial.3=4294967296",
      "ch3.freq=1",       "ch1.wave=sawtooth", "ch1.freq=-1",       "ch1.amp=nan",
      "ch1.freq=1e999",   "ch1.colour=red",    "seed=-1",           "fail=KxGetInfo",
      "fail=KxGetInfo@0", "fail=KxFrob@1",     "fail=KxOpen@1:x",   "colour=red",
      "=5",               "ch1.freq=1kHz",     "ch1.freq=2e9",      "ch1.amp=1e5",
      "ch2.offset=-2e4",  "ch1.phase=1e7",
  };
  for (const char* text : bad) {
    SimConfig c;
    // A marker value: if it is still there after the refusal, the parser did not write the seed of
    // a half-read config.
    c.seed = 99;
    std::string error;
    EXPECT_FALSE(SimConfig::Parse(text, c, error)) << text;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_EQ(c.seed, 99u) << "untouched on failure";
  }
  SimConfig c;
  std::string error;
  EXPECT_FALSE(SimConfig::Parse("devices=1\n# fine\nseed=oops", c, error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(SimConfigTest, EveryFunctionNameCanFail) {
  // Walks the enum by number up to Count, so a function added before Count is tested without a
  // change here. The enumerators must stay contiguous from 0.
  for (int f = 0; f < static_cast<int>(KxFunction::Count); ++f) {
    std::string name = KxFunctionName(static_cast<KxFunction>(f));
    SimConfig c = Parsed("fail=" + name + "@2");
    ASSERT_EQ(c.faults.size(), 1u);
    EXPECT_EQ(static_cast<int>(c.faults[0].function), f) << name;
  }
}

TEST(SimConfigTest, MangledTextIsAcceptedOrRefusedButNeverMisread) {
  // Seeded mutations of a valid text: every outcome must be a clean yes or no,
  // and a refusal must leave the output alone.
  const std::string valid =
      "devices=0,3,7\nserial.3=123456\nch1.wave=triangle;ch1.freq=250.5\n"
      "ch2.amp=0.5 # c\nseed=42;fail=KxOpen@1:7\n";
  const char alphabet[] = "=;#\n ,.@:-+e0123456789abcdefghijklmnopqrstuvwxyzKx";
  // The fixed start value gives the same mutations on each run, so a failure can be repeated.
  uint64_t state = 12345;
  auto next = [&] {
    // A linear congruential step; unsigned overflow supplies the modulus 2^64. The shift drops the
    // low bits, which repeat after short periods.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<size_t>(state >> 33);
  };
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      // The position may equal the text length. That is a valid place to insert, but erasing and
      // replacing must skip it.
      size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0:
          // The array size includes the terminating null, so one is subtracted to keep it out of
          // the text.
          text.insert(at, 1, alphabet[next() % (sizeof(alphabet) - 1)]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = alphabet[next() % (sizeof(alphabet) - 1)];
      }
    }
    SimConfig out;
    out.seed = 777;
    std::string error;
    if (SimConfig::Parse(text, out, error)) {
      ++accepted;
      EXPECT_TRUE(error.empty());
      for (int d : out.devices) EXPECT_LE(d, 1023) << text;
      for (const FaultRule& f : out.faults) EXPECT_GE(f.fromCall, 1u) << text;
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(out.seed, 777u);
    }
  }
  // Without an accepted text the checks in the success branch would never have run.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kxsim
