#include "module_pin.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

std::atomic<bool> g_pinned{false};

}  // namespace

void PinModule() {
  if (g_pinned.exchange(true)) return;
  // Found by the address of one of its own functions, whatever its file is
  // called and however it was loaded.
  void* ours = reinterpret_cast<void*>(&PinModule);
#ifdef _WIN32
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
      static_cast<LPCWSTR>(ours), &module);
#else
  Dl_info info;
  if (dladdr(ours, &info) == 0 || info.dli_fname == nullptr) return;
  // A handle of our own, never closed; with RTLD_NODELETE the module also
  // stays once every handle has been closed.
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NODELETE);
#endif
}
