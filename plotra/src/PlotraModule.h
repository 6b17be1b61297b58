#pragma once
// The module object (CPlotraApp): counts live controls and server locks so
// that DllCanUnloadNow can tell whether the library may go.
namespace plotra {

void ModuleObjectCreated();
void ModuleObjectDestroyed();
void ModuleLock(bool lock);
bool ModuleCanUnload();

}  // namespace plotra
