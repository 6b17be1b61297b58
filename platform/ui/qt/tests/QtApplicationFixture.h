// The Qt back end on Qt's off-screen platform for a suite of tests: one
// application for the suite, a fresh back end (dialog font Liberation Sans
// 8 pt) for each test, and the platform variable put back afterwards.
#ifndef UI_QT_TESTS_QTAPPLICATIONFIXTURE_H
#define UI_QT_TESTS_QTAPPLICATIONFIXTURE_H

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui_qt/QtUiBackend.h"

namespace ui {

class QtApplicationFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    savedPlatform() = platform ? std::optional<std::string>(platform) : std::nullopt;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ui_qt_tests";
    static char* argv[] = {name, nullptr};
    application() = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete application();
    application() = nullptr;
    if (savedPlatform())
      ::setenv("QT_QPA_PLATFORM", savedPlatform()->c_str(), 1);
    else
      ::unsetenv("QT_QPA_PLATFORM");
  }
  void SetUp() override {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(8);
    backend_ = std::make_unique<QtUiBackend>(f);
  }
  void TearDown() override { backend_.reset(); }

  // Plays the user on the next modal window of type W once it is up; polls, as
  // the window appears inside the call under test. Bounded: gives up after 5 s.
  template <typename W>
  static void WhenShown(std::function<void(W*)> play, int triesLeft = 500) {
    QTimer::singleShot(10, [play, triesLeft] {
      if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
        play(w);
      else if (triesLeft > 0)
        WhenShown<W>(play, triesLeft - 1);
      else
        ADD_FAILURE() << "no modal window came up";
    });
  }

  std::unique_ptr<QtUiBackend> backend_;

 private:
  static QApplication*& application() {
    static QApplication* app = nullptr;
    return app;
  }
  static std::optional<std::string>& savedPlatform() {
    static std::optional<std::string> saved;
    return saved;
  }
};

} // namespace ui

#endif
