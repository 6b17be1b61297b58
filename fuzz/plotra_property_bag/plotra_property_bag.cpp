// A property bag text loaded into the display control (a host's saved
// properties, or a damaged file), then a frame and a paint off screen: the
// control clamps what it loads, so the paint must not crash or read out of
// bounds whatever the text held.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <com/ClassFactory.h>
#include <com/PropExchange.h>
#include <com/PropertyBag.h>
#include <plotra/DPlotra.h>
#include <plotra/OffscreenHost.h>

namespace {

std::unique_ptr<plotra::OffscreenHost> g_host;
com::IClassFactory* g_factory = nullptr;

template <class T>
T* Query(com::IUnknown* object, const com::IID& iid) {
  void* p = nullptr;
  return object->QueryInterface(iid, &p) == com::S_OK ? static_cast<T*>(p) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  void* handle = ::dlopen(PLOTRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  auto get = handle ? reinterpret_cast<com::DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"))
                    : nullptr;
  void* p = nullptr;
  if (!get || get(&plotra::CLSID_Plotra, &com::IID_IClassFactory, &p) != com::S_OK ||
      plotra::OffscreenHost::Create(160, 120, &g_host) != wgl::ContextStatus::Ok)
    std::abort();
  g_factory = static_cast<com::IClassFactory*>(p);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  com::PropertyBag bag;
  if (!bag.FromText(std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  // A new control for every bag: loaded properties take effect when its
  // window is created, as in a host that restores a saved form.
  void* p = nullptr;
  if (g_factory->CreateInstance(nullptr, com::IID_IUnknown, &p) != com::S_OK)
    std::abort();
  auto* object = static_cast<com::IUnknown*>(p);
  auto* persist = Query<com::IPersistPropertyBag>(object, com::IID_IPersistPropertyBag);
  auto* control = Query<plotra::_DPlotra>(object, plotra::IID__DPlotra);
  if (!persist || !control)
    std::abort();
  if (persist->Load(bag) == com::S_OK && g_host->Attach(object)) {
    const int32_t points = control->get_NumPoints();
    if (points > 0 && points <= 100000) {
      std::vector<double> samples(static_cast<size_t>(points));
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<double>(i % 7) * 0.1 - 0.3;
      for (int32_t ch = 0; ch < control->get_ChannelCount() && ch < 8; ++ch)
        control->PutPointsChannel(ch, samples.data());
    }
    g_host->Paint(false);
    g_host->Detach();
  }
  persist->Release();
  control->Release();
  object->Release();
  return 0;
}
