// Creates the control the way a host does: by its ProgID, from the built
// shared library, through the component layer only.
#include <com/Control.h>
#include <com/PropExchange.h>
#include <com/Registry.h>
#include <plotra/DPlotra.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RegistryFolder : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plotra_registry_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("VELMORA_COM_REGISTRY_DIR", (dir_ + "/Tessarin").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELMORA_COM_REGISTRY_DIR");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

TEST_F(RegistryFolder, RegisterCreateCallUnregister) {
  void* obj = nullptr;
  EXPECT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj),
            com::REGDB_E_CLASSNOTREG);
  ASSERT_EQ(com::RegisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
  EXPECT_TRUE(com::IsTypeLibRegistered(plotra::LIBID_PlotraLib));
  com::CLSID clsid{};
  ASSERT_EQ(com::CLSIDFromProgID(plotra::kPlotraProgId, &clsid), com::S_OK);
  EXPECT_EQ(clsid, plotra::CLSID_Plotra);
  std::string path;
  ASSERT_EQ(com::LibraryOfClass(clsid, &path), com::S_OK);
  EXPECT_EQ(path[0], '/');
  com::ClassAttributes attributes;
  ASSERT_EQ(com::AttributesOfClass(clsid, &attributes), com::S_OK);
  EXPECT_EQ(attributes.threadingModel, L"Apartment");
  EXPECT_TRUE(attributes.insertable);
  EXPECT_EQ(attributes.miscStatus, 131473u);

  ASSERT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj), com::S_OK);
  auto* ctrl = static_cast<plotra::_DPlotra*>(obj);
  ctrl->put_ChannelCount(2);
  ctrl->put_NumPoints(1);
  EXPECT_EQ(ctrl->get_NumPoints(), 2);
  EXPECT_EQ(ctrl->SetChannelColor(1, plotra::MakeOleColor(128, 0, 255)), 1);
  EXPECT_EQ(ctrl->GetChannelColor(1), plotra::MakeOleColor(127, 0, 255));
  EXPECT_EQ(ctrl->SetChannelColor(2, 0), 0);
  com::Variant r;
  const com::Variant arg(int32_t{1});
  ASSERT_EQ(ctrl->Invoke(plotra::dispid::GetChannelColor, com::InvokeKind::Method, &arg, 1, &r), com::S_OK);
  EXPECT_EQ(r, com::Variant(plotra::MakeOleColor(127, 0, 255)));

  // The other interfaces of the same object.
  com::IPersistPropertyBag* persist = nullptr;
  ASSERT_EQ(ctrl->QueryInterface(com::IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), com::S_OK);
  com::PropertyBag bag;
  ASSERT_EQ(persist->Save(bag, true), com::S_OK);
  com::Variant saved;
  ASSERT_EQ(bag.Read(L"ChannelCount", &saved), com::S_OK);
  EXPECT_EQ(saved, com::Variant(int16_t{2}));
  persist->Release();
  com::IControlWindow* window = nullptr;
  ASSERT_EQ(ctrl->QueryInterface(com::IID_IControlWindow, reinterpret_cast<void**>(&window)), com::S_OK);
  EXPECT_EQ(window->OnCreate(), com::S_OK);
  window->Release();
  void* none = nullptr;
  EXPECT_EQ(ctrl->QueryInterface(plotra::DIID__DPlotraEvents, &none), com::E_NOINTERFACE);

  // The library stays while an object lives.
  void* handle = ::dlopen(PLOTRA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), com::S_FALSE);
  EXPECT_EQ(ctrl->Release(), 0u);
  EXPECT_EQ(canUnload(), com::S_OK);
  ::dlclose(handle);
  com::CoFreeUnusedLibraries();

  ASSERT_EQ(com::UnregisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
  EXPECT_FALSE(com::IsTypeLibRegistered(plotra::LIBID_PlotraLib));
  EXPECT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj),
            com::REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryFolder, RegistrationFailsWithTheTypeLibraryCodeWhenTheFolderCannotBeWritten) {
  const std::string blocker = dir_ + "/file";
  ASSERT_EQ(std::system(("touch '" + blocker + "'").c_str()), 0);
  ::setenv("VELMORA_COM_REGISTRY_DIR", (blocker + "/Tessarin").c_str(), 1);
  EXPECT_EQ(com::RegisterServerLibrary(PLOTRA_LIBRARY_PATH), com::SELFREG_E_TYPELIB);
  EXPECT_EQ(com::UnregisterServerLibrary(PLOTRA_LIBRARY_PATH), com::SELFREG_E_TYPELIB);
}

TEST(PlotraLibrary, ExportsOnlyTheModuleEntryPoints) {
  void* handle = ::dlopen(PLOTRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  for (const char* entry : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
    EXPECT_NE(::dlsym(handle, entry), nullptr) << entry;
  EXPECT_EQ(::dlsym(handle, "_ZN6plotra10PlotraLockEv"), nullptr);
  auto getClassObject = reinterpret_cast<com::DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(&plotra::IID__DPlotra, &com::IID_IClassFactory, &out), com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  ::dlclose(handle);
}

}  // namespace
