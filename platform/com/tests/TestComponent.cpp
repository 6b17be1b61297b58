// A counter object served by a component library: one dispatch property
// "Value" (id 1) and one method "Add" (id 2), for the registry tests.
#include <com/DispatchObject.h>
#include <com/ClassFactory.h>
#include <com/Dispatch.h>
#include <com/Registry.h>

#include <atomic>
#include <dlfcn.h>
#include <string>

namespace {

constexpr com::CLSID kClsid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
// Raised by the Counter constructor and lowered by its destructor. DllCanUnloadNow reads it
// together with g_locks.
std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

class Counter final : public com::DispatchObject {
public:
  Counter() { ++g_objects; }
  ~Counter() override { --g_objects; }
  com::HRESULT Invoke(com::DISPID id, com::InvokeKind kind, const com::Variant* args, size_t n,
                      com::Variant* result) override {
    // A get that carries arguments does not match here and ends as DISP_E_MEMBERNOTFOUND, not as a
    // bad parameter count.
    if (id == 1 && kind == com::InvokeKind::PropertyGet && n == 0) {
      if (result) *result = com::Variant(value_);
      return com::S_OK;
    }
    if (id == 2 && kind == com::InvokeKind::Method) {
      if (n != 1) return com::DISP_E_BADPARAMCOUNT;
      // The type must match exactly: an I16 argument is refused and value_ stays as it was.
      if (args[0].Type() != com::VarType::I32) return com::DISP_E_TYPEMISMATCH;
      value_ += args[0].I32();
      return com::S_OK;
    }
    return com::DISP_E_MEMBERNOTFOUND;
  }
  com::HRESULT GetIDOfName(const std::wstring& name, com::DISPID* id) override {
    if (name == L"Value") { *id = 1; return com::S_OK; }
    if (name == L"Add") { *id = 2; return com::S_OK; }
    return com::DISP_E_UNKNOWNNAME;
  }

private:
  int32_t value_ = 0;
};

class Factory final : public com::IClassFactory {
public:
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override {
    if (iid == com::IID_IUnknown || iid == com::IID_IClassFactory) {
      *out = static_cast<com::IClassFactory*>(this);
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  // The one factory is a static object, so the counts are fixed numbers and Release never deletes
  // it. Holding the factory therefore does not keep the library loaded; LockServer does.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override {
    if (outer) return com::CLASS_E_NOAGGREGATION;
    auto* c = new Counter;
    com::HRESULT hr = c->QueryInterface(iid, out);
    // Gives back the creator's own reference. After a successful query the caller's reference
    // keeps the object alive; after a failed one nothing does.
    c->Release();
    return hr;
  }
  com::HRESULT LockServer(bool lock) override {
    g_locks += lock ? 1 : -1;
    return com::S_OK;
  }
};

Factory g_factory;

std::string SelfPath() {
  Dl_info info{};
  // Looks up an address inside this library, so the name found is the library's file and not that
  // of the program that loaded it. A failed lookup gives an empty path.
  if (::dladdr(reinterpret_cast<void*>(&g_factory), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace

COM_EXPORT com::HRESULT DllGetClassObject(const com::CLSID* clsid, const com::IID* iid, void** out) {
  if (!clsid || !iid || !out) return com::E_POINTER;
  *out = nullptr;
  // For an unknown class the caller's pointer has already been set to null.
  if (*clsid != kClsid) return com::CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(*iid, out);
}
// Both counts must be zero: one live Counter with no locks still gives S_FALSE.
COM_EXPORT com::HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? com::S_OK : com::S_FALSE; }
COM_EXPORT com::HRESULT DllRegisterServer() {
  return com::RegisterClassObject(kClsid, L"COMTEST.Counter.1", L"Counter", SelfPath()) == com::S_OK
             ? com::S_OK
             : com::SELFREG_E_CLASS;
}
COM_EXPORT com::HRESULT DllUnregisterServer() {
  return com::UnregisterClassObject(kClsid) == com::S_OK ? com::S_OK : com::SELFREG_E_CLASS;
}
