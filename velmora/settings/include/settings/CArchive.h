// The archive the settings records serialise themselves through: one call per
// field, storing or loading by the archive's direction, little-endian, through
// a 4096-byte buffer. Strings take the framework's form: 0xFF, 0xFFFE (UTF-16
// follows), the length in characters (one byte below 255; else 0xFF and a
// 16-bit length below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length) and the
// characters as UTF-16LE. A loading archive also takes strings without the
// marker, whose bytes are text in the system's code page (UTF-8 here; bytes
// that are no UTF-8 are taken one character each).
//
// Loading past the end of the bytes or a failing source or sink puts the
// archive in error: later fields read as 0 and nothing more is written, so a
// record is read whole or the load fails.
#ifndef SETTINGS_CARCHIVE_H
#define SETTINGS_CARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

class CArchive {
 public:
  static constexpr size_t kBufferSize = 4096;
  // Takes the next bytes of a store; false when they could not be kept.
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;
  // Fills up to size bytes; the count read, 0 at the end, negative on error.
  using Source = std::function<long long(uint8_t* data, size_t size)>;

  static CArchive Storing(Sink sink);
  static CArchive Loading(Source source);
  // Loading from bytes in memory.
  static CArchive LoadingFrom(const std::string& bytes);

  CArchive(CArchive&&) noexcept;
  ~CArchive();

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }
  bool Ok() const { return error_.empty(); }
  // Why the archive failed ("" while it has not).
  const std::string& Error() const { return error_; }
  // Bytes stored or loaded so far.
  uint64_t Position() const { return position_; }
  // The part of the record being serialised, named in an error.
  void SetPlace(std::string place) { place_ = std::move(place); }

  // Hands what the buffer holds to the sink; false when the archive failed.
  bool Flush();

  void Int16(int16_t& v);
  void Int32(int32_t& v);
  void UInt32(uint32_t& v);
  void Float(float& v);
  void Double(double& v);
  void Bytes(uint8_t* data, size_t size);
  void String(std::string& text);

 private:
  CArchive(bool storing, Sink sink, Source source);
  void Put(const uint8_t* data, size_t size);
  bool Get(uint8_t* data, size_t size);
  void Fail(const std::string& why);
  uint32_t Get16();
  uint32_t Get32();

  bool storing_;
  Sink sink_;
  Source source_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0; // loading: next unread byte of the buffer
  size_t end_ = 0;   // bytes in the buffer
  uint64_t position_ = 0;
  std::string place_;
  std::string error_;
};

// UTF-8 ↔ UTF-16 as the archive converts strings; invalid input becomes
// U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

} // namespace velmora

#endif
