// The widget host on a real GL context: created by ProgID from the built
// library, painted, and driven with Qt's synthetic input. Needs a display
// with GL (an X server, e.g. xvfb-run); without one the tests skip, unless
// PLOTRA_WIDGET_TESTS_REQUIRED is set (the test command sets it under Xvfb),
// where a skip would hide that nothing ran.
#include <plotra/PlotraWidget.h>

#include <com/Registry.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace plotra {
namespace {

// The GL driver is unloaded when the last context goes; what it leaks then
// has no module name left for the leak checker to match its suppressions
// against. Keeping the driver's objects loaded to the end lets them match.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                     std::strstr(name, "libLLVM") || std::strstr(name, "libGLX_mesa")))
          ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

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
    const bool created = probe.create();
    KeepGlDriverLoaded();
    if (!created) {
      if (Required()) FAIL() << "no OpenGL on Qt platform " << QGuiApplication::platformName().toStdString();
      GTEST_SKIP() << "no OpenGL on this Qt platform (run under xvfb-run for these tests)";
    }
    widget_ = std::make_unique<PlotraWidget>();
    ASSERT_NE(widget_->control(), nullptr) << std::hex << widget_->creationResult();
    widget_->setMessageHandler([this](const QString& t, uint32_t) { messages_.push_back(t); });
    widget_->resize(600, 400);
    // The pointer off the window, so that no hover a test did not ask for
    // changes the picture between the screen and a new frame.
    QCursor::setPos(1270, 1010);
    widget_->show();
    if (!QTest::qWaitForWindowExposed(widget_.get()) || !widget_->context() || !widget_->isValid()) {
      if (Required()) FAIL() << "no GL-capable display";
      GTEST_SKIP() << "no GL-capable display";
    }
    KeepGlDriverLoaded();
    QTest::qWait(50);
  }
  void TearDown() override {
    widget_.reset();
    QApplication::processEvents();
  }
  static bool Required() { return getenv("PLOTRA_WIDGET_TESTS_REQUIRED") != nullptr; }
  // Runs the event loop until the next copy has reached the clipboard.
  QImage CopyOnce() {
    QSignalSpy copied(widget_.get(), &PlotraWidget::clipboardPictureReady);
    widget_->control()->PushToClipBoard();
    if (!copied.wait(3000)) return QImage();
    return copied.takeFirst().at(0).value<QImage>();
  }
  // The widget's own picture, rendered anew.
  QImage Frame() { return widget_->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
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

// The control shows its kept picture when nothing changed: on the real GL
// stack (the widget's framebuffer object) that must be the frame as drawn,
// and a new frame must still be drawn afresh.
TEST_F(PlotraWidgetTest, ARepaintWithNothingChangedGivesTheFrameAsDrawnAndANewFrameIsDrawnAfresh) {
  _DPlotra* c = widget_->control();
  c->put_NumPoints(600);
  c->put_IndFirstVisible(0);
  c->put_NumPointsVisible(600);
  c->SetChannelVisible(0, 1);
  std::vector<double> y(600);
  for (size_t k = 0; k < y.size(); ++k) y[k] = 0.2 * std::sin(0.03 * static_cast<double>(k));
  c->PutPointsChannel(0, y.data());
  const QImage drawn = Frame();
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(Frame(), drawn);
  for (double& v : y) v = -v;
  c->PutPointsChannel(0, y.data());
  const QImage next = Frame();
  EXPECT_NE(next, drawn);
  EXPECT_EQ(Frame(), next);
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

TEST_F(PlotraWidgetTest, TwoRequestsBeforeAPaintGiveOneCopyOfTheFrameAsShown) {
  if (widget_->devicePixelRatioF() != 1.0) GTEST_SKIP() << "assumes a device pixel ratio of 1";
  int writes = 0;
  widget_->setClipboardWriter([&writes](const QImage& picture) {
    ++writes;
    return PlotraWidget::WriteSystemClipboard(picture);
  });
  QSignalSpy copied(widget_.get(), &PlotraWidget::clipboardPictureReady);
  widget_->control()->PushToClipBoard();
  QTest::keyClick(widget_.get(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(copied.wait(3000));
  QTest::qWait(200);
  EXPECT_EQ(writes, 1);
  ASSERT_EQ(copied.count(), 1);
  const QImage picture = copied.at(0).at(0).value<QImage>();
  const QImage frame = Frame();
  ASSERT_EQ(picture.size(), frame.size());
  EXPECT_TRUE(picture == frame) << "the copy differs from the rendered frame";
  // What the clipboard offers other programs is that picture.
  EXPECT_TRUE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32) == frame);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PlotraWidgetTest, ACoveringWindowShowsInTheCopyWhereTheScreenIsRead) {
  if (!PlotraWidget::ScreenReadable()) GTEST_SKIP() << "this platform offers no screen to read";
  if (widget_->devicePixelRatioF() != 1.0) GTEST_SKIP() << "assumes a device pixel ratio of 1";
  QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  cover.setAutoFillBackground(true);
  QPalette palette = cover.palette();
  palette.setColor(QPalette::Window, QColor(255, 0, 255));
  cover.setPalette(palette);
  const QPoint at = widget_->mapToGlobal(QPoint(100, 80));
  cover.setGeometry(at.x(), at.y(), 150, 100);
  cover.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
  QTest::qWait(100);

  const QImage picture = CopyOnce();
  ASSERT_FALSE(picture.isNull());
  const QImage frame = Frame();
  ASSERT_EQ(picture.size(), frame.size());
  for (const QPoint p : {QPoint(101, 81), QPoint(175, 130), QPoint(248, 178)})
    EXPECT_EQ(picture.pixelColor(p), QColor(255, 0, 255)) << p.x() << "," << p.y();
  // Outside the cover the screen shows the control's own frame.
  int differing = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const bool covered = x >= 100 && x < 250 && y >= 80 && y < 180;
      if (!covered && picture.pixel(x, y) != frame.pixel(x, y)) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(PlotraWidgetTest, AnotherProgramReadsTheCopyAsAPng) {
  if (!PlotraWidget::ScreenReadable()) GTEST_SKIP() << "no X clipboard on this platform";
  const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (xclip.isEmpty()) {
    if (Required()) FAIL() << "xclip is not installed (scripts/setup.sh installs it)";
    GTEST_SKIP() << "xclip is not installed";
  }
  const QImage picture = CopyOnce();
  ASSERT_FALSE(picture.isNull());
  // xclip asks this process for the data: the event loop must run meanwhile.
  QProcess reader;
  reader.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                       QStringLiteral("image/png"), QStringLiteral("-o")});
  ASSERT_TRUE(reader.waitForStarted(3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const QByteArray png = reader.readAllStandardOutput();
  ASSERT_GT(png.size(), 8);
  EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
  const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(decoded == picture);
}

TEST_F(PlotraWidgetTest, ARefusedClipboardShowsItsMessageAndKeepsWhatItHeld) {
  struct Case {
    ClipboardResult answer;
    const char* message;
  };
  for (const Case& c : {Case{ClipboardResult::CannotOpen, "Cannot open the Clipboard"},
                        Case{ClipboardResult::CannotSet, "Unable to set Clipboard data"}}) {
    SCOPED_TRACE(c.message);
    messages_.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    int writes = 0;
    widget_->setClipboardWriter([&](const QImage&) {
      ++writes;
      return c.answer;
    });
    QSignalSpy copied(widget_.get(), &PlotraWidget::clipboardPictureReady);
    widget_->control()->PushToClipBoard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages_.empty(); }, 3000));
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].toStdString(), c.message);
    EXPECT_EQ(copied.count(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
  }
}

// The system writer itself refuses where no clipboard can be opened (off
// the application's thread) and leaves the clipboard alone.
TEST_F(PlotraWidgetTest, TheSystemClipboardCannotBeOpenedOffTheApplicationsThread) {
  QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ClipboardResult off = ClipboardResult::Copied;
  std::thread other([&] { off = PlotraWidget::WriteSystemClipboard(picture); });
  other.join();
  EXPECT_EQ(off, ClipboardResult::CannotOpen);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
  EXPECT_EQ(PlotraWidget::WriteSystemClipboard(picture), ClipboardResult::Copied);
  EXPECT_TRUE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32) == picture);
}

TEST_F(PlotraWidgetTest, TheAboutBoxIsAModalDialogClosedByOk) {
  QString title, texts, button;
  QTimer::singleShot(200, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    title = box->windowTitle();
    for (QLabel* l : box->findChildren<QLabel*>())
      if (!l->text().isEmpty()) texts += l->text() + QLatin1Char('|');
    if (QPushButton* ok = box->findChild<QPushButton*>()) {
      button = ok->text();
      ok->click();
    }
  });
  // A second close in case the dialog never came up, so the test ends.
  QTimer::singleShot(3000, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  widget_->control()->AboutBox();
  EXPECT_EQ(title.toStdString(), "About Plotra Control");
  EXPECT_EQ(texts.toStdString(), "Plotra Control, Version 1.0|Display control of the velmora oscilloscope|");
  EXPECT_EQ(button.toStdString(), "OK");
}

}  // namespace
}  // namespace plotra
