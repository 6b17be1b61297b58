#pragma once
// The control's property page: dialog 200 under the caption "General". It
// edits nothing; its data exchange is only the base class's post-processing,
// so Apply writes nothing to the objects.
#include <com/PropertyPage.h>

#include <atomic>
#include <vector>

namespace plotra {

class CPlotraPropPage final : public com::IPropertyPage {
public:
  CPlotraPropPage();
  CPlotraPropPage(const CPlotraPropPage&) = delete;
  CPlotraPropPage& operator=(const CPlotraPropPage&) = delete;

  com::HRESULT QueryInterface(const com::IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  com::HRESULT GetPageInfo(com::PropPageInfo* info) override;
  com::HRESULT SetObjects(size_t count, com::IUnknown* const* objects) override;
  com::HRESULT IsPageDirty() override;
  com::HRESULT Apply() override;

private:
  ~CPlotraPropPage();
  void ReleaseObjects();

  std::atomic<uint32_t> refs_{1};
  std::vector<com::IUnknown*> objects_;
};

}  // namespace plotra
