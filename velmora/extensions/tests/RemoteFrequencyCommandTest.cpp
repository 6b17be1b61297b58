// Commands 50 to 52: "СПЕКТР" pressed remotely, then the spectrum window's
// channel buttons and window function operated while it is shown.
#include "RemoteFixture.h"

#include "analysis/FrequencyWindowDlg.h"

namespace velmora::test {
namespace {

using dunit::kValueI32;

class RemoteSpectrumCommands : public RemoteFixture {};

TEST_F(RemoteSpectrumCommands, OperateTheSpectrumWindowOnlyWhileItIsShown) {
  Run([&](CKxOscillographDlg& d) {
    CSpectrDlg& spectrum = ext_.SpectrumWindow();
    Command(52, 2, kValueI32);  // no window yet: nothing to select in
    EXPECT_FALSE(spectrum.IsCreatedWindow());

    Command(50, 1, kValueI32);
    EXPECT_EQ(d.Settings().spectrumOn, 1);
    ASSERT_TRUE(spectrum.IsCreatedWindow());
    EXPECT_TRUE(spectrum.IsWindowVisible());
    ASSERT_TRUE(spectrum.IsChannelShown(1));
    ASSERT_FALSE(spectrum.IsChannelShown(2));

    Command(0, 2, kValueI32);
    Command(51, 1, kValueI32);
    EXPECT_TRUE(spectrum.IsChannelShown(2));
    EXPECT_EQ(spectrum.ChannelButton(2)->GetState(), 1);
    Command(51, 1, kValueI32);  // pressed already: stays
    EXPECT_TRUE(spectrum.IsChannelShown(2));
    Command(0, 1, kValueI32);
    Command(51, 0, kValueI32);
    EXPECT_FALSE(spectrum.IsChannelShown(1));
    EXPECT_EQ(spectrum.ChannelButton(1)->GetState(), 0);

    Command(52, 3, kValueI32);
    EXPECT_EQ(spectrum.WindowIndex(), 3);
    Command(52, spectrum.WindowList()->GetItemCount(), kValueI32);
    EXPECT_EQ(spectrum.WindowIndex(), 3);

    Command(50, 0, kValueI32);
    EXPECT_EQ(d.Settings().spectrumOn, 0);
    EXPECT_FALSE(spectrum.IsWindowVisible());
    Command(52, 1, kValueI32);  // hidden: out of reach
    EXPECT_EQ(spectrum.WindowIndex(), 3);
  });
}

} // namespace
} // namespace velmora::test
