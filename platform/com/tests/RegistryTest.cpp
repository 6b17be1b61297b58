/*
 * Exercises the registry file and object creation against a temporary folder that the fixture sets
 * up through the environment and removes again. The tests follow a record from registration
 * through lookup to removal, then try damaged lines, an unusable file, missing libraries and a
 * real component loaded from its shared library.
 */
#include <com/Dispatch.h>
#include <com/Registry.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr com::CLSID kCounter = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// Points the registry at a fresh folder for the test.
class RegistryFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so the template must be a writable array.
    char tmpl[] = "/tmp/com_registry_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // The registry is pointed at a subfolder that doesn't exist yet, so the first registration
    // also has to create it.
    dir_ = tmpl;
    ::setenv("VELMORA_COM_REGISTRY_DIR", (dir_ + "/Tessarin").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELMORA_COM_REGISTRY_DIR");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

TEST_F(RegistryFolder, FolderFollowsTheEnvironment) {
  // HOME and XDG_CONFIG_HOME are the process's own: put them back afterwards.
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Copies, because the setenv and unsetenv calls below may invalidate what getenv returned; after
  // them the pointers only tell set from unset.
  const std::string savedHome = home ? home : "", savedXdg = xdg ? xdg : "";
  EXPECT_EQ(com::RegistryFilePath(), dir_ + "/Tessarin/com-registry");
  ::unsetenv("VELMORA_COM_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(com::RegistryDirectory(), "/x/cfg/Tessarin");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(com::RegistryDirectory(), "/home/u/.config/Tessarin");
  home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
  xdg ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryFolder, SaysWhyTheFileCannotBeUsed) {
  const std::string path = com::RegistryFilePath();
  EXPECT_EQ(com::RegistryFileProblem(), "");  // absent: nothing registered yet, not a fault
  ASSERT_EQ(com::RegisterClassObject(kCounter, L"A.B.1", L"A thing", "/lib/a.so"), com::S_OK);
  EXPECT_EQ(com::RegistryFileProblem(), "");
  ASSERT_EQ(std::remove(path.c_str()), 0);
  // stat succeeds on a directory in the file's place, so it takes the type check to find it.
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  EXPECT_EQ(com::RegistryFileProblem(), path + ": Is a directory");
  // Registration cannot replace a directory, and says so.
  EXPECT_EQ(com::RegisterClassObject(kCounter, L"A.B.1", L"A thing", "/lib/a.so"), com::STG_E_WRITEFAULT);
  ASSERT_EQ(::rmdir(path.c_str()), 0);
  if (::geteuid() != 0) {  // root reads any file
    std::ofstream(path) << "\n";
    // stat still succeeds without read permission on the file; it is the open in
    // RegistryFileProblem that fails.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(com::RegistryFileProblem(), path + ": Permission denied");
  }
}

TEST_F(RegistryFolder, RegisterLookupUnregister) {
  const com::CLSID a = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const com::CLSID b = {9, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  com::CLSID found{};
  EXPECT_EQ(com::CLSIDFromProgID(L"A.B.1", &found), com::REGDB_E_CLASSNOTREG);
  ASSERT_EQ(com::RegisterClassObject(a, L"A.B.1", L"A thing", "/lib/a.so"), com::S_OK);
  // The type library has the id that later serves as a class id: records are matched by kind and
  // id together, so the two don't clash.
  ASSERT_EQ(com::RegisterTypeLib(b, 1, 0, "/lib/a.so"), com::S_OK);
  ASSERT_EQ(com::CLSIDFromProgID(L"A.B.1", &found), com::S_OK);
  EXPECT_EQ(found, a);
  std::string path;
  ASSERT_EQ(com::LibraryOfClass(a, &path), com::S_OK);
  EXPECT_EQ(path, "/lib/a.so");
  EXPECT_TRUE(com::IsTypeLibRegistered(b));
  com::ClassAttributes attributes;
  ASSERT_EQ(com::AttributesOfClass(a, &attributes), com::S_OK);
  EXPECT_EQ(attributes.threadingModel, L"Apartment");
  EXPECT_FALSE(attributes.insertable);
  com::ClassAttributes control;
  control.insertable = true;
  control.miscStatus = 0x20191;
  ASSERT_EQ(com::RegisterClassObject(a, L"A.B.1", L"A thing", "/lib/a.so", control), com::S_OK);
  ASSERT_EQ(com::AttributesOfClass(a, &attributes), com::S_OK);
  EXPECT_TRUE(attributes.insertable);
  // 0x20191 is 131072 + 401 = 131473; the file stores it in decimal.
  EXPECT_EQ(attributes.miscStatus, 131473u);
  // Re-registering the ProgID under another class replaces the old entry.
  ASSERT_EQ(com::RegisterClassObject(b, L"A.B.1", L"A thing", "/lib/b.so"), com::S_OK);
  ASSERT_EQ(com::CLSIDFromProgID(L"A.B.1", &found), com::S_OK);
  EXPECT_EQ(found, b);
  EXPECT_EQ(com::LibraryOfClass(a, &path), com::REGDB_E_CLASSNOTREG);
  // This leaves the type library record of the same id in place, so that one needs its own call.
  ASSERT_EQ(com::UnregisterClassObject(b), com::S_OK);
  ASSERT_EQ(com::UnregisterTypeLib(b), com::S_OK);
  EXPECT_EQ(com::CLSIDFromProgID(L"A.B.1", &found), com::REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(com::IsTypeLibRegistered(b));
  // Relative library paths and control characters are refused.
  EXPECT_EQ(com::RegisterClassObject(a, L"A.B.1", L"x", "a.so"), com::E_INVALIDARG);
  EXPECT_EQ(com::RegisterClassObject(a, L"A\tB", L"x", "/a.so"), com::E_INVALIDARG);
}

TEST_F(RegistryFolder, DamagedLinesAreSkipped) {
  ASSERT_EQ(com::RegisterClassObject(kCounter, L"C.1", L"", "/lib/c.so"), com::S_OK);
  {
    std::ofstream out(com::RegistryFilePath(), std::ios::app);
    // The first line has a single column and is dropped while reading. The second reads as a CLSID
    // record, but its id isn't a GUID, so the ProgID search passes over it.
    out << "garbage line\nCLSID\tnot-a-guid\tD.1\t\t/lib/d.so\n";
  }
  com::CLSID found{};
  EXPECT_EQ(com::CLSIDFromProgID(L"C.1", &found), com::S_OK);
  EXPECT_EQ(com::CLSIDFromProgID(L"D.1", &found), com::REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryFolder, CreatesObjectFromSelfRegisteredLibrary) {
  void* obj = nullptr;
  EXPECT_EQ(com::CoCreateInstance(std::wstring(L"COMTEST.Counter.1"), com::IID_IDispatch, &obj),
            com::REGDB_E_CLASSNOTREG);
  // RunEntry takes absolute paths only, so the macro must hold one. The library's own
  // DllRegisterServer makes the class known.
  ASSERT_EQ(com::RegisterServerLibrary(COM_TEST_COMPONENT_PATH), com::S_OK);
  ASSERT_EQ(com::CoCreateInstance(std::wstring(L"COMTEST.Counter.1"), com::IID_IDispatch, &obj), com::S_OK);
  auto* counter = static_cast<com::IDispatch*>(obj);
  com::Variant arg(int32_t{5}), result;
  ASSERT_EQ(counter->Invoke(2, com::InvokeKind::Method, &arg, 1, nullptr), com::S_OK);
  ASSERT_EQ(counter->Invoke(1, com::InvokeKind::PropertyGet, nullptr, 0, &result), com::S_OK);
  EXPECT_EQ(result.I32(), 5);
  // The object goes before the libraries are freed, as its code lives in one of them.
  counter->Release();
  com::CoFreeUnusedLibraries();
  // The library is opened anew for this call, so it works whether or not it was unloaded above.
  ASSERT_EQ(com::UnregisterServerLibrary(COM_TEST_COMPONENT_PATH), com::S_OK);
  EXPECT_EQ(com::CoCreateInstance(std::wstring(L"COMTEST.Counter.1"), com::IID_IDispatch, &obj),
            com::REGDB_E_CLASSNOTREG);
}

TEST_F(RegistryFolder, MissingLibraryAndEntryPointAreReported) {
  // Registration checks the form of the path, not whether the file exists, so the error shows only
  // on loading.
  ASSERT_EQ(com::RegisterClassObject(kCounter, L"C.1", L"", dir_ + "/none.so"), com::S_OK);
  void* obj = nullptr;
  EXPECT_EQ(com::CoCreateInstance(std::wstring(L"C.1"), com::IID_IDispatch, &obj), com::CO_E_DLLNOTFOUND);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(com::RegisterServerLibrary("relative.so"), com::E_INVALIDARG);
  EXPECT_EQ(com::RegisterServerLibrary(dir_ + "/none.so"), com::CO_E_DLLNOTFOUND);
}

}  // namespace
