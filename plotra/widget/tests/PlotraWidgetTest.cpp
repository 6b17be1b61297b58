// The widget host on a real GL context: created by ProgID from the built
// library, painted, and driven with Qt's synthetic input. Needs a display
// with GL (an X server, e.g. xvfb-run); without one the tests skip.
#include <plotra/PlotraWidget.h>

#include <com/Registry.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace plotra {
namespace {

class PlotraWidgetTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // A registry of our own, so the test neither needs nor touches the user's.
    char dir[] = "/tmp/plotra-widget-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    registry_ = dir;
    setenv("VELMORA_COM_REGISTRY_DIR", dir, 1);
    ASSERT_EQ(com::RegisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
    // Without a display Qt would abort; the off-screen platform lets the
    // tests start and skip for want of GL.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "plotra_widget_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(registry_, ec);
  }
  void SetUp() override {
    // QOpenGLWidget crashes Qt on platforms without GL: ask first.
    QOpenGLContext probe;
    probe.setFormat(PlotraWidget::requestedFormat());
    if (!probe.create()) GTEST_SKIP() << "no OpenGL on this Qt platform (run under xvfb-run for these tests)";
    widget_ = std::make_unique<PlotraWidget>();
    ASSERT_NE(widget_->control(), nullptr) << std::hex << widget_->creationResult();
    widget_->setMessageHandler([this](const QString& t, uint32_t) { messages_.push_back(t); });
    widget_->resize(600, 400);
    widget_->show();
    if (!QTest::qWaitForWindowExposed(widget_.get()) || !widget_->context() || !widget_->isValid())
      GTEST_SKIP() << "no GL-capable display";
    QTest::qWait(50);
  }
  // Logical widget position of a device pixel.
  QPoint At(int px, int py) const {
    const qreal dpr = widget_->devicePixelRatioF();
    return QPoint(static_cast<int>(px / dpr), static_cast<int>(py / dpr));
  }

  static inline QApplication* app_ = nullptr;
  static inline std::string registry_;
  std::unique_ptr<PlotraWidget> widget_;
  std::vector<QString> messages_;
};

TEST_F(PlotraWidgetTest, PaintsTheGraticuleWhereTheOffscreenHostDoes) {
  const QImage img = widget_->grabFramebuffer();
  ASSERT_FALSE(img.isNull());
  const qreal dpr = widget_->devicePixelRatioF();
  if (dpr != 1.0) GTEST_SKIP() << "pixel checks assume a device pixel ratio of 1";
  const QColor grid = img.pixelColor(40, 200);
  EXPECT_NEAR(grid.red(), 105, 3);
  EXPECT_NEAR(grid.green(), 105, 3);
  EXPECT_EQ(img.pixelColor(36, 200), QColor(0, 0, 0));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PlotraWidgetTest, ShowsTheUpDownCursorOverY1AndNotifiesAfterADrag) {
  if (widget_->devicePixelRatioF() != 1.0) GTEST_SKIP() << "assumes a device pixel ratio of 1";
  // Y1 at 0.25: row 242 at 600 x 400 with default borders; x = 0.5 is column 240.
  QTest::mouseMove(widget_.get(), At(240, 242));
  QTest::qWait(20);
  EXPECT_EQ(widget_->cursor().shape(), Qt::SizeVerCursor);
  QTest::mouseMove(widget_.get(), At(240, 150));
  QTest::qWait(20);
  EXPECT_EQ(widget_->cursor().shape(), Qt::ArrowCursor);

  QSignalSpy changed(widget_.get(), &PlotraWidget::parametersChanged);
  QTest::mousePress(widget_.get(), Qt::LeftButton, Qt::NoModifier, At(240, 242));
  QTest::mouseMove(widget_.get(), At(240, 200));
  QTest::mouseRelease(widget_.get(), Qt::LeftButton, Qt::NoModifier, At(240, 200));
  EXPECT_NEAR(widget_->control()->get_MarkerY1Pos(), 1.1 - 200 / (400 / 1.4), 1e-9);
  ASSERT_TRUE(changed.wait(2000));
  EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace plotra
