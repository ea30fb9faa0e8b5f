// The environment a thread's dialogs see: the copy the caller named with
// PKR_UseEnvironment. Nothing here reads the process's own environment,
// which the host may change on another thread while a dialog runs.

#include <string.h>

#include "pkr_linux_internal.h"

namespace {

thread_local const char* const* t_environment = nullptr;

}  // namespace

void PKR_UseEnvironment(const char* const* environment) {
  t_environment = environment;
}

const char* const* PKRi_Environment() { return t_environment; }

const char* PKRi_GetEnv(const char* name) {
  if (t_environment == nullptr) return nullptr;
  size_t length = strlen(name);
  for (const char* const* entry = t_environment; *entry != nullptr; ++entry) {
    if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}
