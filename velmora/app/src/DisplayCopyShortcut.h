// Ctrl+C in the main window with the pointer over the display copies the
// display, wherever the keyboard focus is: the key is handed to the
// display's own window, as it is when the display has the focus.
#ifndef APP_DISPLAYCOPYSHORTCUT_H
#define APP_DISPLAYCOPYSHORTCUT_H

class QShortcut;
class QWidget;

namespace velmora {

// Installs the shortcut on display's window; it lives as long as display.
QShortcut* InstallDisplayCopyShortcut(QWidget* display);

} // namespace velmora

#endif
