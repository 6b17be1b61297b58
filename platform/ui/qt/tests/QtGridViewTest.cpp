// The grid graph's Qt view and the modeless windows of the Qt back end, on
// Qt's off-screen platform: what the graph draws, the pointer, wheel, drag and
// double click reaching the model, and a modeless window following its dialog.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/CDialog.h"
#include "ui/CGridgl.h"
#include "ui/WindowMessages.h"
#include "ui_qt/QtDialogView.h"
#include "ui_qt/QtGridView.h"
#include "QtApplicationFixture.h"

namespace ui {
namespace {

class QtGrid : public QtApplicationFixture {
 protected:
  void SetUp() override {
    QtApplicationFixture::SetUp();
    font_ = QFont(QStringLiteral("Liberation Sans"));
    font_.setPointSize(8);
    // 1000 points over 0..10000 Hz, one tall line at 2500 Hz.
    grid_.SetPointCount(1000);
    grid_.SetVisiblePointCount(1000);
    grid_.SetAxisRange(0.0, 10000.0);
    grid_.SetVisibleRange(0.0, 10000.0);
    grid_.SetFrequencyFormat("Частота %8.1fГц");
    grid_.SetLevelFormat("Канал1 уровень(СКЗ) %5.1fмВ");
    grid_.SetColour(CGridgl::kColourCurve, MakeRgb(255, 255, 0));
    std::vector<float> v(1000, 1.0f);
    v[250] = 100.0f;
    grid_.PutPoints(v.data());
    grid_.MoveWindow({0, 0, 600, 300});
  }

  static void Wheel(QWidget* w, QPoint at, int delta) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }

  QFont font_;
  CWnd parent_;
  CGridgl grid_{&parent_, 1185};
};

TEST_F(QtGrid, ThePointerAndPeakReadoutsNeverRunIntoEachOther) {
  grid_.SetPeakReadout(true);
  const auto peak = grid_.FindPeak();
  ASSERT_TRUE(peak);
  const QString peakText = QString::fromStdString(grid_.PeakText(*peak));
  const QString pointerText = QString::fromStdString(grid_.ReadoutAt(7777.0));
  for (int width : {360, 500, 760, 1200}) {
    const QRect r(0, 0, width, 300);
    const GridReadoutPlaces places = PlaceGridReadouts(r, font_, pointerText, peakText);
    EXPECT_FALSE(places.pointer.intersects(places.peak)) << width;
    EXPECT_TRUE(r.contains(places.pointer)) << width;
    EXPECT_TRUE(r.contains(places.peak)) << width;
    // Side by side when there is room for both.
    const QFontMetrics fm(font_);
    if (width >= 2 * (fm.horizontalAdvance(pointerText) + fm.horizontalAdvance(peakText))) {
      EXPECT_EQ(places.peak.top(), places.pointer.top()) << width;
    }
  }
  // Alone, the peak's readout keeps the top row.
  const QRect narrow(0, 0, 360, 300);
  EXPECT_LT(PlaceGridReadouts(narrow, font_, {}, peakText).peak.top(), GridPlotArea(narrow, font_).top());
}

TEST_F(QtGrid, AveragingChoicesReadAsRussianCountsThem) {
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "Выкл"}, {4, "4 кадра"}, {16, "16 кадров"}, {64, "64 кадра"}, {1, "1 кадр"}, {12, "12 кадров"}};
  for (const auto& [frames, text] : cases)
    EXPECT_EQ(AveragingChoiceText(frames), QString::fromUtf8(text)) << frames;
}

TEST_F(QtGrid, DrawsABlackGraphWithTheCurveInItsColour) {
  QImage image(600, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    PaintGrid(p, grid_, image.rect(), font_);
  }
  const QRect plot = GridPlotArea(image.rect(), font_);
  EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), QColor(0, 0, 0));
  // The line at 2500 Hz: a quarter across, reaching the top of the plot.
  const int x = plot.left() + plot.width() / 4;
  int yellowTop = plot.bottom(), yellowElsewhere = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int dx = -1; dx <= 1; ++dx)
      if (image.pixelColor(x + dx, y) == QColor(255, 255, 0))
        yellowTop = std::min(yellowTop, y);
  for (int y = plot.top(); y < plot.top() + plot.height() / 2; ++y)
    for (int xx = plot.left() + plot.width() / 2; xx < plot.right(); ++xx)
      yellowElsewhere += image.pixelColor(xx, y) == QColor(255, 255, 0);
  EXPECT_LT(yellowTop, plot.top() + plot.height() / 10);
  EXPECT_EQ(yellowElsewhere, 0);
  // Grid lines and labels are drawn: something not black and not yellow.
  int other = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int xx = 0; xx < image.width(); ++xx) {
      const QColor c = image.pixelColor(xx, y);
      other += c != QColor(0, 0, 0) && c != QColor(255, 255, 0);
    }
  EXPECT_GT(other, 500);
}

TEST_F(QtGrid, PointerWheelDragAndDoubleClickReachTheModel) {
  QWidget host;
  host.resize(600, 300);
  QtGridView view(grid_, &host);
  host.show();
  const QRect plot = GridPlotArea(view.rect(), view.font());
  const QPoint quarter(plot.left() + plot.width() / 4, plot.center().y());
  QTest::mouseMove(&view, quarter);
  EXPECT_TRUE(grid_.HasPointer());
  EXPECT_EQ(grid_.PointerX(), quarter.x());
  EXPECT_NEAR(view.AxisAt(quarter.x()), 2500.0, 10000.0 / plot.width());

  // The wheel narrows around the pointer and keeps it at the same value.
  const double before = view.AxisAt(quarter.x());
  Wheel(&view, quarter, 240);
  EXPECT_NEAR(grid_.VisibleMax() - grid_.VisibleMin(), 10000.0 * 0.64, 1e-6);
  EXPECT_NEAR(view.AxisAt(quarter.x()), before, 1e-6);

  // A drag over a band shows that band.
  const int a = plot.left() + plot.width() / 10, b = plot.left() + plot.width() / 5;
  const double lo = view.AxisAt(a), hi = view.AxisAt(b);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(a, plot.center().y()));
  QTest::mouseMove(&view, QPoint(b, plot.center().y()));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(b, plot.center().y()));
  EXPECT_NEAR(grid_.VisibleMin(), lo, 1e-6);
  EXPECT_NEAR(grid_.VisibleMax(), hi, 1e-6);

  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, quarter);
  EXPECT_EQ(grid_.VisibleMin(), 0.0);
  EXPECT_EQ(grid_.VisibleMax(), 10000.0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_FALSE(grid_.HasPointer());
}

struct Tool : CDialog {
  Tool() {
    OnMessage(WM_CTLCOLORDLG, [](uintptr_t, intptr_t) { return MakeColourAnswer(MakeRgb(0, 0, 0)); });
    MoveWindow({0, 0, 300, 200});
  }
  ~Tool() override { DestroyWindow(); }
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  void OnClose() override {
    ++closes;
    ShowWindow(false);
  }
  int inits = 0, closes = 0;
  CGridgl graph{this, 1184};
};

TEST_F(QtGrid, AModelessWindowFollowsItsDialogAndGoesWithIt) {
  backend_->SetPresenter([](CDialog& d) { return std::make_unique<QtDialogView>(d, QColor(80, 80, 80)); });
  auto tool = std::make_unique<Tool>();
  ASSERT_TRUE(tool->CreateModeless(nullptr));
  EXPECT_EQ(tool->inits, 1);
  QPointer<QWidget> window = backend_->ModelessWindow(*tool);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->windowFlags() & Qt::Tool);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->findChild<QtGridView*>()); // the graph got its view
  tool->ShowWindow(true);
  EXPECT_TRUE(window->isVisible());
  // The dialog's own background: black.
  QImage shot = window->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(0, 0, 0));
  window->close(); // the close box goes to the dialog
  EXPECT_EQ(tool->closes, 1);
  EXPECT_FALSE(window->isVisible());
  tool.reset();
  EXPECT_FALSE(window); // deleted with the dialog
}

} // namespace
} // namespace ui
