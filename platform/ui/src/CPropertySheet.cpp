/*
 * Runs a group of pages as one modal dialog. DoModal resets the run, activates the start page and
 * hands control to the back end; PressOK or PressCancel then settles the result through End, after
 * which page changes and further presses are refused.
 */
#include "ui/CPropertySheet.h"

#include "ui/UiBackend.h"

namespace ui {

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent) : CWnd(parent, 0) {
  SetWindowText(caption);
}

void CPropertySheet::AddPage(CPropertyPage& page) {
  // The sheet stores a plain pointer, so the page must stay alive while the sheet uses it.
  page.sheet_ = this;
  pages_.push_back(&page);
}

int CPropertySheet::DoModal() {
  UiBackend* b = CurrentBackend();
  // No back end, a run already under way or an empty sheet gives -1, and no page is touched.
  if (!b || running_ || pages_.empty())
    return -1;
  running_ = true;
  ended_ = false;
  result_ = IDCANCEL;
  active_ = -1;
  for (CPropertyPage* p : pages_) {
    p->opened_ = false;
    p->ShowWindow(false);
  }
  const int start = startPage_ >= 0 && startPage_ < PageCount() ? startPage_ : 0;
  SetActivePage(start);
  b->RunPropertySheet(*this);
  // A back end that returns without an answer has been closed: a cancel.
  if (!ended_)
    PressCancel();
  running_ = false;
  active_ = -1;
  return result_;
}

bool CPropertySheet::SetActivePage(int index) {
  if (!running_ || ended_ || index < 0 || index >= PageCount())
    return false;
  if (index == active_)
    return true;
  if (CPropertyPage* old = ActivePage()) {
    // The page being left can veto the change; it then stays visible and active.
    if (!old->OnKillActive())
      return false;
    old->ShowWindow(false);
  }
  active_ = index;
  CPropertyPage& page = Page(index);
  page.ShowWindow(true);
  if (!page.opened_) {
    // Pages are initialised on first activation, once per run, since DoModal clears the flag.
    page.opened_ = true;
    page.OnInitDialog();
  }
  page.OnSetActive();
  NotifyChanged();
  return true;
}

bool CPropertySheet::PressOK() {
  if (!running_ || ended_)
    return false;
  if (CPropertyPage* page = ActivePage())
    if (!page->OnKillActive())
      return false;
  // Pages not opened in this run were not initialised, so they get no OnOK.
  for (CPropertyPage* p : pages_)
    if (p->opened_)
      p->OnOK();
  End(IDOK);
  return true;
}

void CPropertySheet::PressCancel() {
  if (!running_ || ended_)
    return;
  for (CPropertyPage* p : pages_)
    if (p->opened_)
      p->OnCancel();
  End(IDCANCEL);
}

void CPropertySheet::End(int result) {
  ended_ = true;
  result_ = result;
  NotifyChanged();
}

} // namespace ui
