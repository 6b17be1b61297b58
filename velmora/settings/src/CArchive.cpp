/*
 * Moves numbers, raw bytes and strings between memory and a byte sink or source, with the same
 * calls serving both directions. Fields go through Put or Get, which share one fixed buffer and a
 * byte position used in error messages. The first failure sticks: later writes are dropped and
 * later reads give zeros, so a caller can run a whole sequence and test the result once. When
 * storing, Flush has to be called at the end, since the destructor does not send the last partly
 * filled buffer.
 */
#include "settings/CArchive.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "acquisition/OleText.h"

namespace velmora {

namespace {

// The code point at text[i] and its length in bytes; 0 length when the bytes
// there are no UTF-8.
uint32_t DecodeUtf8(const std::string& text, size_t i, size_t& length) {
  // The cast avoids sign extension where char is signed, which would spoil the mask tests below.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b = byte(i);
  length = 0;
  if (b < 0x80) {
    length = 1;
    return b;
  }
  size_t n;
  uint32_t c, min;
  // The lead byte gives the length and the first bits; min is the smallest code point that needs
  // that length. For E2 82 AC, n is 3 and c grows from 0x02 to 0x82 to 0x20AC.
  if ((b & 0xE0) == 0xC0) {
    n = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size())
    return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (C0 80 gives 0, below 0x80), values past the Unicode range and encoded
  // surrogates.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  length = n;
  return c;
}

// Bytes of the system code page: UTF-8 where they are, else one character a byte.
std::string CodePageToUtf8(const std::string& bytes) {
  plotra::OleString chars;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 0;
    const uint32_t c = DecodeUtf8(bytes, i, n);
    // Tests n rather than c, because a zero byte decodes validly to 0 with length 1. An
    // undecodable byte such as a lone E9 becomes U+00E9, and the scan moves on by one.
    chars += static_cast<wchar_t>(n == 0 ? static_cast<uint8_t>(bytes[i]) : c);
    i += n == 0 ? 1 : n;
  }
  return FromOleString(chars);
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (wchar_t w : ToOleString(text)) {
    const uint32_t c = static_cast<uint32_t>(w);
    // Code points above the 16-bit range become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // giving D83D and DE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  // Pairs joined; a lone half stays a surrogate, which the encoder replaces.
  plotra::OleString chars;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    chars += static_cast<wchar_t>(c);
  }
  return FromOleString(chars);
}

CArchive::CArchive(bool storing, Sink sink, Source source)
    : storing_(storing), sink_(std::move(sink)), source_(std::move(source)), buffer_(kBufferSize) {}

CArchive::CArchive(CArchive&&) noexcept = default;
CArchive::~CArchive() = default;

CArchive CArchive::Storing(Sink sink) {
  return CArchive(true, std::move(sink), nullptr);
}

CArchive CArchive::Loading(Source source) {
  return CArchive(false, nullptr, std::move(source));
}

CArchive CArchive::LoadingFrom(const std::string& bytes) {
  // The offset and the copied bytes are held by shared pointers, so copies of the source function
  // continue from one position and the caller's string may go away.
  auto offset = std::make_shared<size_t>(0);
  auto data = std::make_shared<std::string>(bytes);
  return Loading([data, offset](uint8_t* out, size_t size) -> long long {
    const size_t n = std::min(size, data->size() - *offset);
    std::memcpy(out, data->data() + *offset, n);
    *offset += n;
    return static_cast<long long>(n);
  });
}

// Keeps the first reason only; position_ counts bytes handed over by or to the caller, not those
// moved in bulk through the buffer.
void CArchive::Fail(const std::string& why) {
  if (error_.empty())
    error_ = why + " at byte " + std::to_string(position_) + (place_.empty() ? "" : " (" + place_ + ")");
}

bool CArchive::Flush() {
  if (storing_ && Ok() && end_ > 0) {
    if (!sink_ || !sink_(buffer_.data(), end_))
      Fail("the bytes could not be written");
    // Emptied after a failed write too, so those bytes are not offered to the sink again.
    end_ = 0;
  }
  return Ok();
}

void CArchive::Put(const uint8_t* data, size_t size) {
  while (size > 0 && Ok()) {
    const size_t n = std::min(size, kBufferSize - end_);
    std::memcpy(buffer_.data() + end_, data, n);
    end_ += n;
    data += n;
    size -= n;
    position_ += n;
    if (end_ == kBufferSize)
      Flush();
  }
}

// Fills data completely or returns false with the unread remainder set to zero. Bytes copied
// before the failure stay, so a number cut off at the end can be partly real.
bool CArchive::Get(uint8_t* data, size_t size) {
  while (size > 0) {
    if (!Ok()) {
      std::memset(data, 0, size);
      return false;
    }
    if (begin_ == end_) {
      // A negative count is a read error and zero is the end of the data. Both record the failure
      // and loop back to the Ok() test, which zeroes the rest.
      const long long n = source_ ? source_(buffer_.data(), kBufferSize) : -1;
      if (n < 0) {
        Fail("the file could not be read");
        continue;
      }
      if (n == 0) {
        Fail("the file ends early");
        continue;
      }
      begin_ = 0;
      end_ = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(data, buffer_.data() + begin_, n);
    begin_ += n;
    data += n;
    size -= n;
    position_ += n;
  }
  return true;
}

uint32_t CArchive::Get16() {
  uint8_t b[2];
  Get(b, 2);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8);
}

uint32_t CArchive::Get32() {
  uint8_t b[4];
  Get(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void CArchive::UInt32(uint32_t& v) {
  if (storing_) {
    // Shifts fix the order as least significant byte first, whatever the host's byte order.
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Put(b, 4);
  } else {
    v = Get32();
  }
}

void CArchive::Int32(int32_t& v) {
  uint32_t u = static_cast<uint32_t>(v);
  UInt32(u);
  v = static_cast<int32_t>(u);
}

void CArchive::Int16(int16_t& v) {
  if (storing_) {
    const uint16_t u = static_cast<uint16_t>(v);
    const uint8_t b[2] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
    Put(b, 2);
  } else {
    v = static_cast<int16_t>(static_cast<uint16_t>(Get16()));
  }
}

void CArchive::Float(float& v) {
  uint32_t u;
  // The bit pattern travels as an integer, so the value comes back without rounding.
  std::memcpy(&u, &v, 4);
  UInt32(u);
  std::memcpy(&v, &u, 4);
}

void CArchive::Double(double& v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // The low half goes first, which makes the eight bytes little-endian as a whole.
  uint32_t lo = static_cast<uint32_t>(u), hi = static_cast<uint32_t>(u >> 32);
  UInt32(lo);
  UInt32(hi);
  u = (static_cast<uint64_t>(hi) << 32) | lo;
  std::memcpy(&v, &u, 8);
}

void CArchive::Bytes(uint8_t* data, size_t size) {
  if (storing_)
    Put(data, size);
  else
    Get(data, size);
}

void CArchive::String(std::string& text) {
  if (storing_) {
    const std::u16string wide = Utf8ToUtf16(text);
    // The length counts UTF-16 units, not bytes or characters; a surrogate pair counts as two.
    const uint32_t n = static_cast<uint32_t>(wide.size());
    // FF followed by the word FFFE marks UTF-16, then the length takes the shortest form that
    // fits. 300 units give FF FE FF, FF, 2C 01. From 0xFFFE units upwards the double word form is
    // used, keeping the marker value out of the word form.
    std::vector<uint8_t> head = {0xFF, 0xFE, 0xFF};
    if (n < 0xFF) {
      head.push_back(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
      head.insert(head.end(), {0xFF, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
    } else {
      head.insert(head.end(), {0xFF, 0xFF, 0xFF, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                               static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)});
    }
    Put(head.data(), head.size());
    std::vector<uint8_t> chars;
    chars.reserve(wide.size() * 2);
    for (char16_t c : wide) {
      chars.push_back(static_cast<uint8_t>(c));
      chars.push_back(static_cast<uint8_t>(c >> 8));
    }
    Put(chars.data(), chars.size());
    return;
  }

  // The length, as the framework reads it: a byte, else a word (0xFFFE marks
  // UTF-16 and the length follows again), else a double word.
  bool wide = false;
  const uint64_t length = [&]() -> uint64_t {
    uint8_t b = 0;
    Get(&b, 1);
    if (b < 0xFF)
      return b;
    uint32_t w = Get16();
    if (w == 0xFFFE) {
      wide = true;
      Get(&b, 1);
      if (b < 0xFF)
        return b;
      w = Get16();
    }
    return w < 0xFFFF ? w : Get32();
  }();
  // Cleared before the check, so a failed read leaves an empty string, not the old text.
  text.clear();
  if (!Ok())
    return;
  // Read piece by piece: a damaged length ends in an error at the file's end
  // rather than in one huge allocation.
  std::u16string chars;
  std::string bytes;
  uint8_t piece[512];
  // The 64-bit product cannot wrap even for the largest 32-bit length.
  uint64_t left = wide ? length * 2 : length;
  while (left > 0 && Ok()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof piece));
    if (!Get(piece, n))
      break;
    left -= n;
    if (wide) {
      // Pieces hold an even number of bytes here, as both the piece size and the total are even,
      // so no unit is split between two reads.
      for (size_t i = 0; i + 1 < n; i += 2)
        chars += static_cast<char16_t>(piece[i] | (piece[i + 1] << 8));
    } else {
      bytes.append(reinterpret_cast<const char*>(piece), n);
    }
  }
  if (!Ok())
    return;
  text = wide ? Utf16ToUtf8(chars) : CodePageToUtf8(bytes);
}

} // namespace velmora
