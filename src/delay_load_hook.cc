// The delay-load notification hook of the Windows module: it answers the
// loading of "node.exe" with the module that really hosts the runtime.

// clang-format off
#include <windows.h>
#include <delayimp.h>  // needs the Windows types first
// clang-format on

#include "host_module.h"

namespace {

void* FindLoadedLibnode() {
  // Looked up only; a process without it is not made to load it.
  return reinterpret_cast<void*>(GetModuleHandleA("libnode.dll"));
}

void* FindMainExecutable() {
  return reinterpret_cast<void*>(GetModuleHandleA(nullptr));
}

FARPROC WINAPI NotifyDelayLoad(unsigned notification, PDelayLoadInfo info) {
  return reinterpret_cast<FARPROC>(ResolveHostModule(
      notification, info->szDll, FindLoadedLibnode, FindMainExecutable));
}

}  // namespace

// The delay-load helper calls this before each library it would load.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = NotifyDelayLoad;
}
