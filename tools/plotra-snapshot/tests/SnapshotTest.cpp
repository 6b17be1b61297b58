// The snapshot tool: its value and signal parsing, and the program itself
// run against the built control.
#include "DispatchValue.h"
#include "SyntheticSignal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace snapshot {
namespace {

TEST(ParseValue, WordsBecomeTheVariantsOfTheirLook) {
  struct Case {
    const char* word;
    com::VarType type;
    double number;   // integers and doubles
    const wchar_t* text;
  };
  // The look alone picks the type. 4000000000 is above 2147483647, the largest I32, but fits 32
  // unsigned bits, so it becomes U32. In #ff0000 the red byte ends up lowest, which gives 255. #12
  // has too few digits for a colour and stays text, and str: forces text on what would otherwise
  // be the integer 12.
  const Case cases[] = {
      {"12", com::VarType::I32, 12, nullptr},
      {"-3", com::VarType::I32, -3, nullptr},
      {"0x696969", com::VarType::I32, 0x696969, nullptr},
      {"#ff0000", com::VarType::I32, 255, nullptr},         // red as OLE_COLOR
      {"#0000ff", com::VarType::I32, 0xff0000, nullptr},    // blue
      {"4000000000", com::VarType::U32, 4000000000.0, nullptr},
      {"0.25", com::VarType::F64, 0.25, nullptr},
      {"1e-3", com::VarType::F64, 0.001, nullptr},
      {"str:12", com::VarType::Str, 0, L"12"},
      {"Arial", com::VarType::Str, 0, L"Arial"},
      {"мВ", com::VarType::Str, 0, L"мВ"},
      {"#12", com::VarType::Str, 0, L"#12"},
      {"inf", com::VarType::Str, 0, L"inf"},
  };
  for (const Case& c : cases) {
    com::Variant v;
    // A refused word ends the test here, since v would then hold nothing worth comparing.
    ASSERT_TRUE(ParseValue(c.word, &v)) << c.word;
    EXPECT_EQ(v.Type(), c.type) << c.word;
    // A non-null text selects the string comparison. Integers are widened through AsInt64, so I32
    // and U32 share one branch, and a double holds each 32-bit value exactly.
    if (c.text) EXPECT_EQ(v.Str(), c.text) << c.word;
    else if (c.type == com::VarType::F64) EXPECT_DOUBLE_EQ(v.F64(), c.number) << c.word;
    else EXPECT_EQ(static_cast<double>(v.AsInt64()), c.number) << c.word;
  }
  com::Variant v;
  EXPECT_FALSE(ParseValue("\xff\xfe", &v));  // malformed UTF-8
}

TEST(ParseSignal, ReadsKindAndParametersAndRefusesNonsense) {
  SignalShape s;
  std::string error;
  ASSERT_TRUE(ParseSignal("2:square,amp=0.1,periods=4,zero=0.4,points=500,seed=9", &s, &error)) << error;
  EXPECT_EQ(s.channel, 2);
  EXPECT_EQ(s.kind, "square");
  EXPECT_DOUBLE_EQ(s.amplitude, 0.1);
  EXPECT_DOUBLE_EQ(s.periods, 4);
  EXPECT_DOUBLE_EQ(s.zero, 0.4);
  EXPECT_EQ(s.points, 500);
  EXPECT_EQ(s.seed, 9u);
  // In order: no channel, a channel that is no number, an empty kind, an unknown kind, an empty
  // value, a value that is no number, a single point, an unknown key, and nan, which number
  // parsers commonly accept.
  for (const char* bad : {"sine", "x:sine", "0:", "0:triangle", "0:sine,amp=", "0:sine,amp=abc", "0:sine,points=1",
                          "0:sine,colour=3", "0:sine,amp=nan"})
    EXPECT_FALSE(ParseSignal(bad, &s, &error)) << bad;
}

TEST(SyntheticSignal, FramesFollowTheirFormulas) {
  SignalShape s;
  s.kind = "sine";
  s.amplitude = 0.2;
  s.periods = 1;
  s.drift = 0.25;
  SyntheticSignal sine(s);
  std::vector<double> f;
  // Five points over one period lie a quarter period apart, both ends included: phases 0, 0.25,
  // 0.5, 0.75 and 1. That puts the crest at f[1] and the trough at f[3].
  sine.Frame(0, 5, &f);
  ASSERT_EQ(f.size(), 5u);
  EXPECT_NEAR(f[0], 0.0, 1e-12);
  EXPECT_NEAR(f[1], 0.2, 1e-12);   // a quarter period in
  EXPECT_NEAR(f[3], -0.2, 1e-12);
  sine.Frame(1, 5, &f);            // drifted by a quarter period
  EXPECT_NEAR(f[0], 0.2, 1e-12);

  s.kind = "square";
  s.drift = 0;
  SyntheticSignal square(s);
  // Amplitude 0.2 and one period carry over from the sine. Point 0 lies in the high half of the
  // period and point 3, at phase 0.75, in the low half.
  square.Frame(0, 5, &f);
  EXPECT_DOUBLE_EQ(f[0], 0.2);
  EXPECT_DOUBLE_EQ(f[3], -0.2);

  s.kind = "noise";
  // Two generators built from one shape share its seed, so their frames must match bit for bit.
  SyntheticSignal noise(s), again(s);
  std::vector<double> g;
  noise.Frame(0, 100, &f);
  again.Frame(0, 100, &g);
  EXPECT_EQ(f, g);  // seeded
  for (double v : f) EXPECT_LE(std::fabs(v), 0.2);
}

// The program itself.
class SnapshotProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/plotra-snapshot-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // An empty registry of our own: the tool then loads the control built
    // beside it, never one some other build registered.
    setenv("VELMORA_COM_REGISTRY_DIR", dir, 1);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw when the removal fails.
    std::filesystem::remove_all(dir_, ec);
  }
  // Exit status of the tool with arguments; its stderr in *err.
  int Run(const std::string& args, std::string* err = nullptr) {
    const std::string errFile = dir_ + "/stderr.txt";
    // The line goes through the shell, so arguments need shell quoting: an unquoted #00ff00 would
    // start a comment and swallow the rest. The redirection truncates the file, so *err holds the
    // output of the latest run only.
    const std::string cmd = std::string(PLOTRA_SNAPSHOT_PATH) + " " + args + " >/dev/null 2>" + errFile;
    const int status = std::system(cmd.c_str());
    if (err) {
      std::ifstream in(errFile);
      err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // std::system returns a wait status, not an exit code. An abnormal end becomes -1, which
    // equals no code the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool IsPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG starts with an eight-byte signature whose first byte is 0x89, followed by the letters
    // PNG. A missing file or one under eight bytes fails the read and so counts as no picture.
    return in && std::string(sig + 1, 3) == "PNG";
  }
  std::string dir_;
};

TEST_F(SnapshotProgram, WritesAPictureThroughTheGenericInvoke) {
  const std::string out = dir_ + "/shot.png";
  EXPECT_EQ(Run("--size 320x240 --set ChannelCount=2 --call SetChannelVisible 1 1 --call SetChannelColor 1 '#00ff00' "
                "--signal 1:sine,points=500 --frames 3 --set AfterGlowStyle=1 -o " + out),
            0);
  EXPECT_TRUE(IsPng(out));
}

// Status 1 stands for a command line that is wrong in itself: a zero size, an unknown option, no
// output file. Status 2 stands for requests that fail when carried out.
TEST_F(SnapshotProgram, ReportsBadMembersArgumentsAndOptions) {
  const std::string out = dir_ + "/x.png";
  std::string err;
  EXPECT_EQ(Run("--set NoSuchThing=1 -o " + out, &err), 2);
  EXPECT_NE(err.find("NoSuchThing"), std::string::npos) << err;
  EXPECT_EQ(Run("--call SetChannelVisible 0 -o " + out, &err), 2);
  EXPECT_NE(err.find("wrong number of arguments"), std::string::npos) << err;
  // A bare 7 reads as an integer, while a label needs a string.
  EXPECT_EQ(Run("--call SetChannelLabel 0 7 -o " + out, &err), 2);
  EXPECT_NE(err.find("wrong type"), std::string::npos) << err;
  EXPECT_EQ(Run("--signal 5:sine -o " + out, &err), 2);
  EXPECT_NE(err.find("channel 5"), std::string::npos) << err;
  EXPECT_EQ(Run("--size 0x10 -o " + out), 1);
  EXPECT_EQ(Run("--bogus -o " + out), 1);
  EXPECT_EQ(Run("--size 100x100"), 1);
  // Holds for all the failed runs above together: none of them may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(Run("-o " + dir_ + "/no/such/dir/x.png", &err), 2);
}

}  // namespace
}  // namespace snapshot
