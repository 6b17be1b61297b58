/*
 * Keeps named, typed values in order of first writing and turns them into a tab-separated text and
 * back, in memory or in a file. items_ holds the pairs and index_ maps each name to its position
 * there, so the two must change together. Saving runs ToText through ToUtf8 and Escape; loading
 * reverses that in FromText, which stores each line through Write so that loaded names meet the
 * same checks.
 */
#include <com/PropertyBag.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace com {

namespace {

bool ValidName(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Works on UTF-8 bytes: the bytes of multi-byte characters are all 0x80 or above, so they match no
// case here. Tab and newline must go because they separate columns and lines.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool Unescape(const std::string& s, std::string* out) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') { r += s[i]; continue; }
    // A backslash at the very end has nothing to escape, so the text is refused.
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': r += '\\'; break;
      case 't': r += '\t'; break;
      case 'n': r += '\n'; break;
      case 'r': r += '\r'; break;
      default: return false;
    }
  }
  *out = std::move(r);
  return true;
}

template <typename T>
bool ParseNumber(const std::string& s, T* value) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto res = std::from_chars(s.data(), end, *value);
  // The whole text must be used up: 12a stops at the a, and 40000 for an I16 reports out of range;
  // both fail.
  return res.ec == std::errc() && res.ptr == end;
}

std::string FormatDouble(double v) {
  char buf[64];
  // Without a precision, to_chars writes the shortest text that from_chars reads back to the same
  // double, whatever the locale.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// A null result marks a type that the text form can't hold; Write uses it to refuse such values.
const char* TypeName(VarType t) {
  switch (t) {
    case VarType::I16: return "I16";
    case VarType::I32: return "I32";
    case VarType::U8: return "U8";
    case VarType::U32: return "U32";
    case VarType::F64: return "F64";
    case VarType::Str: return "Str";
    default: return nullptr;
  }
}

bool ParseValue(const std::string& type, const std::string& text, Variant* out) {
  if (type == "I16") { int16_t v; if (!ParseNumber(text, &v)) return false; *out = Variant(v); return true; }
  if (type == "I32") { int32_t v; if (!ParseNumber(text, &v)) return false; *out = Variant(v); return true; }
  if (type == "U8") { uint8_t v; if (!ParseNumber(text, &v)) return false; *out = Variant(v); return true; }
  if (type == "U32") { uint32_t v; if (!ParseNumber(text, &v)) return false; *out = Variant(v); return true; }
  if (type == "F64") { double v; if (!ParseNumber(text, &v)) return false; *out = Variant(v); return true; }
  if (type == "Str") {
    std::string raw;
    std::wstring w;
    if (!Unescape(text, &raw) || !FromUtf8(raw, &w)) return false;
    *out = Variant(std::move(w));
    return true;
  }
  return false;
}

const char kHeader[] = "ComPropertyBag 1";

}  // namespace

HRESULT PropertyBag::Read(const std::wstring& name, Variant* value) const {
  if (!value) return E_POINTER;
  const auto found = index_.find(name);
  if (found == index_.end()) return E_INVALIDARG;
  *value = items_[found->second].second;
  return S_OK;
}

HRESULT PropertyBag::Write(const std::wstring& name, const Variant& value) {
  if (!ValidName(name) || TypeName(value.Type()) == nullptr) return E_INVALIDARG;
  const auto found = index_.find(name);
  if (found != index_.end()) {
    items_[found->second].second = value;
    return S_OK;
  }
  items_.emplace_back(name, value);
  try {
    index_.emplace(name, items_.size() - 1);
  } catch (...) {
    items_.pop_back();  // the bag stays as it was
    throw;
  }
  return S_OK;
}

bool PropertyBag::Contains(const std::wstring& name) const {
  Variant v;
  return Read(name, &v) == S_OK;
}

std::string PropertyBag::ToText() const {
  std::string out = kHeader;
  out += '\n';
  for (const auto& [name, value] : items_) {
    out += Escape(ToUtf8(name));
    out += '\t';
    // Write has refused types without a name, so TypeName isn't null here.
    out += TypeName(value.Type());
    out += '\t';
    switch (value.Type()) {
      case VarType::I16: out += std::to_string(value.I16()); break;
      case VarType::I32: out += std::to_string(value.I32()); break;
      case VarType::U8: out += std::to_string(value.U8()); break;
      case VarType::U32: out += std::to_string(value.U32()); break;
      case VarType::F64: out += FormatDouble(value.F64()); break;
      case VarType::Str: out += Escape(ToUtf8(value.Str())); break;
      default: break;
    }
    out += '\n';
  }
  return out;
}

bool PropertyBag::FromText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  // Lines collect in a separate bag, so a failure halfway leaves this one as it was.
  PropertyBag parsed;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    size_t t1 = line.find('\t');
    // If the first tab is missing, t1 is npos and t2 takes that over, so the one test below covers
    // both tabs.
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return false;
    std::string rawName;
    std::wstring name;
    if (!Unescape(line.substr(0, t1), &rawName) || !FromUtf8(rawName, &name)) return false;
    Variant value;
    if (!ParseValue(line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1), &value)) return false;
    if (parsed.Write(name, value) != S_OK) return false;
  }
  items_ = std::move(parsed.items_);
  index_ = std::move(parsed.index_);
  return true;
}

HRESULT PropertyBag::SaveToFile(const std::string& path) const {
  if (path.empty()) return E_INVALIDARG;
  // The text goes to a temporary file in the same folder and is then renamed over path, so a
  // failed write leaves the old file in place. The process id keeps two processes from sharing the
  // temporary name.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return STG_E_WRITEFAULT;
    out << ToText();
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return STG_E_WRITEFAULT;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return STG_E_WRITEFAULT;
  }
  return S_OK;
}

HRESULT PropertyBag::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return STG_E_FILENOTFOUND;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return STG_E_READFAULT;
  // An empty file lacks the header and so ends up as a read fault too.
  return FromText(text.str()) ? S_OK : STG_E_READFAULT;
}

}  // namespace com
