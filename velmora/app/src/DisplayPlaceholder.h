// Stands where the display control's own window goes until its Qt host
// exists: the display background with a short note.
#ifndef APP_DISPLAYPLACEHOLDER_H
#define APP_DISPLAYPLACEHOLDER_H

#include <QWidget>

namespace velmora {

class DisplayPlaceholder : public QWidget {
 public:
  explicit DisplayPlaceholder(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};

} // namespace velmora

#endif
