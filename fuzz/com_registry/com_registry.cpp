// The component registry file in the user's configuration folder: whatever it
// holds, look-ups answer found or not registered, and registering beside its
// lines keeps the file readable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <com/Registry.h>

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/velmora_fuzz_registry_XXXXXX";
  if (!::mkdtemp(tmpl))
    std::abort();
  ::setenv("VELMORA_COM_REGISTRY_DIR", tmpl, 1);
  g_file = com::RegistryFilePath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(g_file.c_str(), "wb")) {
    if (size > 0)
      std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  com::CLSID clsid{};
  if (com::CLSIDFromProgID(L"PLOTRA.PlotraCtrl.1", &clsid) == com::S_OK) {
    std::string library;
    (void)com::LibraryOfClass(clsid, &library);
    com::ClassAttributes attributes;
    (void)com::AttributesOfClass(clsid, &attributes);
  }
  const com::Guid probe = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  (void)com::IsTypeLibRegistered(probe);
  // Writing beside damaged lines, then reading our own record back.
  if (com::RegisterClassObject(probe, L"FUZZ.Probe.1", L"Probe", "/nonexistent/libprobe.so") == com::S_OK) {
    com::CLSID back{};
    if (com::CLSIDFromProgID(L"FUZZ.Probe.1", &back) != com::S_OK)
      __builtin_trap();
    (void)com::UnregisterClassObject(probe);
  }
  return 0;
}
