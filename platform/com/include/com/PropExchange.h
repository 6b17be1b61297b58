#pragma once
// Exchange of a control's persisted properties with a property bag, one call
// per property in a fixed order. Saving writes every value; loading reads each
// value, falling back to the default when it is missing or of another type.
// A reset is a load from an empty bag.
#include <com/PropertyBag.h>
#include <com/Unknown.h>

namespace com {

class PropExchange {
public:
  PropExchange(PropertyBag& bag, bool loading) : bag_(bag), loading_(loading) {}

  bool IsLoading() const { return loading_; }

  // The control version, under "_Version" (major in the high 16 bits).
  void Version(uint32_t& version, uint32_t defaultVersion);
  void Long(const wchar_t* name, int32_t& value, int32_t defaultValue);
  void Short(const wchar_t* name, int16_t& value, int16_t defaultValue);
  void Color(const wchar_t* name, uint32_t& value, uint32_t defaultValue);
  void Double(const wchar_t* name, double& value, double defaultValue);
  void String(const wchar_t* name, std::wstring& value, const std::wstring& defaultValue);

private:
  template <typename T>
  void Exchange(const wchar_t* name, T& value, T defaultValue, VarType type);

  PropertyBag& bag_;
  bool loading_;
};

// {37a0d6f2-1b3e-4c8e-8f61-5b0f2d6c9e21}
constexpr IID IID_IPersistPropertyBag = {0x37a0d6f2, 0x1b3e, 0x4c8e, {0x8f, 0x61, 0x5b, 0x0f, 0x2d, 0x6c, 0x9e, 0x21}};

// Persistence of an object through a property bag.
class IPersistPropertyBag : public IUnknown {
public:
  // Every persisted property to its default.
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(const PropertyBag& bag) = 0;
  virtual HRESULT Save(PropertyBag& bag, bool clearDirty) = 0;
  // S_OK when a property changed since the last save or load, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;

protected:
  ~IPersistPropertyBag() = default;
};

}  // namespace com
