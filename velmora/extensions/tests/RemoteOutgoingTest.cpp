// What the program sends in remote mode, from the live simulated module
// (channel 1 a 1 kHz sine of 1 V, channel 2 a 1 kHz square of 0.5 V).
#include "RemoteFixture.h"

#include <cmath>

#include <com/PropertyBag.h>

namespace velmora::test {
namespace {

class RemoteOutgoing : public RemoteFixture {
 protected:
  // Reads everything the program has sent so far.
  void Drain() {
    dunit::Frame f;
    for (int i = 0; i < 100000 && host_->Read(&f, 20); ++i) {
    }
  }
};

TEST_F(RemoteOutgoing, KindThreeCarriesTheFiveMeasurementValuesOfEachTick) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(TickUntilData(*ui_, d));
    for (int i = 0; i < 5; ++i) {
      ::usleep(20000);
      ui_->Advance(100);
    }
    // The newest list: that of the last tick.
    std::vector<float> v;
    dunit::Frame f;
    while (host_->Read(&f, 100))
      if (f.type == dunit::FrameType::Values && f.values.kind == kRemoteMeasurements)
        v = f.values.values;
    ASSERT_EQ(v.size(), 5u);
    // The default fields: frequency and period of channel 1, then its
    // amplitude readings (1 V sine: 2 V peak to peak, 0.707 V rms).
    EXPECT_NEAR(v[0], 1000.0, 10.0);
    EXPECT_NEAR(v[1], 0.001, 0.00001);
    EXPECT_NEAR(v[3], 2.0, 0.04);
    EXPECT_NEAR(v[4], 1.0 / std::sqrt(2.0), 0.015);
    EXPECT_EQ(com::ToUtf8(d.Display().GetTextFieldText(2)), "1.00 кГц");
  });
}

TEST_F(RemoteOutgoing, KindZeroCarriesBothVisibleWaveformsInMillivolts) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(TickUntilData(*ui_, d));
    Drain();
    // One tick that reads blocks, then its list against the display it left.
    std::vector<float> wave;
    for (int i = 0; i < 20 && wave.empty(); ++i) {
      ::usleep(30000);
      ui_->Advance(100);
      dunit::Frame f;
      while (host_->Read(&f, 50))
        if (f.type == dunit::FrameType::Values && f.values.kind == kRemoteWaveform)
          wave = f.values.values;
    }
    const int points = d.Geometry().screenPoints;
    ASSERT_GT(points, 0);
    ASSERT_EQ(wave.size(), 2u * static_cast<size_t>(points));
    double peak1 = 0;
    for (int ch : {1, 2}) {
      const auto& display = d.Buffers().display[static_cast<size_t>(ch)];
      const double millivoltsPerHeight = d.Settings().voltsPerDiv[static_cast<size_t>(ch)] * 10.0 * 1000.0;
      for (int j = 0; j < points; ++j) {
        const double expected = display[static_cast<size_t>(d.Geometry().centreStart + j)] * millivoltsPerHeight;
        ASSERT_NEAR(wave[static_cast<size_t>((ch - 1) * points + j)], expected, 1e-3 * std::abs(expected) + 1e-3)
            << "channel " << ch << " point " << j;
        if (ch == 1)
          peak1 = std::max(peak1, std::abs(expected));
      }
    }
    EXPECT_NEAR(peak1, 1000.0, 50.0);  // the 1 V sine
  });
}

TEST_F(RemoteOutgoing, ADeviceFaultArrivesAsKindTwoAndShowsNoMessageBox) {
  // Start-up's Run starts the module twice; the third start fails.
  Configure("fail=KxStartADC@3");
  Run([&](CKxOscillographDlg& d) {
    Command(255, 1, dunit::kValueI32);  // stop
    Command(255, 0, dunit::kValueI32);  // run: the start fails
    EXPECT_EQ(d.Settings().running, 0);
    dunit::Frame f;
    bool reported = false;
    for (int i = 0; i < 1000 && !reported && host_->Read(&f, 500); ++i)
      reported = f.type == dunit::FrameType::Report;
    ASSERT_TRUE(reported);
    EXPECT_EQ(f.kind, kRemoteDeviceError);
    EXPECT_EQ(f.value, 3.0f);  // "Невозможно запустить устройство"
    EXPECT_TRUE(ui_->MessageBoxes().empty());
  });
}

} // namespace
} // namespace velmora::test
