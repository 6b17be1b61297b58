// Ctrl+C in the main window reaches the display's own key handler when the
// pointer is over the display or the display has the focus, and only then.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

#include "OffscreenApp.h"
#include "DisplayCopyShortcut.h"

namespace velmora {
namespace {

// Takes Ctrl+C as its own key, as the display's widget does, and counts it.
class KeyRecorder : public QWidget {
 public:
  int copies = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_C && (k->modifiers() & Qt::ControlModifier)) {
        e->accept();
        return true;
      }
    }
    return QWidget::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_C && (e->modifiers() & Qt::ControlModifier))
      ++copies;
  }
};

TEST(DisplayCopyShortcut, CtrlCCopiesTheDisplayUnderThePointerOrWithTheFocus) {
  {
    test::OffscreenApp app;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Run"));
    auto* display = new KeyRecorder;
    display->setFocusPolicy(Qt::StrongFocus);
    display->setMinimumSize(200, 150);
    layout->addWidget(button);
    layout->addWidget(display);
    InstallDisplayCopyShortcut(display);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    button->setFocus();
    QApplication::processEvents();

    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(display->copies, 0);  // the pointer is elsewhere
    QCursor::setPos(display->mapToGlobal(display->rect().center()));
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(display->copies, 1);
    QTest::keyClick(button, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(display->copies, 1);
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    display->setFocus();
    QApplication::processEvents();
    QTest::keyClick(display, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(display->copies, 2);  // with the focus, the key goes straight there
  }
}

} // namespace
} // namespace velmora
