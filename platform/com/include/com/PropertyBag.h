#pragma once
// Named property values that a control saves and loads, kept in the order
// they were first written, with a text file form.
//
// File form (UTF-8): the line "ComPropertyBag 1", then one line per property
// "name<TAB>type<TAB>value" with type one of I16 I32 U8 U32 F64 Str. Doubles
// are written in their shortest exact form, strings with \\ \t \n \r escaped.
// Pointer values are never stored.
#include <com/ComTypes.h>
#include <com/Variant.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace com {

class PropertyBag {
public:
  // S_OK and *value on success, E_INVALIDARG when the name is absent.
  HRESULT Read(const std::wstring& name, Variant* value) const;
  // Replaces a value of the same name in place, appends otherwise.
  // E_INVALIDARG for an empty name, a name with control characters, or a
  // pointer value.
  HRESULT Write(const std::wstring& name, const Variant& value);

  bool Contains(const std::wstring& name) const;
  size_t Size() const { return items_.size(); }
  const std::vector<std::pair<std::wstring, Variant>>& Items() const { return items_; }
  void Clear() {
    items_.clear();
    index_.clear();
  }

  // STG_E_WRITEFAULT when the file cannot be written (the old file is kept:
  // the bag is written to a temporary file that then replaces it).
  HRESULT SaveToFile(const std::string& path) const;
  // STG_E_FILENOTFOUND when it cannot be opened, STG_E_READFAULT when it is
  // damaged; the bag is left unchanged on any failure.
  HRESULT LoadFromFile(const std::string& path);

  // The text form, and its parse (false and no change for damaged text).
  std::string ToText() const;
  bool FromText(const std::string& text);

private:
  // Position of each name in items_: reading and writing a bag of n values
  // cost O(n) in all, not O(n²).
  std::vector<std::pair<std::wstring, Variant>> items_;
  std::unordered_map<std::wstring, size_t> index_;
};

// UTF-8 conversions used by the text forms; FromUtf8 fails on malformed input.
std::string ToUtf8(const std::wstring& text);
bool FromUtf8(const std::string& text, std::wstring* out);

}  // namespace com
