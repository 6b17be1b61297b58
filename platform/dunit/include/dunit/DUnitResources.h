// Raw-data resources a unit program carries for its server, kept in a named
// ELF section so a host reads them from the program file without running it.
// The section holds fixed 32-byte records: a name of up to 23 bytes padded with
// zeros to 24, a little-endian u32 data size (4) and the u32 value.
#ifndef DUNIT_DUNITRESOURCES_H
#define DUNIT_DUNITRESOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dunit {

constexpr const char* kResourceSection = ".dunit_resources";
constexpr size_t kResourceNameBytes = 24;

struct DUnitResourceRecord {
  char name[kResourceNameBytes];
  uint32_t size;
  uint32_t value;
};
static_assert(sizeof(DUnitResourceRecord) == 32, "one record is 32 bytes");

struct DUnitResource {
  std::string name;
  uint32_t value = 0;
};

// The records of the resource section in the bytes of an ELF file (32 or 64
// bit, little-endian). False with the reason when the file is no such ELF
// file, has no such section, or the section is damaged.
bool ReadDUnitResources(const uint8_t* file, size_t size, std::vector<DUnitResource>* out,
                        std::string* error);

}  // namespace dunit

#endif
