/*
 * Implements a reference-counted property page that describes its dialog and holds references to
 * the objects it is given. SetObjects replaces the held set, and the destructor releases what is
 * left.
 */
#include "CPlotraPropPage.h"

#include "PlotraModule.h"
#include "PlotraResources.h"

#include <new>
#include <vector>

namespace plotra {

CPlotraPropPage::CPlotraPropPage() { ModuleObjectCreated(); }

CPlotraPropPage::~CPlotraPropPage() {
  ReleaseObjects();
  ModuleObjectDestroyed();
}

com::HRESULT CPlotraPropPage::QueryInterface(const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  if (iid == com::IID_IUnknown || iid == com::IID_IPropertyPage) {
    *out = static_cast<com::IPropertyPage*>(this);
    AddRef();
    return com::S_OK;
  }
  *out = nullptr;
  return com::E_NOINTERFACE;
}

uint32_t CPlotraPropPage::AddRef() { return ++refs_; }

uint32_t CPlotraPropPage::Release() {
  // Kept in a local because refs_ is gone after the delete.
  const uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

com::HRESULT CPlotraPropPage::GetPageInfo(com::PropPageInfo* info) {
  if (!info) return com::E_POINTER;
  info->dialog = PropPageDialog();
  info->title = LoadResourceString(kIdsPlotraPpgCaption);
  info->cx = info->dialog.cx;
  info->cy = info->dialog.cy;
  return com::S_OK;
}

void CPlotraPropPage::ReleaseObjects() {
  for (com::IUnknown* o : objects_) o->Release();
  objects_.clear();
}

com::HRESULT CPlotraPropPage::SetObjects(size_t count, com::IUnknown* const* objects) {
  if (count > 0 && !objects) return com::E_POINTER;
  for (size_t i = 0; i < count; ++i)
    if (!objects[i]) return com::E_POINTER;
  std::vector<com::IUnknown*> fresh;
  // The copy is made before any count changes, so running out of memory leaves the old set in
  // place.
  try {
    fresh.assign(objects, objects + count);
  } catch (const std::bad_alloc&) {
    return com::E_OUTOFMEMORY;
  }
  // New references come before the old ones go: an object in both sets, held only here, counts 1,
  // 2, 1 instead of reaching 0 and being destroyed.
  for (com::IUnknown* o : fresh) o->AddRef();
  ReleaseObjects();
  objects_.swap(fresh);
  return com::S_OK;
}

com::HRESULT CPlotraPropPage::IsPageDirty() { return com::S_FALSE; }

com::HRESULT CPlotraPropPage::Apply() { return com::S_OK; }

}  // namespace plotra
