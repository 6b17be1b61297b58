// Creates the control the way a host does: by its ProgID, from the built
// shared library, through the component layer only.
#include <com/Control.h>
#include <com/PropExchange.h>
#include <com/PropertyPage.h>
#include <com/Registry.h>
#include <plotra/DPlotra.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own temporary registry, so nothing registered by one test, or on the
// machine, can be seen by another. The folder named in the variable is not created here; only its
// parent exists when a test starts.
class RegistryFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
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
  // Creation has to fail first; otherwise the success further down could come from an older
  // registration.
  EXPECT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj),
            com::REGDB_E_CLASSNOTREG);
  ASSERT_EQ(com::RegisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
  EXPECT_TRUE(com::IsTypeLibRegistered(plotra::LIBID_PlotraLib));
  com::CLSID clsid{};
  ASSERT_EQ(com::CLSIDFromProgID(plotra::kPlotraProgId, &clsid), com::S_OK);
  EXPECT_EQ(clsid, plotra::CLSID_Plotra);
  std::string path;
  ASSERT_EQ(com::LibraryOfClass(clsid, &path), com::S_OK);
  // An absolute path keeps the class loadable whatever working directory the host runs in.
  EXPECT_EQ(path[0], '/');
  com::ClassAttributes attributes;
  ASSERT_EQ(com::AttributesOfClass(clsid, &attributes), com::S_OK);
  EXPECT_EQ(attributes.threadingModel, L"Apartment");
  EXPECT_TRUE(attributes.insertable);
  EXPECT_EQ(attributes.miscStatus, 131473u);

  ASSERT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj), com::S_OK);
  // The void pointer may only be cast to the interface that was asked for by id; another type
  // would use the wrong function table.
  auto* ctrl = static_cast<plotra::_DPlotra*>(obj);
  ctrl->put_ChannelCount(2);
  ctrl->put_NumPoints(1);
  // The 1 just put reads back as 2, the smallest count a trace can have.
  EXPECT_EQ(ctrl->get_NumPoints(), 2);
  EXPECT_EQ(ctrl->SetChannelColor(1, plotra::MakeOleColor(128, 0, 255)), 1);
  // The round trip is not exact: red 128 reads back as 127, while 0 and 255 come back unchanged.
  EXPECT_EQ(ctrl->GetChannelColor(1), plotra::MakeOleColor(127, 0, 255));
  // With two channels the valid indices are 0 and 1, so index 2 is refused with 0 where the call
  // above returned 1.
  EXPECT_EQ(ctrl->SetChannelColor(2, 0), 0);
  com::Variant r;
  const com::Variant arg(int32_t{1});
  // The call by dispatch id has to give the same colour as the direct call above.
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
  // Every successful QueryInterface adds a reference; one left over would make the final Release
  // return more than 0 and keep the library in use.
  persist->Release();
  com::IControlWindow* window = nullptr;
  ASSERT_EQ(ctrl->QueryInterface(com::IID_IControlWindow, reinterpret_cast<void**>(&window)), com::S_OK);
  EXPECT_EQ(window->OnCreate(), com::S_OK);
  window->Release();
  void* none = nullptr;
  EXPECT_EQ(ctrl->QueryInterface(plotra::DIID__DPlotraEvents, &none), com::E_NOINTERFACE);

  // The library stays while an object lives.
  void* handle = ::dlopen(PLOTRA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD finds a library only if it is already loaded, so a handle proves that it is. The
  // handle also keeps the code mapped for the calls to canUnload below.
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), com::S_FALSE);
  // Zero shows that all references were given back; the same entry point then changes its answer
  // from S_FALSE to S_OK.
  EXPECT_EQ(ctrl->Release(), 0u);
  EXPECT_EQ(canUnload(), com::S_OK);
  ::dlclose(handle);
  // Comes after dlclose, because the test's own handle would keep the library mapped whatever the
  // component layer lets go.
  com::CoFreeUnusedLibraries();

  ASSERT_EQ(com::UnregisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
  EXPECT_FALSE(com::IsTypeLibRegistered(plotra::LIBID_PlotraLib));
  EXPECT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj),
            com::REGDB_E_CLASSNOTREG);
}

// A host site that records the dialogs the control runs.
class DialogSite : public com::IControlSite {
public:
  void InvalidateControl() override {}
  void ControlModified() override {}
  // Counted so that a test can tell a plain message from a real dialog.
  void ShowModalMessage(const std::wstring&, const std::wstring&) override { ++messages; }
  int32_t RunModalDialog(const com::DialogTemplate& dialog) override {
    // Keeps a copy, so the template can be examined after the control's call has returned.
    dialogs.push_back(dialog);
    // Answers OK at once, so the modal call returns without a user.
    return com::kDialogOk;
  }
  std::vector<com::DialogTemplate> dialogs;
  int messages = 0;
};

// Turns the saved properties into one text, so two states of a control can be compared as strings.
// Any failure gives an empty text, so callers must check for that before comparing: two failures
// would look equal.
std::string PropertiesOf(plotra::_DPlotra* ctrl) {
  com::IPersistPropertyBag* persist = nullptr;
  if (ctrl->QueryInterface(com::IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)) != com::S_OK) return {};
  com::PropertyBag bag;
  persist->Save(bag, false);
  persist->Release();
  std::string text;
  char tmpl[] = "/tmp/plotra_bag_XXXXXX";
  // mkstemp creates the file and opens it; only the unique name is needed, so the descriptor is
  // closed before the bag writes by name.
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) return {};
  ::close(fd);
  if (bag.SaveToFile(tmpl) == com::S_OK) {
    std::ifstream in(tmpl);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  ::unlink(tmpl);
  return text;
}

TEST_F(RegistryFolder, AboutBoxAndPropertyPageThroughTheComponentLayer) {
  ASSERT_EQ(com::RegisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
  // The page is registered beside the control under its page name.
  com::CLSID pageClsid{};
  ASSERT_EQ(com::CLSIDFromProgID(plotra::kPlotraPropPageProgId, &pageClsid), com::S_OK);
  EXPECT_EQ(pageClsid, plotra::CLSID_PlotraPropPage);
  std::ifstream file(com::RegistryFilePath());
  std::ostringstream lines;
  lines << file.rdbuf();
  // The tabs on both sides of the title pin it as a whole field, not as part of a longer one.
  EXPECT_NE(lines.str().find("PLOTRA.PlotraPropPage.1\tPlotra Property Page\t"), std::string::npos) << lines.str();
  EXPECT_NE(lines.str().find("PLOTRA.PlotraCtrl.1\tPlotra Control\t"), std::string::npos);

  void* obj = nullptr;
  ASSERT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraProgId), plotra::IID__DPlotra, &obj), com::S_OK);
  auto* ctrl = static_cast<plotra::_DPlotra*>(obj);

  // The about box, dialog 1, run through the host.
  com::IControlWindow* window = nullptr;
  ASSERT_EQ(ctrl->QueryInterface(com::IID_IControlWindow, reinterpret_cast<void**>(&window)), com::S_OK);
  DialogSite site;
  window->SetSite(&site);
  ASSERT_EQ(ctrl->Invoke(plotra::dispid::AboutBox, com::InvokeKind::Method, nullptr, 0, nullptr), com::S_OK);
  ASSERT_EQ(site.dialogs.size(), 1u);
  EXPECT_EQ(site.messages, 0);
  // Refers into the site's vector, so it is valid only until another dialog is recorded.
  const com::DialogTemplate& about = site.dialogs[0];
  EXPECT_EQ(about.caption, L"About Plotra Control");
  EXPECT_EQ(about.cx, 293);
  EXPECT_EQ(about.cy, 47);
  EXPECT_FALSE(about.child);
  ASSERT_EQ(about.items.size(), 4u);
  EXPECT_EQ(about.items[0].kind, com::DialogItem::Kind::Icon);
  // Four entries per pixel of a square icon: a size of 32 would need 4096.
  EXPECT_EQ(about.items[0].iconPixels.size(), static_cast<size_t>(about.items[0].iconSize * about.items[0].iconSize * 4));
  EXPECT_EQ(about.items[1].text, L"Plotra Control, Version 1.0");
  EXPECT_EQ(about.items[2].text, L"Display control of the velmora oscilloscope");
  const com::DialogItem* ok = about.Find(com::kDialogOk);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->kind, com::DialogItem::Kind::DefPushButton);
  EXPECT_EQ(ok->text, L"OK");
  EXPECT_EQ(ok->x, 254);
  // The site lives on this stack frame, so it is detached while the window interface is still
  // held.
  window->SetSite(nullptr);
  window->Release();

  // The control names its page; the page comes by its ProgID and by that id.
  com::ISpecifyPropertyPages* specify = nullptr;
  ASSERT_EQ(ctrl->QueryInterface(com::IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), com::S_OK);
  std::vector<com::CLSID> pages;
  ASSERT_EQ(specify->GetPages(&pages), com::S_OK);
  specify->Release();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], plotra::CLSID_PlotraPropPage);
  ASSERT_EQ(com::CoCreateInstance(std::wstring(plotra::kPlotraPropPageProgId), com::IID_IPropertyPage, &obj),
            com::S_OK);
  // Saved before obj is overwritten by the next creation; the two calls give two references, each
  // released on its own below.
  auto* byProgId = static_cast<com::IPropertyPage*>(obj);
  ASSERT_EQ(com::CoCreateInstance(pages[0], com::IID_IPropertyPage, &obj), com::S_OK);
  auto* page = static_cast<com::IPropertyPage*>(obj);
  com::PropPageInfo info;
  ASSERT_EQ(page->GetPageInfo(&info), com::S_OK);
  EXPECT_EQ(info.title, L"General");
  EXPECT_EQ(info.cx, 250);
  EXPECT_EQ(info.cy, 62);
  EXPECT_EQ(info.dialog.resourceId, 200);
  EXPECT_TRUE(info.dialog.child);
  EXPECT_TRUE(info.dialog.caption.empty());
  ASSERT_EQ(info.dialog.items.size(), 1u);
  EXPECT_EQ(info.dialog.items[0].text,
            L"TODO: Place controls to manipulate properties of Plotra Control on this dialog.");
  EXPECT_EQ(info.dialog.items[0].x, 7);
  EXPECT_EQ(info.dialog.items[0].y, 25);

  // It edits nothing: applying leaves every property as it was.
  ctrl->put_ChannelCount(3);
  const std::string before = PropertiesOf(ctrl);
  // Without this, two failed reads would pass the comparison after Apply.
  ASSERT_FALSE(before.empty());
  com::IUnknown* objects[] = {ctrl};
  ASSERT_EQ(page->SetObjects(1, objects), com::S_OK);
  EXPECT_EQ(page->IsPageDirty(), com::S_FALSE);
  EXPECT_EQ(page->Apply(), com::S_OK);
  EXPECT_EQ(PropertiesOf(ctrl), before);
  // One object without an array is refused, and the page keeps the control it had, as the count of
  // 1 below shows.
  EXPECT_EQ(page->SetObjects(1, nullptr), com::E_POINTER);

  // The page holds the control until it lets go; then everything can unload.
  EXPECT_EQ(ctrl->Release(), 1u);
  // Zero objects need no array. This drops the last reference to the control, so ctrl must not be
  // used from here on.
  EXPECT_EQ(page->SetObjects(0, nullptr), com::S_OK);
  EXPECT_EQ(page->Release(), 0u);
  EXPECT_EQ(byProgId->Release(), 0u);
  void* handle = ::dlopen(PLOTRA_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  EXPECT_EQ(canUnload(), com::S_OK);
  ::dlclose(handle);
  com::CoFreeUnusedLibraries();

  ASSERT_EQ(com::UnregisterServerLibrary(PLOTRA_LIBRARY_PATH), com::S_OK);
  EXPECT_EQ(com::CLSIDFromProgID(plotra::kPlotraPropPageProgId, &pageClsid), com::REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryFolder, RegistrationFailsWithTheTypeLibraryCodeWhenTheFolderCannotBeWritten) {
  // A plain file stands where a parent folder is needed, so creating the folder fails even for
  // root, which permission bits would not ensure.
  const std::string blocker = dir_ + "/file";
  ASSERT_EQ(std::system(("touch '" + blocker + "'").c_str()), 0);
  ::setenv("VELMORA_COM_REGISTRY_DIR", (blocker + "/Tessarin").c_str(), 1);
  EXPECT_EQ(com::RegisterServerLibrary(PLOTRA_LIBRARY_PATH), com::SELFREG_E_TYPELIB);
  EXPECT_EQ(com::UnregisterServerLibrary(PLOTRA_LIBRARY_PATH), com::SELFREG_E_TYPELIB);
}

// Loads the library directly, so it needs no registry and no fixture.
TEST(PlotraLibrary, ExportsOnlyTheModuleEntryPoints) {
  void* handle = ::dlopen(PLOTRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  for (const char* entry : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
    EXPECT_NE(::dlsym(handle, entry), nullptr) << entry;
  // The mangled name of plotra::PlotraLock(), a C++ function that must stay hidden from hosts.
  EXPECT_EQ(::dlsym(handle, "_ZN6plotra10PlotraLockEv"), nullptr);
  auto getClassObject = reinterpret_cast<com::DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  // Starts as a non-null value, so the null check below proves that the failing call cleared it.
  // The id passed as the class is an interface id, which no class answers to.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(&plotra::IID__DPlotra, &com::IID_IClassFactory, &out), com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  ::dlclose(handle);
}

}  // namespace
