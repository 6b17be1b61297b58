// Device access against the simulated module of the acquisition library.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/CDeviceAccess.h"
#include "acquisition/DeviceErrors.h"
#include "acquisition/ParamEncoding.h"
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/HeadlessUi.h"

using namespace velmora;

namespace {

// Stands in for the main window: the Run button with its Run/Stop handler, the
// supervision timer, the error display and the restart hooks.
class ScopeWindow : public ui::CWnd, public IDeviceReporter, public IRestartHooks {
 public:
  struct Shown {
    int code;
    std::string text;
  };

  // The window passes itself for its three roles as window, error reporter and restart hooks. The
  // settings, geometry, buffers and flags are declared before device, so they are already
  // constructed when device receives them.
  ScopeWindow() : run(this, 1099), device(settings, geometry, buffers, flags, *this, *this, *this) {
    run.SetOnClick([this] { OnRunStop(); });
  }

  // The button state decides the direction, so it must be set before this runs. A failed start is
  // reported from here, and the report can come back through ReleaseRun, which enters this handler
  // again with the button up and takes the RunReleased branch.
  void OnRunStop() {
    if (run.GetState()) {
      const int e = device.RunPressed();
      if (e != DeviceErrorNone)
        device.ReportDeviceError(e);
    } else {
      device.RunReleased();
    }
  }
  // Start-up: connect, then press Run as the window does.
  bool Start() {
    // With both flags raised, the first Run press goes through a full restart with geometry. A
    // failed connection returns before Run is pressed, so any release counted in that case comes
    // from the error report and not from a failed start.
    flags.restartPending = flags.geometryChanged = true;
    if (!device.ConnectAtStartup())
      return false;
    run.SetState(1);
    OnRunStop();
    return true;
  }

  // Lifts the button first and then calls the handler, so a release asked for by the device takes
  // the same stop path as a click by the user. The counter lets tests check that one error
  // releases Run once.
  void ReleaseRun() override {
    ++releases;
    run.SetState(0);
    OnRunStop();
  }
  void ShowDeviceError(int code, const std::string& text) override {
    shown.push_back({code, text});
  }
  // Each hook only appends its name, so a test that compares the whole vector checks the order of
  // the calls as well as which ones were made.
  void ResetAfterGlow() override { hooks.push_back("glow"); }
  void ApplyTimebase() override { hooks.push_back("timebase"); }
  void RederiveSpectrumScale() override { hooks.push_back("spectrum"); }
  void CentreWindow() override { hooks.push_back("centre"); }

  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const Shown& s : shown)
      c.push_back(s.code);
    return c;
  }

  ScopeSettings settings;
  SweepGeometry geometry;
  SampleBuffers buffers;
  RunFlags flags;
  ui::CKxbuttonctrl1 run;
  CDeviceAccess device;
  std::vector<Shown> shown;
  std::vector<std::string> hooks;
  int releases = 0;
  int supervisionTicks = 0;

 protected:
  // Ticks are counted before the pending check, so a test can tell a timer that is stopped from
  // one that runs with nothing to do.
  void OnTimer(uintptr_t id) override {
    if (id != CDeviceAccess::kSupervisionTimerId)
      return;
    ++supervisionTicks;
    device.ApplyPendingRestart();
  }
};

// The text is a list of settings separated by semicolons, such as devices=0;fail=KxGetInfo@2. The
// number after @ selects which call of that function fails, so 2 lets the first one succeed.
void Configure(const std::string& text) {
  ASSERT_EQ(KxSimConfigure(text.c_str()), 0) << KxSimLastConfigError();
}

int State(int number) {
  return KxSimDeviceState(number);
}

class DeviceAccess : public ::testing::Test {
 protected:
  ~DeviceAccess() override {
    // Leave the module closed for the next test in this process.
    KxSimConfigure("devices=0");
  }
  // Timers advance only when a test calls Advance, which makes tick counts exact. The ScopeWindow
  // of each test is a local of the test body and so is destroyed before this member.
  ui::HeadlessUi ui;
};

} // namespace

TEST_F(DeviceAccess, TheLowestPresentNumberIsChosen) {
  Configure("devices=3,7;serial.3=1111;serial.7=2222");
  ScopeWindow w;
  EXPECT_EQ(w.device.EnumerateDevices(), 2);
  EXPECT_EQ(w.device.Serials(), (std::vector<std::string>{"1111", "2222"}));
  // The table is indexed by device number, not by order of discovery: device 7 sits at index 7
  // although it is the second one found. Slots without a device hold type -1 and serial
  // 0xFFFFFFFF.
  ASSERT_EQ(w.device.Devices().size(), 30u);
  EXPECT_EQ(w.device.Devices()[3].type, 13);
  EXPECT_EQ(w.device.Devices()[7].serial, 2222u);
  EXPECT_EQ(w.device.Devices()[0].type, -1);
  EXPECT_EQ(w.device.Devices()[5].serial, 0xFFFFFFFFu);
  EXPECT_EQ(w.device.ChooseDevice(), 3);
  EXPECT_EQ(w.device.Current().type, 13);
  EXPECT_EQ(w.device.Current().number, 3);
  EXPECT_EQ(w.device.Current().serial, 1111u);
  EXPECT_EQ(w.device.Current().readPosition, 0);
  // The probe opening was released again.
  EXPECT_EQ(State(3) & (KXSIM_STATE_OPEN | KXSIM_STATE_EXCLUSIVE), 0);
}

TEST_F(DeviceAccess, ASingleDeviceAtTwelve) {
  Configure("devices=12;serial.12=987654321");
  ScopeWindow w;
  EXPECT_EQ(w.device.EnumerateDevices(), 1);
  EXPECT_EQ(w.device.Serials(), (std::vector<std::string>{"987654321"}));
  // The result is the device number 12, not its position 0 in the list of serials.
  EXPECT_EQ(w.device.ChooseDevice(), 12);
}

TEST_F(DeviceAccess, NoDeviceShowsNotFoundWithoutTouchingRun) {
  Configure("devices=");
  ScopeWindow w;
  EXPECT_EQ(w.device.EnumerateDevices(), 0);
  EXPECT_EQ(w.device.ChooseDevice(), -1);
  EXPECT_EQ(w.device.Current().type, -1);
  EXPECT_FALSE(w.Start());
  ASSERT_EQ(w.shown.size(), 1u);
  EXPECT_EQ(w.shown[0].code, 4);
  EXPECT_EQ(w.shown[0].text, "Устройство не найдено");
  // An absent device is reported without releasing Run, unlike a device that is found but fails to
  // open, which releases it once.
  EXPECT_EQ(w.releases, 0);
  EXPECT_FALSE(w.flags.deviceOpen);
}

struct OpenFailure {
  const char* fail;
  std::vector<int> codes; // what is shown
};

// GoogleTest finds this overload by argument type and uses it to print the parameter when a case
// fails, instead of dumping raw bytes.
void PrintTo(const OpenFailure& f, std::ostream* os) {
  *os << "fail=" << f.fail;
}

class OpenFailures : public DeviceAccess, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailures, CloseTheProgramWithTheRightMessage) {
  Configure(std::string("devices=0;fail=") + GetParam().fail);
  ScopeWindow w;
  EXPECT_FALSE(w.Start());
  EXPECT_EQ(w.Codes(), GetParam().codes);
  EXPECT_FALSE(w.flags.deviceOpen);
  EXPECT_EQ(w.run.GetState(), 0);
  EXPECT_EQ(w.settings.running, 0);
  EXPECT_FALSE(ui.TimerActive(w, CDeviceAccess::kSupervisionTimerId));
  // The guard keeps shown[0] from being read in a case that expects no message.
  if (!GetParam().codes.empty()) {
    EXPECT_EQ(w.shown[0].text, "Невозможно подключиться к устройству");
    EXPECT_EQ(w.releases, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenFailures,
                         ::testing::Values(OpenFailure{"KxExclusive2Open@1", {1}},
                                           OpenFailure{"KxGetBufferADC@1", {1}},
                                           OpenFailure{"KxGetData@1", {1}},
                                           OpenFailure{"KxGetPointerADC@1", {1}},
                                           // Said like the others, not a silent exit.
                                           OpenFailure{"KxSetBufferSizeADC@1", {1}}),
                         [](const auto& info) {
                           // GoogleTest does not accept @ in a test name, so the name is cut
                           // there. This keeps names unique only while each function appears once
                           // in the table.
                           std::string n = info.param.fail;
                           return n.substr(0, n.find('@'));
                         });

struct RunFailure {
  const char* fail;
  int code;
};

void PrintTo(const RunFailure& f, std::ostream* os) {
  *os << "fail=" << f.fail << " -> " << f.code;
}

class RunFailures : public DeviceAccess, public ::testing::WithParamInterface<RunFailure> {};

// Failing to start or to restart when Run is pressed shows its error once and
// leaves the scope stopped with Run released.
TEST_P(RunFailures, StopWithTheError) {
  Configure(std::string("devices=0;fail=") + GetParam().fail);
  ScopeWindow w;
  // Start still returns true here, because connecting succeeded and the failure belongs to the Run
  // press that follows.
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.flags.deviceOpen);
  EXPECT_EQ(w.Codes(), std::vector<int>{GetParam().code});
  EXPECT_EQ(w.shown[0].text, DeviceErrorText(GetParam().code));
  EXPECT_EQ(w.releases, 1);
  EXPECT_EQ(w.run.GetState(), 0);
  EXPECT_EQ(w.settings.running, 0);
  EXPECT_FALSE(ui.TimerActive(w, CDeviceAccess::kSupervisionTimerId));
  EXPECT_EQ(State(0) & KXSIM_STATE_RUNNING, 0);
  // A second would be ten supervision ticks of 100 ms. The count stays at one because the timer
  // was stopped with the error.
  ui.Advance(1000);
  EXPECT_EQ(w.shown.size(), 1u);
}

// Call numbers depend on what ran earlier. Opening already uses the first KxGetPointerADC, as the
// OpenFailures table shows, so the second is the one made when acquisition starts. An extra
// library call on either path would shift these numbers.
INSTANTIATE_TEST_SUITE_P(Table, RunFailures,
                         ::testing::Values(RunFailure{"KxStartADC@1", 3}, // StartAcquisition
                                           RunFailure{"KxGetPointerADC@2",
                                                      3}, // StartAcquisition's pointer read
                                           RunFailure{"KxPutInfo@1", 1},   // RestartDevice
                                           RunFailure{"KxGetInfo@1", 1},   // RestartDevice
                                           RunFailure{"KxStartADC@2", 1}), // RestartDevice's start
                         [](const auto& info) {
                           std::string n = info.param.fail;
                           // KxStartADC appears twice in this table, so cutting at @ would give
                           // duplicate names. Replacing the character keeps KxStartADC_1 and
                           // KxStartADC_2 apart.
                           n[n.find('@')] = '_';
                           return n;
                         });

TEST_F(DeviceAccess, GetInfoFailingOnASupervisionTickShowsErrorTwoOnceAndReleasesRun) {
  // The first KxGetInfo belongs to the restart during Start, so failing the second one leaves
  // start-up intact and hits the restart made by a tick.
  Configure("devices=0;fail=KxGetInfo@2");
  ScopeWindow w;
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(w.shown.empty());
  EXPECT_EQ(w.settings.running, 1);
  EXPECT_EQ(ui.TimerPeriod(w, CDeviceAccess::kSupervisionTimerId), 100u);
  // Without a pending change the ticks do nothing.
  ui.Advance(300);
  EXPECT_EQ(w.supervisionTicks, 3);
  EXPECT_TRUE(w.shown.empty());
  // The flag is all that is needed: the fourth tick sees it, tries the restart and meets the
  // prepared failure.
  w.flags.restartPending = true;
  ui.Advance(100);
  EXPECT_EQ(w.supervisionTicks, 4);
  EXPECT_EQ(w.Codes(), std::vector<int>{2});
  EXPECT_EQ(w.shown[0].text, "Невозможно получить данные от устройства");
  EXPECT_EQ(w.releases, 1);
  EXPECT_EQ(w.run.GetState(), 0);
  EXPECT_EQ(w.settings.running, 0);
  EXPECT_EQ(State(0) & KXSIM_STATE_RUNNING, 0);
  ui.Advance(2000);
  EXPECT_EQ(w.supervisionTicks, 4);
  EXPECT_EQ(w.shown.size(), 1u);
}

TEST_F(DeviceAccess, StartUpRunsAndReadsTheGeometryBack) {
  Configure("devices=0");
  ScopeWindow w;
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.shown.empty());
  EXPECT_EQ(w.run.GetState(), 1);
  EXPECT_TRUE(State(0) & KXSIM_STATE_RUNNING);
  EXPECT_TRUE(State(0) & KXSIM_STATE_EXCLUSIVE);
  EXPECT_FALSE(w.flags.restartPending);
  EXPECT_FALSE(w.flags.geometryChanged);
  // The afterglow is cleared first, and the three geometry hooks follow in this order. The
  // spectrum scale and the centring come after the time base has been applied.
  EXPECT_EQ(w.hooks, (std::vector<std::string>{"glow", "timebase", "spectrum", "centre"}));

  const CDeviceInfo& d = w.device.Current();
  EXPECT_NE(d.ringBuffer, nullptr);
  EXPECT_EQ(d.ringSize, 0x100000);
  const SweepGeometry& g = w.geometry;
  EXPECT_EQ(g.validPerPacket, d.params.ValidPerPacket());
  EXPECT_EQ(g.packetsPerFrame, d.params.PacketsPerFrame());
  EXPECT_GE(g.validPerPacket, 1);
  EXPECT_LE(g.validPerPacket, 126);
  EXPECT_GE(g.packetsPerFrame, 1);
  // A frame holds only the usable samples, while a block counts all 126 of each packet. With 3
  // packets of 100 valid samples that is 300 against 378.
  EXPECT_EQ(g.frameLength, g.validPerPacket * g.packetsPerFrame);
  EXPECT_EQ(g.blockSize, g.packetsPerFrame * 126);
  EXPECT_FLOAT_EQ(g.windowSeconds, d.params.WindowSeconds());
  // The division is done in single precision and widened afterwards. Dividing in double would give
  // slightly different digits and fail this comparison.
  EXPECT_DOUBLE_EQ(g.secondsPerPoint, double(g.windowSeconds / float(g.frameLength)));
  // Points closer together than 25 ns keep ten frames; wider spacing keeps one.
  EXPECT_EQ(g.frameCount, g.secondsPerPoint < 2.5e-8 ? 10 : 1);
  EXPECT_EQ(d.readPosition, 0);
  EXPECT_EQ(w.buffers.frameIndex, 0);

  // The module writes its ring in real time.
  int32_t p = 0;
  // Advancing the UI timers does not move the module, so this waits in real time: up to 200 polls
  // of 10 ms, about two seconds, ending at the first non-zero position.
  for (int i = 0; i < 200 && p == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(KxGetPointerADC(13, 0, &p), 0);
  }
  EXPECT_GT(p, 0);

  // Shutdown: stop, then close.
  w.run.SetState(0);
  w.OnRunStop();
  EXPECT_FALSE(ui.TimerActive(w, CDeviceAccess::kSupervisionTimerId));
  EXPECT_EQ(State(0) & KXSIM_STATE_RUNNING, 0);
  w.device.CloseDevice();
  EXPECT_FALSE(w.flags.deviceOpen);
  EXPECT_EQ(w.device.Current().ringBuffer, nullptr);
  EXPECT_EQ(State(0) & (KXSIM_STATE_EXCLUSIVE | KXSIM_STATE_BUFFER), 0);
}

TEST_F(DeviceAccess, AFastTimeBaseKeepsTenFrames) {
  Configure("devices=0");
  ScopeWindow w;
  // The requested window is 11.5 divisions, here 115 ns. Five points across it would already be 23
  // ns apart, below the 25 ns limit for ten frames.
  w.settings.secondsPerDiv = 1e-8f; // 10 нс/дел
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(w.shown.empty());
  EXPECT_LT(w.geometry.secondsPerPoint, 2.5e-8);
  EXPECT_EQ(w.geometry.frameCount, 10);
}

TEST_F(DeviceAccess, RestartWhileStoppedOnlyClearsTheAfterglow) {
  // The prepared KxStopADC failure acts as a tripwire: a restart that tried to stop the module
  // while Run is up would not return true.
  Configure("devices=0;fail=KxStopADC@1");
  ScopeWindow w;
  w.flags.geometryChanged = true;
  EXPECT_TRUE(w.device.RestartDevice());
  EXPECT_EQ(w.hooks, std::vector<std::string>{"glow"});
  // The request stays raised, so the geometry is still rederived at the next restart made while
  // running.
  EXPECT_TRUE(w.flags.geometryChanged);
}

TEST_F(DeviceAccess, PanelFieldsAreWrittenIntoTheRecordAfterOpening) {
  Configure("devices=0");
  ScopeWindow w;
  ScopeSettings& s = w.settings;
  s.horizontalPosition = 2.0f;
  s.secondsPerDiv = 0.001f;
  s.triggerSource = 1;
  s.coupling = {0, 1, 0};
  s.voltsPerDiv = {0.2f, 0.5f, 2.0f};
  s.probe = {0, 0, 1};
  s.triggerSlope = SlopeFalling;
  s.triggerLevel = 1.0f;
  s.acquisitionMode = AcquirePeakDetect;
  s.averagesIndex = 3;
  s.triggerMode = TriggerNormal;
  ASSERT_TRUE(w.device.ConnectAtStartup());
  EXPECT_TRUE(w.flags.deviceOpen);

  // Every other byte is as the library delivered it.
  DeviceParamBlock delivered;
  ASSERT_EQ(KxGetData(13, 0, delivered.data()), 0);
  const DeviceParamBlock& p = w.device.Current().params;
  // The delay is stored in seconds, not divisions: 2 divisions at 0.001 s give 0.002.
  EXPECT_FLOAT_EQ(p.TriggerDelay(), 0.002f);
  // The source setting counts from 0 and the record from 1, so source 1 is channel 2.
  EXPECT_EQ(p.TriggerChannel(), 2);
  EXPECT_FLOAT_EQ(p.WindowSeconds(), 0.0115f);
  EXPECT_EQ(p.Coupling(1), 1);
  EXPECT_EQ(p.Coupling(2), 0);
  // The range spans ten divisions, and the settings arrays are indexed by channel number. Channel
  // 1 gets 0.5 × 10 = 5.0. Channel 2 gets 2.0 × 10 = 20, divided by ten for its probe setting of
  // 1, which leaves 2.0.
  EXPECT_FLOAT_EQ(p.InputRange(1), 5.0f);
  EXPECT_FLOAT_EQ(p.InputRange(2), 2.0f);
  EXPECT_EQ(p.TriggerSlope(), 1);
  EXPECT_EQ(p.TriggerLevel(), 6553);
  EXPECT_EQ(p.AcquisitionMode(), 1);
  // The record holds the number of averages itself, not the index 3 chosen on the panel.
  EXPECT_EQ(p.Averages(), 32);
  EXPECT_EQ(p.TriggerMode(), 1);
  // Offset and length of each region the panel may change; {0x3C, 8} covers 0x3C through 0x43. A
  // newly written field has to be added here, or its bytes are reported as unexpected changes.
  const std::pair<size_t, size_t> fields[] = {{0x3C, 8},  {0x160, 4}, {0x174, 4}, {0x178, 8},
                                              {0x180, 4}, {0x188, 2}, {0x18C, 2}};
  for (size_t i = 0; i < DeviceParamBlock::kSize; ++i) {
    bool inField = false;
    for (auto [off, len] : fields)
      inField = inField || (i >= off && i < off + len);
    if (!inField) {
      EXPECT_EQ(p.data()[i], delivered.data()[i]) << "byte " << i;
    }
  }
}

TEST_F(DeviceAccess, TriggerLevelCodesInTheRecord) {
  // No module is configured or opened, because writing the level changes only the record held in
  // memory.
  ScopeWindow w;
  const std::pair<float, uint16_t> cases[] = {
      {7.0f, 0x7FFF}, {-5.0f, 0x8000}, {1.0f, 6553}, {-7.0f, 0x8000}};
  for (auto [level, code] : cases) {
    w.settings.triggerLevel = level;
    w.device.WriteTriggerLevel();
    // Reading the raw 16 bits shows the clamping: 7.0 stops at 0x7FFF and -7.0 at 0x8000, the code
    // -5.0 reaches exactly. A level of 1.0 is a fifth of full scale with the fraction dropped,
    // 6553.
    EXPECT_EQ(w.device.Current().params.U16(0x178), code) << level;
  }
}

TEST_F(DeviceAccess, APanelChangeReachesTheModuleOnTheNextSupervisionTick) {
  Configure("devices=0");
  ScopeWindow w;
  ASSERT_TRUE(w.Start());
  // Start-up has already recorded its four hooks; without clearing them, the checks below could
  // not tell the second restart from the first.
  w.hooks.clear();
  // What a time-base handler does: store, write, ask for a restart with geometry.
  w.settings.secondsPerDiv = 0.001f;
  w.device.WriteWindow();
  w.flags.restartPending = w.flags.geometryChanged = true;
  EXPECT_TRUE(w.hooks.empty()); // nothing happens inside the handler
  ui.Advance(100);
  EXPECT_TRUE(w.shown.empty());
  EXPECT_FALSE(w.flags.restartPending);
  EXPECT_EQ(w.hooks, (std::vector<std::string>{"glow", "timebase", "spectrum", "centre"}));
  // The geometry holds the window read back from the module, which need not equal the 11.5 × 0.001
  // s requested, so a deviation of 20 percent is accepted.
  EXPECT_NEAR(w.geometry.windowSeconds, 0.0115f, 0.0115f * 0.2f);
  EXPECT_TRUE(State(0) & KXSIM_STATE_RUNNING);
}

TEST_F(DeviceAccess, ClickingRunStopsAndStartsAgain) {
  Configure("devices=0");
  ScopeWindow w;
  ASSERT_TRUE(w.Start());
  // Start left the button pressed, so the first click lifts it and runs the same handler the
  // window installed in its constructor.
  ASSERT_TRUE(w.run.Click()); // released: stop
  EXPECT_EQ(w.settings.running, 0);
  EXPECT_FALSE(ui.TimerActive(w, CDeviceAccess::kSupervisionTimerId));
  EXPECT_EQ(State(0) & KXSIM_STATE_RUNNING, 0);
  ASSERT_TRUE(w.run.Click()); // pressed: start again
  // The second press starts the module again without another ConnectAtStartup, so stopping must
  // leave the connection usable.
  EXPECT_EQ(w.settings.running, 1);
  EXPECT_TRUE(ui.TimerActive(w, CDeviceAccess::kSupervisionTimerId));
  EXPECT_TRUE(State(0) & KXSIM_STATE_RUNNING);
  EXPECT_TRUE(w.shown.empty());
}
