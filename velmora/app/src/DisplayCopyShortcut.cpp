#include "DisplayCopyShortcut.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace velmora {

QShortcut* InstallDisplayCopyShortcut(QWidget* display) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), display);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, display, [display] {
    const bool over = display->isVisible() && display->rect().contains(display->mapFromGlobal(QCursor::pos()));
    if (!over && !display->hasFocus())
      return;
    // The display takes Ctrl+C as its own key (it accepts the shortcut
    // override), so the event reaches its key handler and not this shortcut.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(display, &press);
  });
  return shortcut;
}

} // namespace velmora
