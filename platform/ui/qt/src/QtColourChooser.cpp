// The colour chooser on Qt: Qt's own colour dialog, whose editing part is
// always open, with the caller's custom colours in its custom row.
#include <QColorDialog>

#include "ui_qt/QtModelView.h"
#include "ui_qt/QtUiBackend.h"

namespace ui {

namespace {

OleColor FromQColor(const QColor& c) {
  return MakeRgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

} // namespace

ColourChooserAnswer QtUiBackend::ShowColourChooser(CWnd*, const ColourChooserRequest& request) {
  // Qt keeps one custom row per process; the caller's set is put in and read
  // back, so what the user adds stays with the caller.
  if (request.customColours)
    for (int i = 0; i < kCustomColourCount; ++i)
      QColorDialog::setCustomColor(i, ToQColor((*request.customColours)[static_cast<size_t>(i)]));
  QColorDialog dialog(ToQColor(request.initial), TopWindow());
  // The platform's native chooser may have no custom row.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  const int result = dialog.exec();
  if (request.customColours)
    for (int i = 0; i < kCustomColourCount; ++i)
      (*request.customColours)[static_cast<size_t>(i)] = FromQColor(QColorDialog::customColor(i));
  if (result != QDialog::Accepted)
    return {};
  return ColourChooserAnswer{true, FromQColor(dialog.selectedColor())};
}

} // namespace ui
