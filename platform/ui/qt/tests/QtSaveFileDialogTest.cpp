// The save-file dialog of the Qt back end on Qt's off-screen platform, played
// through its widgets as a user would: what it shows, typing a name, cancel,
// and the question before it replaces a file.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "ui/FileDialog.h"
#include "QtApplicationFixture.h"

namespace ui {
namespace {

// Gives each test a new temporary folder and a filled request. A test may change request_ or put
// files into dir_ without touching the next one.
class QtSaveFileDialog : public QtApplicationFixture {
 protected:
  void SetUp() override {
    QtApplicationFixture::SetUp();
    // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/velmora_qtfile_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    request_.title = "Записать сигнал в файл";
    request_.initialFolder = dir_ + "/";
    request_.proposedName = "osc_signal_001.dtu";
    request_.defaultExtension = "dtu";
    // Label and pattern alternate, each closed by a bar: two pairs here, which the dialog must
    // show as two filters.
    request_.filter = "Файл результатов(*.dtu)|*.dtu|Все файлы(*.*)|*.*|";
  }
  void TearDown() override {
    QtApplicationFixture::TearDown();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  static void TypeName(QFileDialog* d, const QString& name) {
    // fileNameEdit and buttonBox are the object names inside Qt's own file dialog. A native dialog
    // of the platform has no such children, and the lookup would give null.
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
  }

  // The dialog's own accept button, as a click on it.
  static void PressSave(QFileDialog* d) {
    auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QPushButton* save = box->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    save->click();
  }

  std::string dir_;
  SaveFileRequest request_;
};

TEST_F(QtSaveFileDialog, ShowsTheRequestAndReturnsTheTypedNameWithTheDefaultExtension) {
  QString title, directory, proposed;
  QStringList filters;
  bool saveMode = false;
  // The values are copied out while the dialog is up and compared after the call has returned. If
  // the name field is missing, proposed stays empty and the comparison below fails.
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    title = d->windowTitle();
    directory = d->directory().absolutePath();
    filters = d->nameFilters();
    saveMode = d->acceptMode() == QFileDialog::AcceptSave;
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    proposed = edit ? edit->text() : QString();
    // Typed without an extension, so run_a has to come back as run_a.dtu.
    TypeName(d, QStringLiteral("run_a"));
    PressSave(d);
  });
  const SaveFileAnswer a = backend_->ShowSaveFileDialog(nullptr, request_);
  EXPECT_EQ(title.toStdString(), "Записать сигнал в файл");
  EXPECT_EQ(directory.toStdString(), dir_);
  EXPECT_EQ(proposed.toStdString(), "osc_signal_001.dtu");
  // Stops the test on a wrong count, since the next lines index both entries.
  ASSERT_EQ(filters.size(), 2);
  EXPECT_EQ(filters[0].toStdString(), "Файл результатов(*.dtu)");
  EXPECT_EQ(filters[1].toStdString(), "Все файлы(*.*)");
  EXPECT_TRUE(saveMode);
  ASSERT_TRUE(a.accepted);
  EXPECT_EQ(a.path, dir_ + "/run_a.dtu");
}

TEST_F(QtSaveFileDialog, CancelAnswersNotAccepted) {
  WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
  const SaveFileAnswer a = backend_->ShowSaveFileDialog(nullptr, request_);
  EXPECT_FALSE(a.accepted);
  EXPECT_TRUE(a.path.empty());
}

TEST_F(QtSaveFileDialog, AnExistingFileIsReplacedOnlyAfterTheUserAgrees) {
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // dialog looks for it.
  std::ofstream(dir_ + "/old.dtu") << "kept";
  // Both passes need the file to exist. The dialog only answers with a path and writes nothing, so
  // the second pass finds the same file.
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    bool asked = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
      TypeName(d, QStringLiteral("old.dtu"));
      // Arranged before PressSave, so that the answer is already waiting when the question
      // appears.
      WhenShown<QMessageBox>([&, d](QMessageBox* box) {
        asked = true;
        box->button(agree ? QMessageBox::Yes : QMessageBox::No)->click();
        // Refused: the dialog stays open; the user then cancels it.
        if (!agree)
          QTimer::singleShot(50, d, [d] { d->reject(); });
      });
      // Starts the acceptance, which for an existing name leads to the question and from there to
      // the answer arranged above.
      PressSave(d);
    });
    const SaveFileAnswer a = backend_->ShowSaveFileDialog(nullptr, request_);
    EXPECT_TRUE(asked);
    EXPECT_EQ(a.accepted, agree);
    if (agree) {
      EXPECT_EQ(a.path, dir_ + "/old.dtu");
    }
  }
}

} // namespace
} // namespace ui
