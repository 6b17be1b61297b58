// The Qt back end of the window model: window timers on QTimer, posted
// messages through the Qt event queue, modal runs as nested event loops,
// message boxes as QMessageBox, the save-file dialog as QFileDialog, and
// dialog units from the dialog font.
//
// Constructing one installs it as the current back end; destroying it puts the
// previous one back. Create it after the QApplication, on the UI thread.
#ifndef UI_QT_QTUIBACKEND_H
#define UI_QT_QTUIBACKEND_H

#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "ui/UiBackend.h"

class QEventLoop;
class QTimer;
class QWidget;

namespace ui {

class QtUiBackend : public QObject, public UiBackend {
 public:
  // Makes the window of a dialog about to run modally (null: no window).
  using Presenter = std::function<std::unique_ptr<QWidget>(CDialog& dlg)>;

  explicit QtUiBackend(const QFont& dialogFont);
  ~QtUiBackend() override;

  void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }
  const QFont& DialogFont() const { return font_; }
  // The window of the innermost running dialog, as parent for message boxes.
  QWidget* TopWindow() const;

  // UiBackend.
  uint64_t NowMs() const override;
  bool StartTimer(CWnd& wnd, uintptr_t id, uint32_t periodMs) override;
  bool StopTimer(CWnd& wnd, uintptr_t id) override;
  bool Post(CWnd& wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  int RunModal(CDialog& dlg) override;
  void EndModal(CDialog& dlg) override;
  int ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption,
                     unsigned style) override;
  void ForgetWindow(CWnd& wnd) override;
  DialogBaseUnits BaseUnits() const override { return base_; }
  // --- save-file dialog (QtSaveFileDialog.cpp) ---
  SaveFileAnswer ShowSaveFileDialog(CWnd* owner, const SaveFileRequest& request) override;
  // --- property sheets and colour chooser (QtPropertySheet.cpp, QtColourChooser.cpp) ---
  // A tabbed dialog with OK and Cancel; the colour dialog with its custom colours.
  void RunPropertySheet(CPropertySheet& sheet) override;
  ColourChooserAnswer ShowColourChooser(CWnd* owner, const ColourChooserRequest& request) override;
  // --- end of property sheets and colour chooser ---

  size_t ActiveTimers() const { return timers_.size(); }

  // --- modeless windows (QtModelessWindow.cpp) ---
  // The presenter makes the window; a tool window stays above its owner's.
  bool CreateModeless(CDialog& dlg, CWnd* owner, const ModelessStyle& style) override;
  // The window of a modeless dialog, null when it has none.
  QWidget* ModelessWindow(const CDialog& dlg) const;

 protected:
  bool event(QEvent* e) override;

 private:
  struct Posted {
    CWnd* wnd;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
  };
  struct Modal {
    CDialog* dlg;
    QEventLoop* loop;
    QWidget* window;
  };
  void DeliverPosted();
  QWidget* WindowOf(const CWnd* wnd) const;
  void ForgetModeless(CWnd& wnd);

  UiBackend* previous_;
  QFont font_;
  DialogBaseUnits base_;
  QElapsedTimer clock_;
  Presenter presenter_;
  std::map<std::pair<CWnd*, uintptr_t>, QTimer*> timers_;
  std::mutex postedLock_;
  std::deque<Posted> posted_;
  bool wakePending_ = false;
  std::vector<Modal> modal_;
  // --- modeless windows ---
  // Owned here unless an owner's window took them as children.
  std::map<const CWnd*, QPointer<QWidget>> modeless_;
};

} // namespace ui

#endif
