// Remote mode's hidden start, a program without a host, and the disconnect
// at shutdown.
#include "RemoteFixture.h"

namespace velmora::test {
namespace {

class RemoteWindow : public RemoteFixture {
 protected:
  void Show(bool show) {
    ASSERT_TRUE(host_->Write(dunit::EncodeShow(show)));
    ASSERT_TRUE(DeliverRemote());
  }
};

TEST_F(RemoteWindow, StaysHiddenUntilTheSystemShowsItThenFollowsShowAndHide) {
  Run([&](CKxOscillographDlg& d) {
    const CHiddenStart& hidden = ext_.Remote()->HiddenStart();
    // The start's two shows were refused.
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_EQ(hidden.Notifications(), 2);
    TickUntilData(*ui_, d);
    EXPECT_FALSE(d.IsWindowVisible());
    Show(false);  // hidden already: nothing to tell
    EXPECT_FALSE(d.IsWindowVisible());
    Show(true);
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_TRUE(hidden.MarkedShown());
    Show(false);
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_FALSE(hidden.MarkedShown());
    Show(true);
    EXPECT_TRUE(d.IsWindowVisible());
  });
}

TEST_F(RemoteWindow, ShutdownDisconnectsFromTheServer) {
  Run([&](CKxOscillographDlg& d) {
    ASSERT_TRUE(d.Flags().remoteMode);
    d.Button(kIdExit)->Click();  // ВЫХОД
  });
  EXPECT_TRUE(host_->SeesClose());
  EXPECT_EQ(ext_.Remote(), nullptr);
  EXPECT_FALSE(dlg_->Flags().remoteMode);
}

TEST_F(RemoteWindow, WithoutAHostTheProgramStartsAsANormalVisibleFrontPanel) {
  host_.reset();  // nobody listens
  Run([&](CKxOscillographDlg& d) {
    EXPECT_FALSE(d.Flags().remoteMode);
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_EQ(ext_.Remote(), nullptr);
  });
}

} // namespace
} // namespace velmora::test
