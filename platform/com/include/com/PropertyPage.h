#pragma once
// Property pages: a control names the pages that edit it
// (ISpecifyPropertyPages); a design tool creates each page by its class id,
// hands it the objects and shows its dialog in a sheet (IPropertyPage).
#include <com/DialogTemplate.h>
#include <com/Unknown.h>

#include <string>
#include <vector>

namespace com {

struct PropPageInfo {
  std::wstring title;           // the tab caption
  int32_t cx = 0, cy = 0;       // dialog units
  DialogTemplate dialog;        // what the sheet shows on the tab
};

// {b196b28b-bab4-101a-b69c-00aa00341d07}
constexpr IID IID_ISpecifyPropertyPages = {0xb196b28b, 0xbab4, 0x101a, {0xb6, 0x9c, 0x00, 0xaa, 0x00, 0x34, 0x1d, 0x07}};

class ISpecifyPropertyPages : public IUnknown {
public:
  virtual HRESULT GetPages(std::vector<CLSID>* pages) = 0;

protected:
  ~ISpecifyPropertyPages() = default;
};

// {b196b28d-bab4-101a-b69c-00aa00341d07}
constexpr IID IID_IPropertyPage = {0xb196b28d, 0xbab4, 0x101a, {0xb6, 0x9c, 0x00, 0xaa, 0x00, 0x34, 0x1d, 0x07}};

class IPropertyPage : public IUnknown {
public:
  virtual HRESULT GetPageInfo(PropPageInfo* info) = 0;
  // The objects the page edits (held until the next call; count 0 frees them).
  virtual HRESULT SetObjects(size_t count, IUnknown* const* objects) = 0;
  // S_OK when the page holds changes not yet applied, S_FALSE otherwise.
  virtual HRESULT IsPageDirty() = 0;
  // Writes the page's values to the objects.
  virtual HRESULT Apply() = 0;

protected:
  ~IPropertyPage() = default;
};

}  // namespace com
