// The save-file dialog of the Qt back end: Qt's own file dialog (the same on
// every desktop, and reachable by tests), in save mode, asking before it
// replaces a file when the request says so.
#include <QFileDialog>
#include <QStringList>

#include "ui/FileDialog.h"
#include "ui_qt/QtUiBackend.h"

namespace ui {

SaveFileAnswer QtUiBackend::ShowSaveFileDialog(CWnd*, const SaveFileRequest& request) {
  QFileDialog dialog(TopWindow(), QString::fromStdString(request.title),
                     QString::fromStdString(request.initialFolder));
  dialog.setObjectName(QStringLiteral("SaveFileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.flags & OFN_OVERWRITEPROMPT) == 0);
  QStringList filters;
  for (const auto& [name, patterns] : ParseFileFilter(request.filter)) {
    QString text = QString::fromStdString(name);
    // Qt reads the patterns from the parentheses of the name.
    if (!text.contains(QLatin1Char('(')))
      text += QStringLiteral(" (") + QString::fromStdString(patterns).replace(';', ' ') + ')';
    filters << text;
  }
  if (!filters.isEmpty())
    dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty())
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (!request.proposedName.empty())
    dialog.selectFile(QString::fromStdString(request.proposedName));
  if (dialog.exec() != QDialog::Accepted)
    return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty())
    return {};
  return SaveFileAnswer{true, chosen.first().toStdString()};
}

} // namespace ui
