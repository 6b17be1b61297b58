// A window that runs modally until it ends itself with a result.
#ifndef UI_CDIALOG_H
#define UI_CDIALOG_H

#include "ui/CWnd.h"
#include "ui/UiBackend.h"

namespace ui {

class CDialog : public CWnd {
 public:
  explicit CDialog(CWnd* parent = nullptr, int id = 0) : CWnd(parent, id) {}

  // Runs the dialog modally through the current back end and returns the result
  // given to EndDialog; -1 when it cannot run (no back end, or already running).
  int DoModal();
  void EndDialog(int result);

  // A modeless window owned by owner: the back end makes it and runs
  // OnInitDialog once; false when it cannot (no back end, already created, or
  // running modally). The dialog is hidden until ShowWindow(true).
  bool CreateModeless(CWnd* owner, const ModelessStyle& style = {});
  bool IsCreated() const { return created_; }
  // The window goes away now, before the dialog's children do: a dialog
  // created modeless calls this first in its destructor.
  void DestroyWindow();

  bool IsModalRunning() const { return running_; }
  bool HasEnded() const { return ended_; }
  int Result() const { return result_; }

  // Called by the back end when the modal run begins, on Enter (OnOK), Escape
  // (OnCancel) and the close box (OnClose, which cancels by default).
  // Overrides decide what happens.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnClose() { OnCancel(); }

 private:
  bool created_ = false;
  bool running_ = false;
  bool ended_ = false;
  int result_ = 0;
};

} // namespace ui

#endif
