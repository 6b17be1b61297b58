/*
 * Gives the framework's windows their timers, posted messages, modal dialogs and message boxes on
 * top of Qt's event loop. Timers and queued messages hold plain window pointers, so ForgetWindow
 * has to run before a window dies. The modal_ stack records the running modal windows, innermost
 * last: it supplies the parent for new ones and lets EndModal find the loop to quit. Posted
 * messages wait in a locked queue until a wake event brings them to WindowProc.
 */
#include "ui_qt/QtUiBackend.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "ui/CDialog.h"
#include "ui/CWnd.h"
#include "ui/TopLevelShow.h"
#include "ui_qt/QtDialogView.h"

namespace ui {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x498);

// Average character width as the framework measures it: the width of the 52
// letters, halved and rounded; and the font's height.
DialogBaseUnits MeasureBaseUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits b;
  // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: 312 gives
  // 12 and then 6, while 338 gives 13 and then 7. The floor of 1 keeps the units positive.
  b.x = std::max(1, (width / 26 + 1) / 2);
  b.y = std::max(1, fm.height());
  return b;
}

} // namespace

// Becomes the current backend and remembers the one before, which the destructor puts back; nested
// backends must therefore go in reverse order of creation.
QtUiBackend::QtUiBackend(const QFont& dialogFont)
    : previous_(SetCurrentBackend(this)), font_(dialogFont), base_(MeasureBaseUnits(dialogFont)) {
  clock_.start();
}

QtUiBackend::~QtUiBackend() {
  for (auto& [key, timer] : timers_)
    delete timer;
  timers_.clear();
  SetCurrentBackend(previous_);
}

uint64_t QtUiBackend::NowMs() const {
  return static_cast<uint64_t>(clock_.elapsed());
}

bool QtUiBackend::StartTimer(CWnd& wnd, uintptr_t id, uint32_t periodMs) {
  const auto key = std::make_pair(&wnd, id);
  // The lookup inserts a null entry for a new key. Starting an existing timer again only restarts
  // it with the new period, without a second connection that would deliver each tick twice.
  QTimer*& timer = timers_[key];
  if (!timer) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    CWnd* w = &wnd;
    // Forgetting the window deletes the timer, so w is alive whenever this runs.
    QObject::connect(timer, &QTimer::timeout, this, [w, id] { w->DeliverTimer(id); });
  }
  // A period of 0 is raised to 1 ms, as a zero QTimer would fire on every pass of the event loop.
  timer->start(static_cast<int>(std::max<uint32_t>(periodMs, 1)));
  return true;
}

bool QtUiBackend::StopTimer(CWnd& wnd, uintptr_t id) {
  auto it = timers_.find(std::make_pair(&wnd, id));
  if (it == timers_.end())
    return false;
  QTimer* timer = it->second;
  timers_.erase(it);
  timer->stop();
  timer->deleteLater(); // it may be the timer whose tick is running now
  return true;
}

// May be called from another thread: the queue is locked, and postEvent carries the wake to this
// object's thread. One wake event covers a burst, because wakePending_ stays set until
// DeliverPosted finds the queue empty.
bool QtUiBackend::Post(CWnd& wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(postedLock_);
    posted_.push_back(Posted{&wnd, msg, wParam, lParam});
    if (!wakePending_)
      wake = wakePending_ = true;
  }
  if (wake)
    QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
  return true;
}

bool QtUiBackend::event(QEvent* e) {
  if (e->type() == kWakeEvent) {
    DeliverPosted();
    return true;
  }
  return QObject::event(e);
}

void QtUiBackend::DeliverPosted() {
  for (;;) {
    Posted p;
    {
      std::lock_guard<std::mutex> lock(postedLock_);
      if (posted_.empty()) {
        // Cleared under the same lock as the empty check; otherwise a message posted in between
        // would see a wake pending and stay in the queue.
        wakePending_ = false;
        return;
      }
      p = posted_.front();
      posted_.pop_front();
    }
    // Called with the lock released, so that a handler can call Post or ForgetWindow without
    // deadlock. What it posts is delivered by this same loop.
    p.wnd->WindowProc(p.msg, p.wParam, p.lParam);
  }
}

// Searches from the innermost entry outwards and skips dialogs that run without a window.
QWidget* QtUiBackend::TopWindow() const {
  for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
    if (it->window)
      return it->window;
  return nullptr;
}

int QtUiBackend::RunModal(CDialog& dlg) {
  std::unique_ptr<QWidget> window = presenter_ ? presenter_(dlg) : nullptr;
  QEventLoop loop;
  // Entered before OnInitDialog, so that a message box opened there finds its parent and EndModal
  // finds the loop.
  modal_.push_back(Modal{&dlg, &loop, window.get()});
  if (window && modal_.size() > 1)
    window->setWindowModality(Qt::ApplicationModal);
  // A dialog becomes visible once its initialisation is done, so that what it
  // sets up (the display control's channels, say) is there at the first paint.
  dlg.OnInitDialog();
  if (!dlg.HasEnded())
    PresentDialog(dlg);
  if (window && !dlg.HasEnded() && dlg.IsWindowVisible())
    window->show();
  // From now on the window follows the dialog's visibility (a dialog may show
  // or hide itself while it runs).
  if (auto* view = dynamic_cast<QtDialogView*>(window.get()))
    view->FollowVisibility();
  // Quitting a loop that has not started has no effect, so a dialog that ended during
  // initialisation must not enter exec, which would then wait on.
  if (!dlg.HasEnded())
    loop.exec();
  modal_.erase(std::find_if(modal_.begin(), modal_.end(),
                            [&](const Modal& m) { return m.dlg == &dlg; }));
  window.reset();
  return dlg.Result();
}

// Only makes the loop return; RunModal then removes the entry and reads the result. Property sheet
// entries carry a null dialog and a null loop, and the address comparison passes them over.
void QtUiBackend::EndModal(CDialog& dlg) {
  for (Modal& m : modal_)
    if (m.dlg == &dlg)
      m.loop->quit();
}

int QtUiBackend::ShowMessageBox(CWnd*, const std::string& text, const std::string& caption,
                                unsigned style) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & kMessageBoxIconMask) {
  case MB_ICONERROR: icon = QMessageBox::Critical; break;
  case MB_ICONQUESTION: icon = QMessageBox::Question; break;
  case MB_ICONWARNING: icon = QMessageBox::Warning; break;
  case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
  default: break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (style & kMessageBoxButtonMask) {
  case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
  case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
  case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  default: break;
  }
  // The parent is the innermost modal window, whichever window asked.
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons,
                  TopWindow());
  switch (box.exec()) {
  case QMessageBox::Ok: return IDOK;
  case QMessageBox::Yes: return IDYES;
  case QMessageBox::No: return IDNO;
  default: return IDCANCEL;
  }
}

// Drops what refers to wnd by address: its modeless window, its timers and its queued messages.
// Timers are stopped at once but deleted later, since this may run inside a tick of one of them.
void QtUiBackend::ForgetWindow(CWnd& wnd) {
  ForgetModeless(wnd);
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == &wnd) {
      it->second->stop();
      it->second->deleteLater();
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  std::lock_guard<std::mutex> lock(postedLock_);
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [&](const Posted& p) { return p.wnd == &wnd; }),
                posted_.end());
}

} // namespace ui
