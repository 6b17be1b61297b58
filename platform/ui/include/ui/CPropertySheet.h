// A modal window of tabbed pages with OK and Cancel (no Apply, no Help).
//
// The sheet holds the rules of a run: which page is active, when a page hears
// that it opens, becomes active or is left, and what OK and Cancel tell the
// pages. A back end only shows it and forwards the user's tab changes and
// buttons through SetActivePage, PressOK and PressCancel, as a test does.
#ifndef UI_CPROPERTYSHEET_H
#define UI_CPROPERTYSHEET_H

#include <string>
#include <vector>

#include "ui/CPropertyPage.h"

namespace ui {

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(const std::string& caption, CWnd* parent = nullptr);

  // Pages in tab order; they must outlive the sheet's runs.
  void AddPage(CPropertyPage& page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage& Page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
  // The page a run starts on (the first by default).
  void SetStartPage(int index) { startPage_ = index; }
  // -1 outside a run.
  int ActiveIndex() const { return active_; }
  CPropertyPage* ActivePage() const { return active_ < 0 ? nullptr : pages_[static_cast<size_t>(active_)]; }

  // Runs the sheet modally through the current back end: IDOK or IDCANCEL, or
  // -1 when it cannot run (no back end, no page, or already running).
  int DoModal();
  bool IsRunning() const { return running_; }
  bool HasEnded() const { return ended_; }
  int Result() const { return result_; }

  // The user's actions while the sheet runs. SetActivePage fails for a bad
  // index or when the active page refuses to be left; PressOK fails, and the
  // sheet stays open, when the active page refuses.
  bool SetActivePage(int index);
  bool PressOK();
  void PressCancel();

 private:
  void End(int result);

  std::vector<CPropertyPage*> pages_;
  int startPage_ = 0;
  int active_ = -1;
  bool running_ = false;
  bool ended_ = false;
  int result_ = 0;
};

} // namespace ui

#endif
