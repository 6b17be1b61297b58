#pragma once
// The members behind the generic invoke, by name and id, for whoever has to
// walk all of them (the tests that every put and method marks the picture).
#include <com/Dispatch.h>

#include <vector>

namespace plotra {

struct DispatchMemberInfo {
  const wchar_t* name;
  com::DISPID id;
  bool property;  // a property (get and put); otherwise a method
};

std::vector<DispatchMemberInfo> DispatchMembers();

}  // namespace plotra
