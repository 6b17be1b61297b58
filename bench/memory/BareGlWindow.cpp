// The baseline of the program's resident memory: a bare Qt window holding
// one QOpenGLWidget with the display's context format, painted at the
// program's rate (every 100 ms) until it closes itself.
//
//   bare_gl_window [--size WxH] [--ms N]
//
// Prints "VmHWM <kB> VmRSS <kB>" of itself just before it quits.
#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class ClearingView : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
  void initializeGL() override { initializeOpenGLFunctions(); }
  void paintGL() override {
    glClearColor(0.f, 0.f, 0.2f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// The same format the display's host widget asks for.
QSurfaceFormat DisplayFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setAlphaBufferSize(0);
  f.setDepthBufferSize(24);
  f.setStencilBufferSize(0);
  return f;
}

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1024, height = 768, ms = 5000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    else if (std::strcmp(argv[i], "--ms") == 0) ms = std::atoi(argv[i + 1]);
  }
  QApplication app(argc, argv);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new ClearingView;
  view->setFormat(DisplayFormat());
  layout->addWidget(view);
  window.resize(width, height);
  window.show();
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, view, [view] { view->update(); });
  repaint.start(100);
  QTimer::singleShot(ms, &app, [] {
    std::printf("VmHWM %ld VmRSS %ld\n", StatusKb("VmHWM"), StatusKb("VmRSS"));
    std::fflush(stdout);
    QApplication::quit();
  });
  return app.exec();
}
