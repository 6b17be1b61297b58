/*
 * Finds the resource section in an ELF image held in memory and turns its fixed-size records into
 * name and value pairs. The path runs from the file header to the section header table, then by
 * section name to the records. Each step checks its offsets and sizes against the buffer before
 * following them.
 */
#include "dunit/DUnitResources.h"

#include <cstring>

namespace dunit {

namespace {

// Builds a little-endian number from its highest byte down: bytes 34 12 give 0x12, then 0x1234.
uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Whether [offset, offset + length) lies inside a buffer of size bytes.
bool Inside(uint64_t offset, uint64_t length, size_t size) {
  // Subtracting avoids a wrap in offset + length: for offset 90, length 20 and size 100, 20
  // exceeds the remaining 10, so the answer is false.
  return offset <= size && length <= size - offset;
}

}  // namespace

bool ReadDUnitResources(const uint8_t* file, size_t size, std::vector<DUnitResource>* out,
                        std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  out->clear();
  if (size < 52 || std::memcmp(file, "\x7f" "ELF", 4) != 0) return fail("not an ELF file");
  const bool wide = file[4] == 2;
  if ((file[4] != 1 && !wide) || file[5] != 1) return fail("not a little-endian 32- or 64-bit ELF file");
  if (wide && size < 64) return fail("ELF header cut short");
  const int w = wide ? 8 : 4;
  const uint64_t shoff = Get(file + (wide ? 0x28 : 0x20), w);
  const uint64_t shentsize = Get(file + (wide ? 0x3A : 0x2E), 2);
  const uint64_t shnum = Get(file + (wide ? 0x3C : 0x30), 2);
  const uint64_t shstrndx = Get(file + (wide ? 0x3E : 0x32), 2);
  const uint64_t minEntry = wide ? 64 : 40;
  if (shnum == 0) return fail("no section headers");
  // Entries larger than the minimum are accepted, as section() steps by shentsize. Both factors
  // come from 16-bit fields, so the product cannot wrap.
  if (shentsize < minEntry || shstrndx >= shnum || !Inside(shoff, shnum * shentsize, size))
    return fail("section headers damaged");

  struct Section {
    uint64_t name, offset, size;
    uint32_t type;
  };
  auto section = [&](uint64_t i) {
    const uint8_t* h = file + shoff + i * shentsize;
    Section s;
    s.name = Get(h, 4);
    s.type = static_cast<uint32_t>(Get(h + 4, 4));
    s.offset = Get(h + (wide ? 0x18 : 0x10), w);
    s.size = Get(h + (wide ? 0x20 : 0x14), w);
    return s;
  };
  const Section names = section(shstrndx);
  if (!Inside(names.offset, names.size, size)) return fail("section names damaged");
  const size_t wanted = std::strlen(kResourceSection);
  for (uint64_t i = 0; i < shnum; ++i) {
    const Section s = section(i);
    // The name and its closing zero must fit in the table; comparing that zero too rejects longer
    // names with the same start.
    if (s.name >= names.size || names.size - s.name < wanted + 1) continue;
    const char* name = reinterpret_cast<const char*>(file + names.offset + s.name);
    if (std::memcmp(name, kResourceSection, wanted + 1) != 0) continue;
    // A NOBITS section occupies no bytes in the file, so there would be no records to read.
    if (s.type == 8 /* SHT_NOBITS */ || !Inside(s.offset, s.size, size) || s.size % sizeof(DUnitResourceRecord) != 0)
      return fail("resource section damaged");
    for (uint64_t at = 0; at < s.size; at += sizeof(DUnitResourceRecord)) {
      const uint8_t* r = file + s.offset + at;
      const void* end = std::memchr(r, 0, kResourceNameBytes);
      if (!end || Get(r + kResourceNameBytes, 4) != 4) return fail("resource record damaged");
      DUnitResource res;
      res.name.assign(reinterpret_cast<const char*>(r), static_cast<const uint8_t*>(end) - r);
      res.value = static_cast<uint32_t>(Get(r + kResourceNameBytes + 4, 4));
      out->push_back(std::move(res));
    }
    return true;
  }
  return fail("no resource section");
}

}  // namespace dunit
